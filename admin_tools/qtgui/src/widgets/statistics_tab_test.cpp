// The statistics tab over the stand-in product's statistics task.
#include "admin_tools/qtgui/src/widgets/statistics_tab.h"

#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/testing/product_setup.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"

namespace {

namespace St = Vigil::Statistics;

// The top list the stand-in answers: `count` threats, the first found 300
// times, then 150, then fewer.
St::AVVirusesStatisticsArray Top(int count) {
  St::AVVirusesStatisticsArray top;
  for (int i = 0; i < count; ++i) {
    auto threat = std::make_shared<St::AVVirusesStatistics>();
    threat->VirusName = L"Threat." + std::to_wstring(i);
    // Gives 300, 150, 9, 9, 8, 8, 7, 7, 6, 6 for ten threats: never rising, as the tab takes the
    // first entry for the largest.
    threat->InfectedObjects = i == 0 ? 300 : i == 1 ? 150 : 10 - i / 2;
    top.StatisticsArray.push_back(threat);
  }
  return top;
}

int FontPixels(const QTreeWidget& tree) {
  // The same rule that refresh() looks for, with the number captured; -1 means that the style
  // sheet holds no such rule.
  const QRegularExpression rule("#statTree \\{ font-size: (\\d+)px; \\}");
  const auto match = rule.match(tree.styleSheet());
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// How many pixels of the bar, from the left on its middle line, are not
// white.
int RedWidth(const QIcon& bar, QIcon::Mode mode = QIcon::Normal) {
  // Asked for at the size it was drawn, so that one pixel of the image is one pixel of the bar.
  // Row 4 is the middle of rows 0 to 8. The pale end of the gradient is still not white, so the
  // whole red part is counted.
  const QImage image = bar.pixmap(QSize(300, 9), mode).toImage();
  int width = 0;
  while (width < image.width() && image.pixelColor(width, 4) != QColor(Qt::white)) ++width;
  return width;
}

}  // namespace

// Qt Test calls initTestCase() once, and init() and cleanup() around each test function. Every
// test therefore starts with its own product, while the settings, and with them the language, are
// shared by all: a test that changes the language sets it back.
class StatisticsTabTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    qtgui_testing::StoreSettingsIn(folder_.path());
    Settings::get().setupLanguage();
  }
  void init() {
    product_ = qtgui_testing::FreshProduct();
  }
  // Does nothing after a test that has already dropped the product itself.
  void cleanup() { product_.reset(); }

  void theFormAndItsTwoGroups() {
    // No refresh() here: what is checked is the form and the constructor's work on it.
    StatisticsTab tab;
    QCOMPARE(tab.size(), QSize(777, 417));
    QCOMPARE(tab.statTree->topLevelItemCount(), 2);
    QTreeWidgetItem* counters = tab.statTree->topLevelItem(0);
    QCOMPARE(counters->text(0), QString("Statistics"));
    QCOMPARE(counters->flags(), Qt::NoItemFlags);
    QCOMPARE(counters->childCount(), 12);
    QCOMPARE(counters->child(0)->text(0), QString("Total scanned"));
    QCOMPARE(counters->child(11)->text(0), QString("Corrupted objects"));
    QVERIFY(!(counters->child(3)->flags() & Qt::ItemIsEnabled));
    QCOMPARE(tab.statTree->topLevelItem(1)->text(0), QString("TOP 10 Viruses"));
    QVERIFY(counters->isExpanded() && tab.statTree->topLevelItem(1)->isExpanded());
    QCOMPARE(tab.statTree->columnWidth(0), 370);
    QCOMPARE(tab.statTree->columnWidth(1), 90);
    QVERIFY(tab.statTree->isHeaderHidden());
    // The form must bring the font rule with it, since refresh() only replaces a rule that is
    // already in the sheet.
    QCOMPARE(FontPixels(*tab.statTree), 12);
  }

  // Each row shows its own counter (the rows are not in the record's order),
  // in full past 2^31.
  void theTwelveCountersInTheirRows() {
    // The pattern of these tests: take the replies, change them, hand them back with Set(), then
    // refresh the tab.
    auto replies = product_->statistics->Get();
    St::AVProductStatistics& p = replies.product;
    // Too large for 32 bits, signed or unsigned, so a narrowed counter would show another number.
    p.ScannedObjects = 5000000000ull;
    p.InfectedObjects = 2;
    p.RiskwareObjects = 3;
    p.SuspiciousObjects = 4;
    p.CuredObjects = 5;
    p.NotCuredObjects = 6;
    p.ThreatsFound = 7;
    p.MovedToQuarantine = 8;
    p.RemovedObjects = 9;
    p.ScanErrors = 10;
    p.PasswordProtectedObjects = 11;
    p.CorruptedObjects = 12;
    product_->statistics->Set(replies);
    StatisticsTab tab;
    tab.refresh();
    QTreeWidgetItem* counters = tab.statTree->topLevelItem(0);
    QCOMPARE(counters->child(0)->text(1), QString("5000000000"));
    // Rows 1 to 11 were given 2 to 12, each value once, so two swapped rows would fail; row 6, for
    // example, must show the 7 of ThreatsFound.
    for (int row = 1; row < 12; ++row) QCOMPARE(counters->child(row)->text(1), QString::number(row + 1));
    // refresh() aligns only the threat rows; the alignment of the counters comes from the form.
    QCOMPARE(counters->child(0)->textAlignment(1), int(Qt::AlignRight | Qt::AlignVCenter));
  }

  void aFailedReadShowsZerosAndNotFound() {
    auto replies = product_->statistics->Get();
    // Not zero, so that the 0 expected after the failed read is a real change and not a cell left
    // as it was.
    replies.product.ThreatsFound = 7;
    replies.top = Top(3);
    product_->statistics->Set(replies);
    StatisticsTab tab;
    tab.refresh();
    QCOMPARE(tab.statTree->topLevelItem(1)->childCount(), 3);
    product_.reset();  // the product is gone
    tab.refresh();
    QCOMPARE(tab.statTree->topLevelItem(0)->child(6)->text(1), QString("0"));
    QTreeWidgetItem* threats = tab.statTree->topLevelItem(1);
    QCOMPARE(threats->childCount(), 1);
    QCOMPARE(threats->child(0)->text(0), QString("Not found"));
    // Three threats and the lone placeholder both fall in the 12 px range.
    QCOMPARE(FontPixels(*tab.statTree), 12);
  }

  // Statistics the product could not store some counts in: the band says
  // so, in the language shown, above the tree; the counters show no number
  // and the top list says it is not known (neither zeros nor "Not found",
  // which the product did not say), while the services answer. Once dropped, the
  // statistics are complete again and the band goes.
  void incompleteStatisticsAreSaid() {
    St::ScanCounters counted;
    counted.ScannedObjects = 41;
    counted.ThreatsFound = 1;
    product_->ledger->RecordScan(1700000000, 9, 1005, counted, {L"Threat.Kept"});
    StatisticsTab tab;
    // Shown, because isVisible() on the band is true only when its parent is visible too, and
    // because the tab reads again on a language change only while visible.
    tab.show();
    tab.refresh();
    // Both group items live through every refresh, so these pointers stay good to the end of the
    // test. The children of the threats group are deleted and made anew, so child(0) is fetched
    // again for each check.
    QTreeWidgetItem* counters = tab.statTree->topLevelItem(0);
    QTreeWidgetItem* threats = tab.statTree->topLevelItem(1);
    QCOMPARE(counters->child(0)->text(1), QString("41"));
    QCOMPARE(threats->child(0)->text(0), QString("Threat.Kept"));
    QVERIFY(!tab.incompleteLabel->isVisible());
    QCOMPARE(tab.statTree->geometry(), QRect(0, 0, 777, 417));

    product_->LoseACount();
    tab.refresh();
    // Rules out the early return of refresh(), which would have left the 41 and the old threat in
    // place.
    QVERIFY(VigilManager::servicesAnswering());
    QVERIFY(tab.incompleteLabel->isVisible());
    QCOMPARE(tab.incompleteLabel->text(),
             QString("The statistics are incomplete: the product could not store some counts in them."));
    // The band takes 30 pixels from the top and the bottom edge stays: 417 - 30 = 387.
    QCOMPARE(tab.statTree->geometry(), QRect(0, 30, 777, 387));
    for (int row = 0; row < StatisticsTab::kCounterRows; ++row)
      QVERIFY2(counters->child(row)->text(1).isEmpty(), qPrintable(counters->child(row)->text(0)));
    QCOMPARE(threats->childCount(), 1);
    QCOMPARE(threats->child(0)->text(0), QString("Not known: the statistics are incomplete"));

    Settings::get().langIndex = 3;
    Settings::get().setupLanguage();
    // The tab learns of the new language through an event, so pending events are handled before
    // the texts are compared. The test does not call refresh(); the new placeholder text comes
    // from the tab's own changeEvent().
    QCoreApplication::processEvents();
    QCOMPARE(tab.incompleteLabel->text(),
             QString("Die Statistik ist unvollständig: Das Produkt konnte einige Zählwerte nicht darin speichern."));
    QVERIFY(tab.incompleteLabel->isVisible());
    QCOMPARE(threats->child(0)->text(0), QString("Unbekannt: Die Statistik ist unvollständig"));
    // Back to the first language, for the English texts expected below and for the tests that
    // follow.
    Settings::get().langIndex = 0;
    Settings::get().setupLanguage();
    QCoreApplication::processEvents();

    product_->ledger->Drop();
    tab.refresh();
    QVERIFY(!tab.incompleteLabel->isVisible());
    QCOMPARE(tab.statTree->geometry(), QRect(0, 0, 777, 417));
    // This 0 is an answer of the product, unlike the empty cells above, and so "Not found" is
    // right again.
    QCOMPARE(counters->child(0)->text(1), QString("0"));
    QCOMPARE(threats->child(0)->text(0), QString("Not found"));
  }

  // Only what the answer lacks is blank: a top list the product gives shows
  // beside counters it cannot.
  void whatIsGivenShowsBesideWhatIsNot() {
    product_->LoseACount();
    auto replies = product_->statistics->Get();
    replies.top = Top(2);  // answered as set, whatever the ledger misses
    product_->statistics->Set(replies);
    StatisticsTab tab;
    tab.show();
    tab.refresh();
    QVERIFY(tab.incompleteLabel->isVisible());
    // One incomplete answer is enough to show the band, but the counters and the top list are each
    // blanked by their own flag.
    QVERIFY(tab.statTree->topLevelItem(0)->child(6)->text(1).isEmpty());
    QCOMPARE(tab.statTree->topLevelItem(1)->childCount(), 2);
    QCOMPARE(tab.statTree->topLevelItem(1)->child(1)->text(1), QString("150"));
  }

  // The font shrinks with the list; it is set only when the number of rows
  // changed.
  void theFontFollowsTheNumberOfThreats() {
    StatisticsTab tab;
    struct Step {
      int threats, pixels;
    };
    // Covers both sides of each limit: 10 and 9 around the step to 10 px, 8 and 7 around the step
    // to 11. The last two steps go down to the empty list and from its placeholder straight back
    // to ten.
    for (const Step step : {Step{10, 10}, Step{9, 11}, Step{8, 11}, Step{7, 12}, Step{1, 12},
                            Step{0, 12}, Step{10, 10}}) {
      auto replies = product_->statistics->Get();
      replies.top = Top(step.threats);
      product_->statistics->Set(replies);
      tab.refresh();
      // An empty list still has one child, the placeholder.
      QCOMPARE(tab.statTree->topLevelItem(1)->childCount(), std::max(step.threats, 1));
      QVERIFY2(FontPixels(*tab.statTree) == step.pixels, qPrintable(QString::number(step.threats)));
    }
    // A size that refresh() never sets serves as a marker. The pattern accepts any number of
    // pixels, so a needless rewrite would turn the 14 back into 10.
    tab.statTree->setStyleSheet(tab.statTree->styleSheet().replace("10px", "14px"));
    tab.refresh();  // ten again: untouched
    QCOMPARE(FontPixels(*tab.statTree), 14);
  }

  void theThreatRowsAndTheirBars() {
    auto replies = product_->statistics->Get();
    replies.top = Top(3);
    product_->statistics->Set(replies);
    StatisticsTab tab;
    tab.refresh();
    QTreeWidgetItem* threats = tab.statTree->topLevelItem(1);
    QCOMPARE(threats->child(0)->text(0), QString("Threat.0"));
    QCOMPARE(threats->child(1)->text(1), QString("150"));
    QCOMPARE(tab.statTree->iconSize(), QSize(300, 9));
    // The first threat is the scale: 300 of 300 fills the picture, and 150 of 300 gives half of
    // it, 150 pixels.
    QCOMPARE(RedWidth(threats->child(0)->icon(2)), 300);
    QCOMPARE(RedWidth(threats->child(1)->icon(2)), 150);
    QCOMPARE(RedWidth(threats->child(1)->icon(2), QIcon::Disabled), 150);  // same colours there
    const QImage bar = threats->child(0)->icon(2).pixmap(QSize(300, 9)).toImage();
    // The leftmost pixel has the gradient's starting colour.
    QCOMPARE(bar.pixelColor(0, 4), QColor(234, 0, 0));
  }

  // A language change while the tab shows: the form and "Not found" in the
  // new language, the counters read again.
  void theLanguageChangesInPlace() {
    StatisticsTab tab;
    tab.show();
    tab.refresh();
    auto replies = product_->statistics->Get();
    // Changed after the refresh and not read by the test, so 77 can appear only if the language
    // change itself made the tab read again.
    replies.product.ScannedObjects = 77;
    product_->statistics->Set(replies);
    Settings::get().langIndex = 3;
    Settings::get().setupLanguage();
    QCoreApplication::processEvents();
    // The group title is the form's own text, set by retranslateUi(); "Keine gefunden" below is
    // set by refresh(). The two checks cover both sources.
    QCOMPARE(tab.statTree->topLevelItem(0)->text(0), QString("Statistik"));
    QCOMPARE(tab.statTree->topLevelItem(0)->child(0)->text(1), QString("77"));
    QCOMPARE(tab.statTree->topLevelItem(1)->child(0)->text(0), QString("Keine gefunden"));
    Settings::get().langIndex = 0;
    Settings::get().setupLanguage();
    QCoreApplication::processEvents();
    QCOMPARE(tab.statTree->topLevelItem(1)->text(0), QString("TOP 10 Viruses"));
  }

  // Supplies the rows for barsToScale(), which runs once for each. With a largest value of 1000
  // over 300 pixels, one unit is 0.3 of a pixel.
  void barsToScale_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("width");
    QTest::newRow("the largest") << 1000.0 << 300;
    QTest::newRow("half") << 500.0 << 150;
    // The value is about 6.663, which times 0.3 is 1.999; rounding would give 2.
    QTest::newRow("truncated") << 1.0 / 0.3 * 1.999 << 1;  // 1.999 px
    // 3 times 0.3 is 0.9, which truncates to an all-white bar.
    QTest::newRow("under a pixel") << 3.0 << 0;
    QTest::newRow("none") << 0.0 << 0;
  }
  void barsToScale() {
    QFETCH(double, value);
    QFETCH(int, width);
    const StatisticsTab::ChartBar bar(1000, QSize(300, 9));
    QCOMPARE(bar.barSize(), QSize(300, 9));
    QCOMPARE(RedWidth(bar.getBar(value)), width);
  }

 private:
  // Deletes the folder when the test object goes, after the last test.
  QTemporaryDir folder_;
  std::unique_ptr<admin_facade_testing::StandinProduct> product_;
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(StatisticsTabTest)
#include "statistics_tab_test.moc"
