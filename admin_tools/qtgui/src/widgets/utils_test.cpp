#include "admin_tools/qtgui/src/widgets/utils.h"

#include <unistd.h>

#include <QDirIterator>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>

#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/widgets/qtgui_style.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"

using Vigil::Settings::Schedule::QueryResult;
using Vigil::Settings::Schedule::ScheduleEvent;
using Vigil::Settings::Schedule::ScheduleSettings;
using Vigil::Settings::Schedule::StartRuleType;

class UtilsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before all tests; if the folder cannot be set up, the failed check keeps the tests
  // from running at all.
  void initTestCase() {
    QVERIFY(folder_.setUp());
  }
  // Runs before every row, not just every test, so a row never inherits the language of the one
  // before it.
  void init() {
    Settings::get().langIndex = 0;
    Settings::get().setupLanguage();
  }

  void theBundleHoldsEveryPictureAsAnImage() {
    int count = 0;
    // The iterator does not descend into subfolders, so every entry it gives is counted and must
    // load as an image. A file that is present but cannot be decoded gives a null QImage and is
    // named in the failure.
    for (QDirIterator it(":/images"); it.hasNext();) {
      const QString name = it.next();
      QVERIFY2(!QImage(name).isNull(), qPrintable(name));
      ++count;
    }
    // The exact count also catches a picture that dropped out of the bundle unnoticed; adding or
    // removing one means changing this number.
    QCOMPARE(count, 64);
    // Names the windows build from parts exist in every variant.
    for (const char* code : Settings::langCodes) {
      QVERIFY(QFile::exists(QString(":/images/main_header_%1.png").arg(code)));
      QVERIFY(QFile::exists(QString(":/images/header_%1.png").arg(code)));
    }
    for (const char* colour : {"green", "yellow", "red"}) {
      QVERIFY(QFile::exists(QString(":/images/ball_%1.png").arg(colour)));
      QVERIFY(QFile::exists(QString(":/images/backgnd-%1-click.png").arg(colour)));
    }
  }

  void imageNamesFollowTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("expected");
    const QString header = "QFrame#Header { background-image: url(:/images/main_header_en.png); }";
    QTest::newRow("Russian") << 1 << header
                             << "QFrame#Header { background-image: url(:/images/main_header_ru.png); }";
    // The sheet starts from German, not English: a name must be recognised by any language's code,
    // or a second switch of language would find nothing to rename.
    QTest::newRow("back to English")
        << 0 << "x { background-image: url(:/images/header_de.png); }"
        << "x { background-image: url(:/images/header_en.png); }";
    // The name without a code stands between two that have one. A match that ran on to the last
    // ".png" of the line would swallow it; here both neighbours become "_fr" and header_s.png
    // stays.
    QTest::newRow("two images on one line")
        << 2 << "a { background: url(:/images/header_en.png); } b { image: url(:/images/header_s.png); border-image: url(:/images/footer_de.png); }"
        << "a { background: url(:/images/header_fr.png); } b { image: url(:/images/header_s.png); border-image: url(:/images/footer_fr.png); }";
    QTest::newRow("no language in the name") << 1 << "x { image: url(:/images/header_s.png); }"
                                             << "x { image: url(:/images/header_s.png); }";
  }
  void imageNamesFollowTheLanguage() {
    QFETCH(int, language);
    QFETCH(QString, sheet);
    QFETCH(QString, expected);
    // Only the index changes, without setupLanguage(): the image names must follow langIndex
    // alone.
    Settings::get().langIndex = language;
    QFrame frame;
    frame.setStyleSheet(sheet);
    utils::localizeWidgetImages(&frame);
    QCOMPARE(frame.styleSheet(), expected);
  }

  void statusColoursAreRenamed_data() {
    QTest::addColumn<int>("colour");
    QTest::addColumn<QString>("expected");
    QTest::newRow("red") << int(Qt::red) << "url(:/images/ball_red.png); url(:/images/backgnd-red-light.png);";
    QTest::newRow("yellow") << int(Qt::yellow) << "url(:/images/ball_yellow.png); url(:/images/backgnd-yellow-light.png);";
    QTest::newRow("any other is green") << int(Qt::blue) << "url(:/images/ball_green.png); url(:/images/backgnd-green-light.png);";
  }
  void statusColoursAreRenamed() {
    QFETCH(int, colour);
    QFETCH(QString, expected);
    QFrame frame;
    // Starts with two different colour words, so the red row proves that both are replaced, and
    // the yellow row that a word already right survives.
    frame.setStyleSheet("url(:/images/ball_green.png); url(:/images/backgnd-yellow-light.png);");
    utils::setWidgetColor(&frame, Qt::GlobalColor(colour));
    QCOMPARE(frame.styleSheet(), expected);
  }

  void helpPagesFallBackToEnglish_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("expected");  // relative to the manual's folder
    QTest::newRow("in the language") << "ru" << "35824.htm" << "ru/35824.htm";
    QTest::newRow("no German manual") << "de" << "35824.htm" << "en/35824.htm";
    QTest::newRow("a query is not part of the file") << "de" << "35824.htm?x=1" << "en/35824.htm?x=1";
    QTest::newRow("no page at all") << "ru" << "99999.htm" << "";
    // "sub" exists only as a folder under en, so the search gets past ru and finds en/sub on the
    // disk; it must still be refused because it is not a file.
    QTest::newRow("a folder is no page") << "ru" << "sub" << "";
  }
  void helpPagesFallBackToEnglish() {
    QFETCH(QString, code);
    QFETCH(QString, topic);
    QFETCH(QString, expected);
    QTemporaryDir manual;
    // No "de" folder is made, which is what sends the German rows to the English page.
    QVERIFY(QDir().mkpath(manual.filePath("en/sub")) && QDir().mkpath(manual.filePath("ru")));
    for (const char* page : {"en/35824.htm", "ru/35824.htm"}) {
      QFile file(manual.filePath(page));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString found = utils::findHelpPage(manual.path(), code, topic);
    // An empty expectation must stay empty instead of turning into the manual's folder with a
    // slash after it.
    QCOMPARE(found, expected.isEmpty() ? QString() : manual.path() + "/" + expected);
  }

  // The installed manual is opened through the page opener, with the
  // process's real ids; German falls back to the English pages.
  void theManualOpensInAChildWithTheRealIds() {
    QTemporaryDir dir;
    const QString record = dir.filePath("opened");
    QVERIFY(qtgui_testing::WriteRecordingBrowser(dir.filePath("browser"), record));
    utils::setHelpBrowser(dir.filePath("browser"));
    Settings::get().langIndex = 3;
    QVERIFY(utils::openHelpPage("35804.htm"));
    // openHelpPage returns once the child's exec has succeeded, when the opener may not have
    // written anything yet, so the record is polled for up to ten seconds.
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(record), "the page opener's record", 10000);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split('\n');
    const QString page = QFileInfo(QCoreApplication::applicationDirPath() +
                                   "/../share/doc/manual/en/35804.htm").absoluteFilePath();
    // value() gives an empty string for a line that is not there, so a short record fails the
    // comparison instead of reading past the list.
    QCOMPARE(lines.value(0), "file://" + page);
    // Both "%1" take the same number: the two ids on the second line must equal the real user id.
    QCOMPARE(lines.value(1), QString("%1 %1").arg(getuid()));
  }

  void aMissingManualIsReported() {
    qtgui_testing::MessageBoxes boxes;
    // The opener cannot run either, yet the one box expected is about the manual: the page is
    // looked for before any child is started.
    utils::setHelpBrowser("/nonexistent/browser");
    QVERIFY(!utils::openHelpPage("no-such-topic.htm"));
    QCOMPARE(boxes.seen, QStringList{"Error: No manual found for current language."});
  }

  // The child's exec fails after the fork: no opener installed, or one that
  // may not be run. The user is told as for a failed fork.
  void aPageOpenerThatDoesNotStartIsReported_data() {
    QTest::addColumn<QString>("opener");
    // A bare name without a slash, so it is searched for in PATH; the other row gives a full path
    // to a file that exists.
    QTest::newRow("none installed") << "no-such-page-opener-anywhere";
    QTest::newRow("not executable") << "not-executable";
  }
  void aPageOpenerThatDoesNotStartIsReported() {
    QFETCH(QString, opener);
    QTemporaryDir dir;
    QFile plain(dir.filePath("not-executable"));
    // QFile creates the file without execute permission, so the exec is refused although the
    // content is a valid script.
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\nexit 0\n");
    plain.close();
    utils::setHelpBrowser(opener.startsWith("no-such") ? opener : dir.filePath(opener));
    qtgui_testing::MessageBoxes boxes;
    QVERIFY(!utils::openHelpPage("35804.htm"));
    QCOMPARE(boxes.seen, QStringList{"Error: Failed to start manual browser."});
  }

  void agesAreShortTexts_data() {
    // The rows sit on both sides of each change of unit, and parts of a unit are dropped: 3599 s
    // is 59 min, and 2591999 s, one second short of 30 days, is still 29 days.
    QTest::addColumn<long>("age");
    QTest::addColumn<QString>("expected");
    QTest::newRow("59 s") << 59L << "59 sec";
    QTest::newRow("60 s") << 60L << "1 min";
    QTest::newRow("just under an hour") << 3599L << "59 min";
    QTest::newRow("an hour") << 3600L << "1 hour(s)";
    QTest::newRow("a day") << 86400L << "1 day(s)";
    QTest::newRow("29 days") << 2591999L << "29 day(s)";
    QTest::newRow("30 days") << 2592000L << "1 mon";
    // An age of -100 puts the time 100 s after now; the difference is held at 0 and not shown as
    // negative.
    QTest::newRow("in the future") << -100L << "0 sec";
  }
  void agesAreShortTexts() {
    QFETCH(long, age);
    QFETCH(QString, expected);
    const long now = 1700000000;
    QCOMPARE(utils::formatDateInterval(now - age, now), expected);
  }

  // Russian picks the word by the number's ending: 1 and 21 take the first form, 2 the second, 5
  // the third. The 21 days row fails if only the number 1 itself gets the singular.
  void agesTakeTheLanguagesPlurals_data() {
    QTest::addColumn<long>("age");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1 hour") << 3600L << QString::fromUtf8("1 час");
    QTest::newRow("2 hours") << 7200L << QString::fromUtf8("2 часа");
    QTest::newRow("5 hours") << 18000L << QString::fromUtf8("5 часов");
    QTest::newRow("21 days") << 21 * 86400L << QString::fromUtf8("21 день");
    QTest::newRow("3 minutes") << 180L << QString::fromUtf8("3 мин");
  }
  void agesTakeTheLanguagesPlurals() {
    QFETCH(long, age);
    QFETCH(QString, expected);
    Settings::get().langIndex = 1;
    Settings::get().setupLanguage();
    QCOMPARE(utils::formatDateInterval(1700000000 - age, 1700000000), expected);
  }

  void theNextStartIsDescribed_data() {
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("rule");
    QTest::addColumn<long long>("nextStart");  // 0: no predicted start
    QTest::addColumn<QString>("expected");
    const long long when = QDateTime(QDate(2024, 3, 5), QTime(14, 30)).toSecsSinceEpoch();
    // In German: the two halves are translated apart, the date takes the
    // language's short format.
    const QString next = QString::fromUtf8("Nächster Start: ") +
                         QLocale("de").toString(QDateTime::fromSecsSinceEpoch(when), QLocale::ShortFormat);
    QTest::newRow("on product start") << true << int(StartRuleType::PS) << 0LL << "Start mit dem Virenschutz";
    QTest::newRow("after an update") << true << int(StartRuleType::BR) << 0LL << "Start nach dem Datenbank-Update";
    // A start is predicted here, and still the text is empty: the manual rule decides before the
    // prediction counts.
    QTest::newRow("manual") << true << int(StartRuleType::Manual) << when << "";
    QTest::newRow("daily") << true << int(StartRuleType::Daily) << when << next;
    QTest::newRow("daily, nothing predicted") << true << int(StartRuleType::Daily) << 0LL << "";
    // The fake fills in the rule and then returns false, so a text here would mean that the result
    // of a failed read was used.
    QTest::newRow("no schedule read") << false << int(StartRuleType::PS) << when << "";
  }
  void theNextStartIsDescribed() {
    QFETCH(bool, readable);
    QFETCH(int, rule);
    QFETCH(long long, nextStart);
    QFETCH(QString, expected);
    std::uint64_t asked = 0;
    utils::setScheduleCalls({
        [&](VigilManager::TaskPWrapper&, ScheduleSettings& schedule) {
          schedule.RuleType = StartRuleType::Type(rule);
          return readable;
        },
        [&](QueryResult& result, std::uint64_t id) {
          asked = id;
          // With 0 the query still succeeds but leaves the list empty, so the caller may not take
          // the first event without looking.
          if (nextStart) {
            result.Event.push_back(std::make_shared<ScheduleEvent>());
            result.Event.back()->Date = nextStart;
          }
          return true;
        },
    });
    Settings::get().langIndex = 3;
    Settings::get().setupLanguage();  // the locale: German, the system's is not
    VigilManager::TaskPWrapper task;
    QCOMPARE(utils::getNextScheduleEvents(task), expected);
    // The fakes hold this function's locals by reference, so they are taken out before those
    // locals go.
    utils::setScheduleCalls({});
  }

  // The icon sits 4 px in, and the text is centred in the room to its right. First row: the icon
  // ends at 14 + 16 = 30, leaving 80 px up to 110, so a 40 px text starts at 30 + (80 - 40) / 2 =
  // 50. A 90 px text does not fit in 80, so the 4 px minimum gap applies: 20 + 4 = 24.
  void buttonLabelsSitBesideTheirIcon_data() {
    QTest::addColumn<QRect>("button");
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<QRect>("icon");
    QTest::addColumn<int>("textLeft");
    QTest::newRow("100 px, text 40 px") << QRect(10, 5, 100, 24) << 40 << QRect(14, 9, 16, 16) << 50;
    QTest::newRow("long text: at least 4 px") << QRect(0, 0, 100, 24) << 90 << QRect(4, 4, 16, 16) << 24;
    QTest::newRow("narrow: icon centred") << QRect(0, 0, 20, 20) << 0 << QRect(2, 2, 16, 16) << 22;
  }
  void buttonLabelsSitBesideTheirIcon() {
    QFETCH(QRect, button);
    QFETCH(int, textWidth);
    QFETCH(QRect, icon);
    QFETCH(int, textLeft);
    const QtguiStyle::LabelLayout layout = QtguiStyle::layoutLabel(button, QSize(16, 16), textWidth);
    QCOMPARE(layout.icon, icon);
    QCOMPARE(layout.text.left(), textLeft);
    // In the narrow row the left edge, 22, lies beyond the right edge, 19, so the text's rectangle
    // is empty.
    QCOMPARE(layout.text.right(), button.right());
  }

  // Drawn for real: the icon's pixels start 4 px from the button's left edge.
  void theStyleDrawsTheIconAtTheLeft() {
    // setStyle() does not take ownership; declared before the button, the style is destroyed after
    // it.
    QtguiStyle style;
    QCOMPARE(style.styleHint(QStyle::SH_EtchDisabledText), 0);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QPushButton button("Scan");
    button.setStyle(&style);
    button.setIcon(QIcon(red));
    button.setIconSize(QSize(16, 16));
    button.resize(100, 26);
    QImage image(button.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the search below needs a background that is not
    // red.
    image.fill(Qt::white);
    button.render(&image);
    QStyleOptionButton option;
    option.initFrom(&button);
    // The offset is counted from the contents rectangle, since the frame around it takes some
    // pixels of its own.
    const QRect contents = style.subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    // Stays -1 when the row has no red pixel, which fails the comparison below.
    int first = -1;
    for (int x = 0; x < image.width() && first < 0; ++x)
      if (image.pixelColor(x, contents.center().y()) == QColor(Qt::red)) first = x;
    QCOMPARE(first, contents.x() + 4);
    // The last of the icon's 16 columns, 15 after the first, is red too: the icon is neither cut
    // nor narrowed.
    QCOMPARE(image.pixelColor(contents.x() + 4 + 15, contents.center().y()), QColor(Qt::red));
  }

 private:
  // A member, so that what initTestCase() set up lasts until the last test has run.
  qtgui_testing::ProgramFolder folder_;
};

QTEST_MAIN(UtilsTest)
#include "utils_test.moc"
