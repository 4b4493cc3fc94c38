// The translation files are complete: every text lupdate found has a
// translation in every language, and the languages translate the same texts.
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

#include "admin_tools/qtgui/src/settings.h"

namespace {

// One message of a .ts file. An entry starts as finished and loses that at the first sign of a
// missing or partial translation.
struct Entry {
  QString context;
  QString source;
  bool finished;
};

// The messages of a .ts file, or a failure text.
QString Read(const QString& path, QList<Entry>& entries) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "cannot open " + path;
  QXmlStreamReader xml(&file);
  QString context;
  Entry entry;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("source")) {
      // The context name stands ahead of its messages, so it is kept across them and copied into
      // each one. The translation element that follows completes this entry and appends it.
      entry = Entry{context, xml.readElementText(), true};
    } else if (xml.name() == QLatin1String("translation")) {
      const QString type = xml.attributes().value("type").toString();
      // A source such as "%n files" has its translation split into child elements, one for each
      // plural form; readElementText on the parent would raise an error there.
      const bool numerus = xml.attributes().value("numerus") == QLatin1String("yes") ||
                           entry.source.contains(QLatin1String("%n"));
      QString text;
      if (numerus) {
        // Every plural form must be filled.
        while (xml.readNextStartElement()) {
          const QString form = xml.readElementText();
          if (form.isEmpty()) entry.finished = false;
          text += form;
        }
      } else {
        text = xml.readElementText();
      }
      // lupdate puts a type such as "unfinished" or "vanished" on messages that are not done or no
      // longer used, so a non-empty type fails the entry. The text check also catches a plural
      // with no forms at all.
      entry.finished = entry.finished && type.isEmpty() && !text.isEmpty();
      entries.append(entry);
    }
  }
  // atEnd() is also true after a parse error, so only this check tells a damaged file from one
  // read to its end.
  if (xml.hasError()) return path + ": " + xml.errorString();
  return {};
}

}  // namespace

class TranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void everyTextIsTranslatedInEveryLanguage() {
    QMap<QString, QSet<QString>> texts;
    for (int i = 1; i < Settings::kLangCount; ++i) {
      const QString code = QString::fromLatin1(Settings::langCodes[i]);
      QList<Entry> entries;
      const QString failure = Read(QStringLiteral(HALVGARD_QTGUI_TRANSLATIONS) + "/" + code + ".ts", entries);
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
      QVERIFY(!entries.isEmpty());
      for (const Entry& entry : entries) {
        QVERIFY2(entry.finished, qPrintable(code + ": " + entry.context + " \"" + entry.source + "\""));
        // The context is part of the key because the same source in two contexts is two messages,
        // each with its own translation.
        texts[code].insert(entry.context + '\n' + entry.source);
      }
    }
    QCOMPARE(texts["fr"], texts["ru"]);
    QCOMPARE(texts["de"], texts["ru"]);
  }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "translations_test.moc"
