#include "admin_tools/qtgui/src/widgets/utils.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTextDocument>
#include <QTreeWidget>
#include <QtMath>
#include <QMessageBox>
#include <QRegularExpression>
#include <QWidget>

#include "admin_tools/qtgui/src/privileges_guard.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "common_files/exception.h"

// Outside any namespace, as rcc's initialiser is.
static void InitImageBundle() { Q_INIT_RESOURCE(qtgui_img); }

namespace utils {
namespace {


void ReplaceInSheet(QWidget* widget, const QRegularExpression& pattern, const QString& with) {
  const QString sheet = widget->styleSheet();
  QString changed = sheet;
  changed.replace(pattern, with);
  if (changed != sheet) widget->setStyleSheet(changed);
}

QString& HelpBrowser() {
  static QString program = QStringLiteral("xdg-open");
  return program;
}

ScheduleCalls& Calls() {
  static ScheduleCalls calls;
  return calls;
}

void Critical(const QString& text) {
  QMessageBox::critical(nullptr, QCoreApplication::translate("DashBoard", "Error"), text,
                        QMessageBox::Ok);
}

// Starts `program url` in a child that first drops any set-id rights for
// good. Everything the child needs is made before the fork: in a process with
// threads the child may only make async-signal-safe calls. False when no
// child could be made or the child could not run the program: the child
// writes its errno into a close-on-exec pipe when the drop or the exec fails,
// so the parent reads end-of-file exactly when the exec succeeded.
bool StartBrowser(const QString& program, const QString& url) {
  const std::string program_bytes = program.toLocal8Bit().toStdString();
  const std::string url_bytes = url.toLocal8Bit().toStdString();
  std::vector<char*> argv{const_cast<char*>(program_bytes.c_str()),
                          const_cast<char*>(url_bytes.c_str()), nullptr};
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0) return false;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;

  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    close(report[0]);
    // The group first: once the user ids are dropped the group ids can no
    // longer be changed.
    if (setresgid(rgid, rgid, rgid) == 0 && setresuid(ruid, ruid, ruid) == 0) execvp(argv[0], argv.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(report[1], &error, sizeof error);
    _exit(127);
  }
  close(report[1]);
  // Waits only for the exec (or the child's end), not for the handler.
  int error = 0;
  ssize_t got;
  while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got != 0) {
    // The child ends at once: reaped here.
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return false;
  }
  // The handler hands the page over and ends; its status says nothing the
  // user needs, so it is reaped away from the GUI thread.
  std::thread([child] {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

void registerImages() { InitImageBundle(); }

void localizeWidgetImages(QWidget* widget) {
  static const QRegularExpression pattern(QStringLiteral("(url\\(.+_)(en|ru|fr|de)\\.png\\);"),
                                          QRegularExpression::InvertedGreedinessOption);
  ReplaceInSheet(widget, pattern, QStringLiteral("\\1") + Settings::get().getLang() +
                                      QStringLiteral(".png);"));
}

void setWidgetColor(QWidget* widget, Qt::GlobalColor colour) {
  static const QRegularExpression pattern(QStringLiteral("(red|yellow|green)"));
  const QString word = colour == Qt::red      ? QStringLiteral("red")
                       : colour == Qt::yellow ? QStringLiteral("yellow")
                                              : QStringLiteral("green");
  ReplaceInSheet(widget, pattern, word);
}

namespace {

constexpr char kFullTextProperty[] = "fullText";

bool IsRich(const QLabel* label, const QString& text) {
  return label->textFormat() == Qt::RichText ||
         (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
}

bool Fits(const QLabel* label, const QString& text) {
  const QSize need = neededSize(label, text);
  const QRect room = textRoom(label);
  return need.width() <= room.width() && need.height() <= room.height();
}

// The places where `text` may be cut after a word: every blank outside a
// tag, last first.
std::vector<qsizetype> WordEnds(const QString& text, bool rich) {
  std::vector<qsizetype> ends;
  bool inTag = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (rich && text[i] == QLatin1Char('<')) inTag = true;
    else if (rich && text[i] == QLatin1Char('>')) inTag = false;
    else if (!inTag && text[i] == QLatin1Char(' ') && i > 0) ends.push_back(i);
  }
  std::reverse(ends.begin(), ends.end());
  return ends;
}

// The first `end` characters of rich `text` with the link they cut into
// closed, so that a link keeps working on what is left of it.
QString RichPrefix(const QString& text, qsizetype end) {
  QString prefix = text.left(end);
  const qsizetype opened = prefix.lastIndexOf(QLatin1String("<a "), -1, Qt::CaseInsensitive);
  if (opened >= 0 && prefix.indexOf(QLatin1String("</a>"), opened, Qt::CaseInsensitive) < 0)
    prefix += QLatin1String("</a>");
  return prefix;
}

}  // namespace

QRect textRoom(const QLabel* label) {
  return label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
}

QSize neededSize(const QLabel* label, const QString& text) {
  if (IsRich(label, text)) {
    // As the label lays it out: a document in the label's font, no margin.
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(text);
    if (label->wordWrap()) document.setTextWidth(textRoom(label).width());
    return QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
  }
  const QFontMetrics metrics(label->font());
  return label->wordWrap()
             ? metrics.boundingRect(QRect(0, 0, textRoom(label).width(), 1 << 20), Qt::TextWordWrap, text).size()
             : metrics.size(0, text);
}

void setFittedText(QLabel* label, const QString& text) {
  label->setProperty(kFullTextProperty, text);
  label->ensurePolished();  // the style sheet's font and padding
  if (Fits(label, text)) {
    label->setText(text);
    label->setToolTip(QString());
    return;
  }
  const bool rich = IsRich(label, text);
  const QString ellipsis(QChar(0x2026));
  QString shown;
  for (qsizetype end : WordEnds(text, rich)) {
    const QString candidate = (rich ? RichPrefix(text, end) : text.left(end)) + ellipsis;
    if (Fits(label, candidate)) {
      shown = candidate;
      break;
    }
  }
  // The tooltip in plain words: a link's colour is meant for the frame.
  QTextDocument whole;
  if (rich) whole.setHtml(text);
  const QString plain = rich ? whole.toPlainText() : text;
  if (shown.isEmpty())
    shown = QFontMetrics(label->font()).elidedText(plain, Qt::ElideRight, label->contentsRect().width());
  label->setText(shown);
  label->setToolTip(plain);
}

QString fullText(const QLabel* label) {
  const QVariant whole = label->property(kFullTextProperty);
  return whole.isValid() ? whole.toString() : label->text();
}

namespace {

constexpr char kDesignedRectProperty[] = "designedRect";
constexpr char kDesignedSheetProperty[] = "designedSheet";
constexpr char kDesignedWidthsProperty[] = "designedWidths";

// The sheet with every font size in pixels set to `px`.
QString WithFontPx(const QString& sheet, int px) {
  static const QRegularExpression size(QStringLiteral("font-size:\\s*\\d+px;"));
  return QString(sheet).replace(size, QStringLiteral("font-size: %1px;").arg(px));
}

int FontPx(const QString& sheet, int fallback) {
  static const QRegularExpression size(QStringLiteral("font-size:\\s*(\\d+)px;"));
  const QRegularExpressionMatch found = size.match(sheet);
  return found.hasMatch() ? found.captured(1).toInt() : fallback;
}

void SetSheet(QLabel* label, const QString& sheet) {
  if (label->styleSheet() != sheet) label->setStyleSheet(sheet);
  label->ensurePolished();
}

}  // namespace

void setFittedTitle(QLabel* label, const QString& text, int above) {
  if (!label->property(kDesignedRectProperty).isValid()) {
    label->setProperty(kDesignedRectProperty, label->geometry());
    label->setProperty(kDesignedSheetProperty, label->styleSheet());
  }
  const QRect designed = label->property(kDesignedRectProperty).toRect();
  const QString sheet = label->property(kDesignedSheetProperty).toString();
  label->setProperty(kFullTextProperty, text);
  label->setWordWrap(false);
  label->setGeometry(designed);
  SetSheet(label, sheet);
  if (Fits(label, text)) {
    label->setText(text);
    label->setToolTip(QString());
    return;
  }
  const int top = std::max(0, designed.top() - above);
  label->setGeometry(QRect(designed.left(), top, designed.width(),
                           designed.bottom() - kTitleBottomInset - top + 1));
  label->setWordWrap(true);
  for (int px = FontPx(sheet, label->font().pixelSize()); px >= kSmallestTitlePx; --px) {
    SetSheet(label, WithFontPx(sheet, px));
    if (Fits(label, text)) {
      label->setText(text);
      label->setToolTip(QString());
      return;
    }
  }
  setFittedText(label, text);
}

void fitFirstColumn(QTreeWidget* tree) {
  QHeaderView* header = tree->header();
  header->ensurePolished();
  if (tree->columnCount() < 2) return;
  if (!tree->property(kDesignedWidthsProperty).isValid())
    tree->setProperty(kDesignedWidthsProperty,
                      QVariantList{tree->columnWidth(0), tree->columnWidth(1)});
  const QVariantList widths = tree->property(kDesignedWidthsProperty).toList();
  int first = widths.at(0).toInt();
  int second = widths.at(1).toInt();
  // The view's own measure of its rows (the tree's indentation and icons
  // included), public on the base class.
  const QAbstractItemView* view = tree;
  const int needFirst = std::max(view->sizeHintForColumn(0), header->sectionSizeHint(0));
  const int needSecond = std::max(view->sizeHintForColumn(1), header->sectionSizeHint(1));
  if (needFirst > first) {
    const int grow = std::min(needFirst - first, std::max(0, second - needSecond));
    first += grow;
    second -= grow;
  }
  tree->setColumnWidth(1, second);
  // What the next column could not give comes from a stretched last one,
  // down to its title's width (its longer texts have their tooltips).
  const int last = header->count() - 1;
  if (first < needFirst && last > 1 && header->stretchLastSection()) {
    tree->setColumnWidth(0, first);
    const int spare = header->sectionSize(last) - header->sectionSizeHint(last);
    first += std::min(needFirst - first, std::max(0, spare));
  }
  tree->setColumnWidth(0, first);
}

void fitHeaderSections(QHeaderView* header) {
  header->ensurePolished();  // the style sheet's font
  const int last = header->count() - 1;
  for (int section = 0; section <= last; ++section) {
    if (header->isSectionHidden(section) || (section == last && header->stretchLastSection())) continue;
    const int need = header->sectionSizeHint(section);
    if (header->sectionSize(section) < need) header->resizeSection(section, need);
  }
}

QString findHelpPage(const QString& base, const QString& code, const QString& topic) {
  const QString file = topic.section(QLatin1Char('?'), 0, 0);
  for (const QString& language : {code, QStringLiteral("en")}) {
    const QString folder = base + QLatin1Char('/') + language + QLatin1Char('/');
    if (QFileInfo(folder + file).isFile()) return folder + topic;
  }
  return {};
}

bool openHelpPage(const QString& topic) {
  const QString base = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/manual");
  const QString page = findHelpPage(base, Settings::get().getLang(), topic);
  if (page.isEmpty()) {
    Critical(QCoreApplication::translate("DashBoard", "No manual found for current language."));
    return false;
  }
  if (!StartBrowser(HelpBrowser(), QStringLiteral("file://") + QFileInfo(page).absoluteFilePath())) {
    Critical(QCoreApplication::translate("DashBoard", "Failed to start manual browser."));
    return false;
  }
  return true;
}

void setHelpBrowser(const QString& program) { HelpBrowser() = program; }

QString formatDateInterval(long time, long now) {
  const long s = now > time ? now - time : 0;
  if (s < 60) return QCoreApplication::translate("DashBoard", "%1 sec").arg(s);
  if (s < 3600) return QCoreApplication::translate("DashBoard", "%1 min").arg(s / 60);
  const int hours = static_cast<int>(s / 3600);
  if (s < 86400) return QCoreApplication::translate("DashBoard", "%n hour(s)", nullptr, hours);
  const int days = static_cast<int>(s / 86400);
  if (s < 2592000) return QCoreApplication::translate("DashBoard", "%n day(s)", nullptr, days);
  return QCoreApplication::translate("DashBoard", "%1 mon").arg(s / 2592000);
}

QString formatDateInterval(long time) { return formatDateInterval(time, long(std::time(nullptr))); }

void setScheduleCalls(ScheduleCalls calls) { Calls() = std::move(calls); }

ServiceGate serviceGate() {
  // Another thread's long operation holds the privileged section; the
  // lock's probe below would wait for it.
  if (VigilManager::longOperationRunning()) return ServiceGate::Busy;
  if (!VigilManager::servicesAnswering()) return ServiceGate::Silent;
  try {
    GetPrivilegesGuard::Locker probe;
  } catch (const CommonFiles::Ipc::Exception&) {
    return ServiceGate::Busy;
  }
  return ServiceGate::Open;
}

QString getNextScheduleEvents(VigilManager::TaskPWrapper& task) {
  using Vigil::Settings::Schedule::StartRuleType;
  const ScheduleCalls& calls = Calls();
  Vigil::Settings::Schedule::ScheduleSettings schedule;
  if (!calls.getTaskSchedule || !calls.getTaskSchedule(task, schedule)) return {};
  switch (static_cast<StartRuleType::Type>(schedule.RuleType)) {
    case StartRuleType::PS:
      return QCoreApplication::translate("DashBoard", "Start ") +
             QCoreApplication::translate("DashBoard", "on Anti-Virus startup");
    case StartRuleType::BR:
      return QCoreApplication::translate("DashBoard", "Start ") +
             QCoreApplication::translate("DashBoard", "after bases update");
    case StartRuleType::Manual:
      return {};
    default:
      break;
  }
  Vigil::Settings::Schedule::QueryResult result;
  if (!calls.scheduleQuery ||
      !calls.scheduleQuery(result, static_cast<std::uint64_t>(task.getPersistentTaskId())) ||
      result.Event.empty())
    return {};
  const QDateTime when = QDateTime::fromSecsSinceEpoch(result.Event.front()->Date);
  return QCoreApplication::translate("DashBoard", "Next start: ") +
         Settings::get().getLocale().toString(when, QLocale::ShortFormat);
}

}  // namespace utils
