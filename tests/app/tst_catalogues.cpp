/*
 * Compares the French and English translation sources with the texts that Qt's lupdate extracts
 * from the program, and the compiled catalogues with those sources. readTs turns one .ts file into
 * a Catalogue, and initTestCase fills the two shared ones, french and english, which the other
 * functions then only read. Entries are matched by context and source text together, since a
 * source such as "uniform" occurs in more than one context. frenchKeepsMarkup_data builds its rows
 * from french, which works because Qt Test runs initTestCase before it.
 */
#include "TestPaths.h"

#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
using Key = QPair<QString, QString>; // context, source text

// What readTs makes of one file. A duplicate entry shows as two items in keys but one in
// translations, so the number of entries has to be checked on keys.
struct Catalogue {
    QList<Key> keys; // in file order, duplicates kept
    // A repeated key overwrites the earlier translation, so the last one in the file stays.
    QMap<Key, QString> translations;
    // Empty after a complete read; otherwise the cause, with the path. Compare it before using the
    // other two fields.
    QString error;
};

// Reads a translation source as the release tool does; whitespace-only texts (the single line break) survive.
Catalogue readTs(const QString& path) {
    Catalogue result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("cannot open ") + path;
        return result;
    }
    QXmlStreamReader xml(&file);
    QString context, source, translation;
    // Malformed XML ends the loop as well, because atEnd() is also true after an error; hasError()
    // below tells the two apart.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The name stands once at the head of a context, ahead of its messages, so context is kept
        // from message to message while source and translation are cleared at each one.
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("message"))
            source.clear(), translation.clear();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            // The entry is recorded here because the source element comes before the translation
            // in a message. The type attribute is not looked at: lupdate marks new texts as
            // unfinished with an empty translation, and those must count as entries when its
            // output is read.
            translation = xml.readElementText();
            result.keys << Key(context, source);
            result.translations.insert(Key(context, source), translation);
        }
    }
    // Entries read before the error stay in the result, so error is the one sign that the lists
    // are incomplete.
    if (xml.hasError())
        result.error = path + QStringLiteral(": ") + xml.errorString();
    return result;
}

// One-line label for row names and messages. Line breaks are written out as \n before the cut, so
// each takes two of the 70 characters.
QString describe(const Key& key) {
    QString text = key.second;
    text.replace('\n', QStringLiteral("\\n"));
    return key.first + QStringLiteral(": \"") + text.left(70) + QStringLiteral("\"");
}

// Collects the whole matches, without overlap, in the order they stand in the text.
QStringList matches(const QString& pattern, const QString& text) {
    QStringList found;
    auto it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(0);
    return found;
}

// Sorted, because a translation may need its numbers in another order: "%1 of %2" and "%2 : %1"
// both give %1, %2. Repeats are kept, so a placeholder dropped or doubled changes the list.
QStringList placeholders(const QString& text) {
    QStringList found = matches(QStringLiteral("%\\d+"), text);
    found.sort();
    return found;
}

// Left in text order, so a translation has to keep the sequence of its tags. Attributes belong to
// the match and must be the same too.
QStringList tags(const QString& text) {
    return matches(QStringLiteral("<[^>]*>"), text);
}

// The file patterns of a dialog filter, in order.
QStringList patterns(const QString& text) {
    // "VST File (*.dll);;Any File (*.*)" gives "(*.dll)" and "(*.*)". Ordinary words in
    // parentheses match as well, which is why frenchKeepsMarkup asks for patterns only where the
    // source holds "(*.".
    return matches(QStringLiteral("\\([^)]*\\)"), text);
}

const QString kFrench = QStringLiteral("resources/translations/oxl_fr.ts");
const QString kEnglish = QStringLiteral("resources/translations/oxl_en.ts");
// Part of a key, so it must equal the program's text to the letter, with the space before the
// colon that the English translation drops.
const char* const kOpaque = "Opaque Chunk method : please import informations from the VST file (.dll)";
} // namespace

// The two catalogues against the texts the program really translates, and against their own rules.
class TestCatalogues : public QObject {
    Q_OBJECT
private slots:
    // If a check fails here, Qt Test runs none of the test functions, so they need not look at
    // error again.
    void initTestCase() {
        // Registers the resources by hand: when they are linked from a static library the linker
        // may drop their automatic registration, and the :/translations paths below would then not
        // be found.
        Q_INIT_RESOURCE(oxlumen);
        french = readTs(sourcePath(kFrench));
        english = readTs(sourcePath(kEnglish));
        QCOMPARE(french.error, QString());
        QCOMPARE(english.error, QString());
    }

    // French has to match the extracted texts in both directions, while English may hold just some
    // of them, as Qt shows the source text where a catalogue has no entry.
    void frenchHoldsExactlyTheProgramsTexts() {
        // lupdate merges into a file that already exists, so a new folder makes sure that the
        // result holds nothing but the present texts.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString extracted = dir.filePath("program.ts");
        QProcess lupdate;
        // The source folders and "-I ." are relative paths, so lupdate has to start from the root
        // of the sources.
        lupdate.setWorkingDirectory(sourcePath(QString()));
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        // Takes lupdate from the folder of the Qt in use, not from whatever PATH finds first.
        lupdate.start(QLibraryInfo::location(QLibraryInfo::BinariesPath) + "/lupdate",
                      {"-I", ".", "-locations", "none", "-no-obsolete", "host", "preset", "params", "vstlist",
                       "texts", "ui", "app", "-ts", extracted});
        // Also false when lupdate could not be started, so a missing tool fails here too.
        QVERIFY2(lupdate.waitForFinished(60000), "lupdate did not finish");
        const QString log = QString::fromLocal8Bit(lupdate.readAll());
        // After a crash the exit code means nothing, hence both conditions.
        QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0, qPrintable(log));
        const Catalogue program = readTs(extracted);
        QCOMPARE(program.error, QString());

        // The sets drop duplicates, which therefore go unnoticed here; frenchEntriesAreDistinct
        // looks for them.
        const QSet<Key> used(program.keys.begin(), program.keys.end());
        const QSet<Key> held(french.keys.begin(), french.keys.end());
        QStringList problems;
        for (const Key& key : used - held)
            problems << QStringLiteral("not in the French catalogue: ") + describe(key);
        for (const Key& key : held - used)
            problems << QStringLiteral("not translated by the program: ") + describe(key);
        for (const Key& key : english.keys)
            if (!used.contains(key))
                problems << QStringLiteral("English entry not translated by the program: ") + describe(key);
        // A QSet has no fixed order, so sorting keeps the list the same from run to run.
        problems.sort();
        // Prints the whole list first, because QVERIFY2 leaves the function at once and shows a
        // single message.
        for (const QString& problem : problems)
            qWarning("%s", qPrintable(problem));
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QString::number(problems.size()) + " mismatches, listed above"));
    }

    // The total is also the sum of the counts by context below, 6 + 75 + 12 + 3 + 4 + 6 = 106. A
    // new text in the program changes both places.
    void frenchEntriesAreDistinct() {
        const QSet<Key> distinct(french.keys.begin(), french.keys.end());
        QCOMPARE(french.keys.size(), 106);
        QCOMPARE(distinct.size(), french.keys.size());
    }

    // As these counts add up to the full total, an entry in a context not listed here cannot pass
    // both tests.
    void frenchCountsByContext_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<int>("count");
        QTest::newRow("FileTypeDialog") << "FileTypeDialog" << 6;
        QTest::newRow("MainDialog") << "MainDialog" << 75;
        QTest::newRow("ParamManager") << "ParamManager" << 12;
        QTest::newRow("RandomModeDelegate") << "RandomModeDelegate" << 3;
        QTest::newRow("OxlLanguageChooser") << "OxlLanguageChooser" << 4;
        QTest::newRow("OxlXml") << "OxlXml" << 6;
    }
    void frenchCountsByContext() {
        QFETCH(QString, context);
        QFETCH(int, count);
        int found = 0;
        for (const Key& key : french.keys)
            found += key.first == context ? 1 : 0;
        QCOMPARE(found, count);
    }

    // A translation equal to its source is mostly one that was forgotten, so the intended ones are
    // listed. Only the source is collected, without its context: a text that stays the same in two
    // contexts would have to be listed twice.
    void frenchRepeatsOnlyTheUntranslatableTexts() {
        QStringList same;
        for (const Key& key : french.keys)
            if (french.translations.value(key) == key.second)
                same << key.second;
        same.sort();
        QStringList expected = {
            "&VST", "chunk", "val 1",        "val 2",    "Preset Program (*.fxp)", "Preset Bank (*.fxb)",
            "&Ok",  "\n",    "<h2>Oxlumen ", "Oxlumen V"};
        expected.sort();
        QCOMPARE(same, expected);
    }

    void frenchGivenRows_data() {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("translation");
        QTest::newRow("Language") << "MainDialog"
                                  << "Language" << QString::fromUtf8("Français");
        QTest::newRow("credit prefix")
            << "MainDialog"
            << "<p>English translation: " << QString::fromUtf8("<p>Traduction en Français : ");
        QTest::newRow("new list prompt")
            << "MainDialog"
            << "Do you want to save changes to your current VST list?"
            << QString::fromUtf8(
                   "Voulez-vous sauvegarder la liste de VST actuelle avant d'en créer une nouvelle ?");
        QTest::newRow("import filter")
            << "MainDialog"
            << "VST File (*.dll *.fxp *.fxb);;Linux VST File (*.so);;Any File (*.*)"
            << "Plugin VST (*.dll *.fxp *.fxb);;Plugin VST Linux (*.so);;Tous les "
               "fichiers (*.*)";
        // The accents in these plain literals survive because QString reads a const char* as
        // UTF-8.
        const QList<QStringList> named{{"ParamManager", "min: ", "min : "},
                                       {"ParamManager", "max: ", "max : "},
                                       {"ParamManager", "mid: ", "moy : "},
                                       {"ParamManager", "val: ", "val : "},
                                       {"ParamManager", "name", "nom"},
                                       {"ParamManager", "random mode", "méthode aléatoire"},
                                       {"ParamManager", "uniform", "uniforme"},
                                       {"ParamManager", "normal", "normale"},
                                       {"ParamManager", "constant", "constante"},
                                       {"RandomModeDelegate", "uniform", "uniforme"},
                                       {"RandomModeDelegate", "normal", "normale"},
                                       {"RandomModeDelegate", "constant", "constante"},
                                       {"MainDialog", "unknown", "inconnu"},
                                       {"MainDialog", "&VST List", "&Liste de VST"},
                                       {"MainDialog", "About the Oxlumen ", "A propos de Oxlumen "}};
        // The row name includes the context, since "uniform", "normal" and "constant" each occur
        // in two of them.
        for (const QStringList& row : named)
            QTest::newRow(qPrintable(row[0] + ": " + row[1])) << row[0] << row[1] << row[2];
        QTest::newRow("dev") << "ParamManager"
                             << "dev: " << QString::fromUtf8("écart-type : ");
        QTest::newRow("invalid list") << "OxlXml"
                                      << "The file is not a valid oxl file: "
                                      << QString::fromUtf8("Le fichier sélectionné n'est pas valide : ");
        QTest::newRow("About title") << "MainDialog"
                                     << "About the Oxlumen "
                                     << "A propos de Oxlumen ";
        QTest::newRow("list file") << "MainDialog"
                                   << "Oxlumen file (*.oxl)"
                                   << "Fichier Oxlumen (*.oxl)";
        QTest::newRow("credit") << "MainDialog"
                                << "Translator"
                                << "the Oxlumen contributors";
        QTest::newRow("list menu") << "MainDialog"
                                   << "&VST List"
                                   << "&Liste de VST";
        QTest::newRow("bank not kept")
            << "MainDialog"
            << "The bank of this VST plug-in does not keep the programs generated: loaded again, it gives "
               "back "
               "%1 of %2.\nThe file has not been written. Please try with a Program file."
            << QString::fromUtf8(
                   "La banque de ce plugin VST ne garde pas les programmes générés : rechargée, "
                   "elle en rend %1 sur %2.\nLe fichier n'a pas été écrit. Veuillez essayer avec "
                   "un fichier programme.");
    }
    void frenchGivenRows() {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, translation);
        const Key key(context, source);
        // value() gives an empty string for a key that is not there, so the missing entry is named
        // before the texts are compared.
        QVERIFY2(french.translations.contains(key), qPrintable(describe(key)));
        QCOMPARE(french.translations.value(key), translation);
    }

    // Each translation keeps the placeholders, line breaks, mnemonics, tags and file patterns of its source.
    void frenchKeepsMarkup_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("translation");
        for (const Key& key : french.keys)
            QTest::newRow(qPrintable(describe(key))) << key.second << french.translations.value(key);
    }
    void frenchKeepsMarkup() {
        QFETCH(QString, source);
        QFETCH(QString, translation);
        // Comes first, because an empty translation of a source without markup would pass all the
        // comparisons below.
        QVERIFY(!translation.isEmpty());
        QCOMPARE(placeholders(translation), placeholders(source));
        QCOMPARE(translation.count('\n'), source.count('\n'));
        // Counts each ampersand: "&VST List" and "&Liste de VST" have one apiece.
        QCOMPARE(translation.count('&'), source.count('&'));
        QCOMPARE(tags(translation), tags(source));
        // Qt separates the filters of a file dialog by ";;", so the import filter, with two of
        // them, must offer three filters in both languages.
        QCOMPARE(translation.count(QStringLiteral(";;")), source.count(QStringLiteral(";;")));
        if (source.contains(QStringLiteral("(*.")))
            QCOMPARE(patterns(translation), patterns(source));
        // Equal counts would still let a line break move from an end of the text into its middle,
        // so both ends are compared.
        QCOMPARE(translation.startsWith('\n'), source.startsWith('\n'));
        QCOMPARE(translation.endsWith('\n'), source.endsWith('\n'));
    }

    // Only the website sentence of the About body is French.
    void frenchAboutBodyTranslatesOnlyTheWebsiteSentence() {
        // Within this function the name hides the member english, which is not needed here.
        const QString english = QStringLiteral("Please visit official website for more informations:");
        const QString frenchSentence =
            QStringLiteral("Consultez le site web officiel pour plus d'informations :");
        QList<Key> bodies;
        for (const Key& key : french.keys)
            if (key.first == QLatin1String("MainDialog") && key.second.startsWith(QLatin1String("</h2>")))
                bodies << key;
        // The body is found by its first characters, so a second match, or none, has to fail
        // before first() is used.
        QCOMPARE(bodies.size(), 1);
        const QString source = bodies.first().second;
        // With a single occurrence, the replacement below changes one place and leaves the rest of
        // the body as it is in the source.
        QCOMPARE(source.count(english), 1);
        QString expected = source;
        expected.replace(english, frenchSentence);
        QCOMPARE(french.translations.value(bodies.first()), expected);
        // The translation has just been found equal to the source but for one sentence, so finding
        // the notice in the source shows that the French text has it too.
        QVERIFY(source.contains(
            QLatin1String("VST is a registered trademark of Steinberg Soft- und Hardware, GmbH.")));
    }

    void englishHoldsItsFourEntries() {
        const QString bankNotKept =
            QStringLiteral("The bank of this VST plug-in does not keep the programs generated: loaded again, "
                           "it gives back %1 "
                           "of %2.\nThe file has not been written. Please try with a Program file.");
        QMap<Key, QString> expected;
        expected.insert(Key("MainDialog", bankNotKept), bankNotKept);
        expected.insert(Key("MainDialog", "Language"), "English");
        expected.insert(Key("MainDialog", "Translator"), "the Oxlumen contributors");
        expected.insert(Key("MainDialog", kOpaque),
                        "Opaque Chunk method: please import informations from the VST file (.dll)");
        // A duplicate would vanish in the map, so the number is taken from keys.
        QCOMPARE(english.keys.size(), 4);
        QCOMPARE(english.translations, expected);
    }

    // The compiled catalogues in the resources answer every entry of their sources.
    void compiledCataloguesAnswerEveryEntry_data() {
        QTest::addColumn<QString>("qm");
        QTest::addColumn<QString>("ts");
        QTest::newRow("English") << ":/translations/oxl_en.qm" << kEnglish;
        QTest::newRow("French") << ":/translations/oxl_fr.qm" << kFrench;
    }
    void compiledCataloguesAnswerEveryEntry() {
        QFETCH(QString, qm);
        QFETCH(QString, ts);
        const Catalogue source = readTs(sourcePath(ts));
        QCOMPARE(source.error, QString());
        QTranslator translator;
        QVERIFY(translator.load(qm));
        for (const Key& key : source.keys) {
            // translate() takes UTF-8 pointers, so the byte arrays are named to outlive the call.
            const QByteArray context = key.first.toUtf8();
            const QByteArray text = key.second.toUtf8();
            QCOMPARE(translator.translate(context.constData(), text.constData()),
                     source.translations.value(key));
        }
        // An unknown text gives an empty string and not its source, so the matches above really
        // come from the loaded catalogue.
        QCOMPARE(translator.translate("MainDialog", "No such text"), QString());
    }

private:
    Catalogue french;
    Catalogue english;
};

QTEST_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
