// The main window's statistics tab: the product's twelve scan counters since
// the start of time and the ten threats found most often, each with a red bar
// drawn to the scale of the first (largest). Read through the service API on
// every refresh; a failed read shows zeros and "Not found", except while the
// services do not answer (utils::serviceGate): then what shows stays. When
// the statistics task answers that its statistics are incomplete, the band
// above the tree says so, the counters it did not give show no number and a
// top list it did not give says that it is not known; what it gave shows as
// ever.
// Offers no action.
#pragma once

#include <QIcon>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "ui_statistics_tab.h"

class StatisticsTab : public QWidget, public Ui::StatisticsTabUI {
  Q_OBJECT

 public:
  // The bars of the top threats: a picture of `size` whose red part is as
  // long, of the full width, as the value is of `maxValue`.
  class ChartBar {
   public:
    ChartBar(double maxValue, QSize size) : maxValue(maxValue), size(size) {}
    QSize barSize() const { return size; }
    // The bar for `value`, white where it does not reach (a bar under one
    // pixel is all white); the same picture in the disabled mode, so that
    // the bar keeps its colours on rows that are not enabled.
    QIcon getBar(double value) const;

   private:
    double maxValue;
    QSize size;
  };

  // The rows of the counters group, in the order shown.
  static constexpr int kCounterRows = 12;
  static constexpr int kTopCount = 10;

  explicit StatisticsTab(QWidget* parent = nullptr);

  // Reads the counters and the top threats again and shows them (through
  // utils::serviceGate: nothing while it is not open). The font
  // of the tree shrinks (12, 11, 10 px) as the top list grows past 7 and 9
  // rows; it is set again only when the number of rows changed.
  void refresh();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The band shown or hidden, the tree below it in the rest of the tab.
  void showIncomplete(bool incomplete);

  QRect treeRoom_;  // the tree's designed place, the whole tab
};
