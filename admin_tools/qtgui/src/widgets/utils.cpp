#include "admin_tools/qtgui/src/widgets/utils.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QWidget>

#include "admin_tools/qtgui/src/settings.h"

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
// child could be made.
bool StartBrowser(const QString& program, const QString& url) {
  const std::string program_bytes = program.toLocal8Bit().toStdString();
  const std::string url_bytes = url.toLocal8Bit().toStdString();
  std::vector<char*> argv{const_cast<char*>(program_bytes.c_str()),
                          const_cast<char*>(url_bytes.c_str()), nullptr};
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  if (getresuid(&ruid, &euid, &suid) != 0 || getresgid(&rgid, &egid, &sgid) != 0) return false;

  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The group first: once the user ids are dropped the group ids can no
    // longer be changed.
    if (setresgid(rgid, rgid, rgid) != 0 || setresuid(ruid, ruid, ruid) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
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
