// Helpers the windows and dialogs share: the image bundle, language and
// status colour in style sheets, the manual, short texts for ages and next
// starts. Everything here runs on the GUI thread; visible texts are
// translated in the context "DashBoard".
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <Qt>

#include "admin_tools/qtgui/src/task_wrapper.h"
#include "schedule/src/settings/schedule_settings.h"

class QHeaderView;
class QLabel;
class QTreeWidget;
class QWidget;

namespace utils {

// Registers the image bundle (":/images/<name>.png"). Registering twice is
// harmless; the bundle also registers itself when the program starts.
void registerImages();

// In the widget's style sheet, every image named "<anything>_<code>.png" of a
// language code (en, ru, fr, de) is renamed to the current language's
// ("url(:/images/header_en.png);" becomes "url(:/images/header_ru.png);" with
// Russian chosen), and the sheet is set again. A sheet without such a name is
// left alone.
void localizeWidgetImages(QWidget* widget);

// Recolours the widget's style sheet: every "red", "yellow" or "green" becomes
// the word of `colour` (Qt::red gives "red", Qt::yellow "yellow", any other
// colour "green"), so ball_green.png turns into ball_red.png.
void setWidgetColor(QWidget* widget, Qt::GlobalColor colour);

// The room `label` gives its text (its contents rect less its margin), and
// the size `text` takes in it: plain text by the label's font metrics, on
// one line or wrapped into the room's width as the label wraps; rich text
// as the label's document lays it out in the label's font.
QRect textRoom(const QLabel* label);
QSize neededSize(const QLabel* label, const QString& text);

// Sets `text` on `label` when it fits the label's room (its contents rect,
// measured with the label's own font: one line, or the lines it wraps into),
// else the longest part up to a word's end that fits, followed by "…", with
// the whole text in plain words as the tooltip (a single word too long is
// cut where it must). In rich text a link that is cut stays a link. A text
// that fits clears the tooltip.
void setFittedText(QLabel* label, const QString& text);
// The whole text last given to setFittedText or setFittedTitle, or the
// label's text.
QString fullText(const QLabel* label);

// A title's text on `label` whole where it can be: on one line in the
// label's designed font and place (as the form made them) when it fits;
// otherwise wrapped onto more lines in a room grown upward to the top of
// `above` px over the designed place and shrunk to end titleBottomInset px
// above its designed bottom (the label below keeps its own room), the font
// stepped down a pixel at a time to kSmallestTitlePx until it fits; only a
// title that fits nowhere is cut as setFittedText cuts, at the smallest size,
// with the tooltip.
inline constexpr int kSmallestTitlePx = 12;
inline constexpr int kTitleBottomInset = 5;
void setFittedTitle(QLabel* label, const QString& text, int above);

// Widens the first column of `tree` to what its rows and title need, taking
// the width from the next column as far as that column's own rows and title
// leave spare, then from a stretched last column down to its title's width;
// other columns keep their widths. The designed widths (those of the first
// call) are the start each time, so a shorter language gets them back.
void fitFirstColumn(QTreeWidget* tree);

// Widens every shown section of `header` that is narrower than its title
// needs (the header's own size hint: text, margins, sort mark); wider ones
// keep their width. The stretched last section is left to the header.
void fitHeaderSections(QHeaderView* header);

// The manual page of `topic` ("35804.htm", maybe with "?query" or "#anchor")
// under `base` (a folder holding one folder per language): the page in
// language `code` when it exists, else the English one, else empty. Only the
// part before the first "?" must exist.
QString findHelpPage(const QString& base, const QString& code, const QString& topic);

// Opens `topic` of the manual installed in <program folder>/../share/doc/manual/
// in the current language (English when that has none) with the desktop's
// default handler, in a child process that first gives up any set-id rights
// for good. No page: a critical box "No manual found for current language.";
// no child, or a child that could not run the handler (none installed): a
// critical box "Failed to start manual browser.". Returns whether the handler
// was started. Waits for the child's exec, not for the handler: the child is
// reaped on a thread of its own.
bool openHelpPage(const QString& topic);

// The program that opens the page ("xdg-open"); tests put a recorder in its
// place.
void setHelpBrowser(const QString& program);

// The time elapsed from `time` (seconds since 1970) until `now` as a short
// text: "59 sec", "1 min", "%n hour(s)", "%n day(s)", "1 mon" (a month is 30
// days); a time in the future gives "0 sec".
QString formatDateInterval(long time, long now);
QString formatDateInterval(long time);  // until the current time

// Whether a window may read the services now: the one gate every refresh
// goes through (the main window's timer and tab changes, a tab's own
// reload, a click, what follows a dialog's close).
//   Open:   read.
//   Busy:   a long operation on another thread holds the privileged section
//           (the reads would wait for it), or this thread holds the
//           privileges' lock (a file dialog is open: every read would fail
//           and show as a failure); read nothing, try again later.
//   Silent: the services do not answer (VigilManager::servicesAnswering):
//           read nothing; every window keeps what it shows, and the main
//           window says so until its probe finds them answering again.
// A window whose read fails while the services do not answer (the read
// that found them silent, or one the silence skipped) keeps what it shows
// too: only a service that answers, or cannot be reached at all, changes a
// window to "failed".
enum class ServiceGate { Open, Busy, Silent };
ServiceGate serviceGate();

// The two reads of the back end that the next-start text needs, wired to the
// service API by the program. Unset, every task reads as having no schedule.
struct ScheduleCalls {
  std::function<bool(VigilManager::TaskPWrapper&, Vigil::Settings::Schedule::ScheduleSettings&)>
      getTaskSchedule;
  std::function<bool(Vigil::Settings::Schedule::QueryResult&, std::uint64_t task_id)> scheduleQuery;
};
void setScheduleCalls(ScheduleCalls calls);

// When the task starts next: "Start on Anti-Virus startup", "Start after bases
// update", "Next start: " and the first predicted start in the preferences'
// short date-and-time format, or empty (manual start, no predicted start, a
// failed read).
QString getNextScheduleEvents(VigilManager::TaskPWrapper& task);

}  // namespace utils
