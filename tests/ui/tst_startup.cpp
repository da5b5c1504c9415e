/*
 * Runs the program's real start-up repeatedly inside one test process, each time in a temporary
 * working directory, and checks the language question, the choice stored in oxl.ini and the texts
 * seen while the window is up. A test queues the answer to the language chooser on a ModalDriver,
 * if it expects the question, and then calls startOnce, which blocks until the run is over.
 * Translated texts are collected in the whileShown callback, because the translator is gone once
 * the window has closed. The checks come after the run and use those copies, the driver's record
 * of dialogs and the file on disk.
 */
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"
#include "ui/MainDialog.h"
#include "ui/startup/OxlLanguageChooser.h"
#include "ui/startup/Startup.h"

#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {
// The source text has a space before the colon and the English catalogue's version has none. The
// result therefore tells an installed English catalogue from no catalogue at all, which "&VST
// List" cannot, being the same in both.
const char* const kOpaque = "Opaque Chunk method : please import informations from the VST file (.dll)";
const int kGuardMs = 20000;

// Looks the text up in the window's translation context. Without a matching translation Qt returns
// the text itself.
QString translated(const char* text) {
    return QCoreApplication::translate("MainDialog", text);
}

// Runs the real start-up in the current directory; once the window shows, calls whileShown and closes it.
// A guard ends a run that hangs (a dialog nobody answers, a close that is refused).
int startOnce(const std::function<void(MainDialog*)>& whileShown, bool* windowShown) {
    *windowShown = false;
    bool busy = false;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&]() {
        // whileShown may open a modal box, whose own event loop keeps this timer firing. The flags
        // make those ticks return at once, so the window is handled a single time.
        if (busy || *windowShown)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<MainDialog*>(w);
            if (!window || !window->isVisible())
                continue;
            busy = true;
            *windowShown = true;
            if (whileShown)
                whileShown(window);
            // Closing the window is what lets the start-up below come to its end.
            window->close();
            busy = false;
            return;
        }
    });
    QTimer guard;
    // The timer is not single-shot: if something is still open after the first round, it tries
    // again 20 seconds later.
    guard.setInterval(kGuardMs);
    QObject::connect(&guard, &QTimer::timeout, []() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Rejecting a dialog ends the nested event loop it was opened with; other windows are
            // simply closed.
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
        }
        // A code other than the 0 that the tests expect from a normal run.
        QCoreApplication::exit(-1);
    });
    watcher.start();
    guard.start();
    // Blocks until the program ends. Both timers are driven by the event loops inside this call
    // and are destroyed on return, so their references to local variables stay valid.
    return runOxlumen(*qApp);
}

// Answers the language chooser: picks the language by its name (none: keeps the current one) and presses
// the button (none: closes the window).
void answerChooser(ModalDriver& driver, const QString& language, const QString& button, QString* failure) {
    // Only queues the answer, so it has to be called before the start that opens the chooser. The
    // strings are copied into the action, but failure is a pointer and must outlive the run.
    driver.act([language, button, failure](QWidget* w) {
        auto* chooser = qobject_cast<OxlLanguageChooser*>(w);
        // Any other dialog is recorded and closed, so the run can go on and the test fails on the
        // message instead of waiting for the guard.
        if (!chooser) {
            *failure = QStringLiteral("not the chooser: ") + w->windowTitle();
            w->close();
            return;
        }
        if (!language.isEmpty()) {
            const int index = chooser->languageBox->findText(language);
            // An unknown language is noted, but the button is still pressed so that the dialog
            // ends.
            if (index < 0)
                *failure = QStringLiteral("no language ") + language;
            chooser->languageBox->setCurrentIndex(index);
        }
        if (button.isEmpty()) {
            chooser->close();
            return;
        }
        // Compares the full button text with its mnemonic mark, so callers pass "&Ok" and not
        // "Ok".
        for (QPushButton* b : chooser->findChildren<QPushButton*>())
            if (b->text() == button) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        *failure = QStringLiteral("no button ") + button;
        chooser->close();
    });
}

// The [app] group of oxl.ini as written, or a marker when there is none.
QString appGroup(const QString& dir) {
    QFile file(dir + QStringLiteral("/oxl.ini"));
    // Both markers begin with '<', which a real group never does, as it begins with "[app]". The
    // cancelled start relies on that to accept either a missing file or a missing group.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no oxl.ini>");
    const QString text = QString::fromUtf8(file.readAll());
    // QSettings puts an empty line between groups, so each piece is one group with its header
    // first. Trimming removes the line end after the last group.
    for (const QString& block : text.split(QStringLiteral("\n\n")))
        if (block.startsWith(QStringLiteral("[app]")))
            return block.trimmed();
    return QStringLiteral("<no [app]>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    // True only if every byte was accepted. The file is closed and flushed when the local object
    // goes out of scope.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList menuTitles(MainDialog* window) {
    // The titles keep their '&', so the expected lists check the mnemonics as well.
    QStringList titles;
    for (QAction* action : window->menuBar()->actions())
        titles << action->text();
    return titles;
}
} // namespace

// The real start-up, run in a fresh working directory: language question, stored choice, translator, window.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(oxlumen);
        startDir = QDir::currentPath();
    }
    // Runs after every data row, failed ones included. The test's temporary directory has been
    // removed by then, so the process must not stay in it.
    void cleanup() { QVERIFY(QDir::setCurrent(startDir)); }

    void firstStartAccepted_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("listMenu");
        QTest::addColumn<QString>("opaque");
        QTest::addColumn<QStringList>("menus");
        // The stored value is the resource path of the catalogue, not the language's name.
        QTest::newRow("English") << "English"
                                 << ":/translations/oxl_en.qm"
                                 << "&VST List"
                                 << "Opaque Chunk method: please import informations from the VST file (.dll)"
                                 << QStringList({"&VST", "&VST List", "&Random methods", "&About"});
        QTest::newRow("French") << QString::fromUtf8("Français") << ":/translations/oxl_fr.qm"
                                << "&Liste de VST"
                                << QString::fromUtf8(
                                       "Méthode Opaque Chunk : veuillez importer les informations "
                                       "depuis le fichier VST (.dll)")
                                << QStringList({"&VST", "&Liste de VST",
                                                QString::fromUtf8("Méthodes &aléatoires"),
                                                QString::fromUtf8("&À propos")});
    }
    void firstStartAccepted() {
        QFETCH(QString, language);
        QFETCH(QString, stored);
        QFETCH(QString, listMenu);
        QFETCH(QString, opaque);
        QFETCH(QStringList, menus);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
        ModalDriver driver;
        QString failure;
        answerChooser(driver, language, "&Ok", &failure);
        QString seenListMenu, seenOpaque;
        QStringList seenMenus;
        bool shown = false;
        // Reads the texts while the window is visible; the same lookup after the run gives the
        // source text again.
        const int result = startOnce(
            [&](MainDialog* window) {
                seenListMenu = translated("&VST List");
                seenOpaque = translated(kOpaque);
                seenMenus = menuTitles(window);
            },
            &shown);

        QCOMPARE(result, 0);
        QVERIFY(shown);
        QCOMPARE(failure, QString());
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        // Nothing left in the queue means that the answer was used, and a single entry in seen()
        // that no other dialog appeared.
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(driver.seen().first().title, QString("Language Chooser"));
        QCOMPARE(appGroup(dir.path()), QString("[app]\nlang=") + stored);
        QCOMPARE(seenListMenu, listMenu);
        QCOMPARE(seenOpaque, opaque);
        // The translator left with the window.
        QCOMPARE(translated("&VST List"), QString("&VST List"));
        QCOMPARE(seenMenus, menus);
    }

    void cancelledFirstStartAsksAgain_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "&Cancel";
        QTest::newRow("window closed") << QString();
    }
    void cancelledFirstStartAsksAgain() {
        QFETCH(QString, how);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));

        ModalDriver driver;
        QString failure;
        // Even with French selected, a cancelled question stores nothing and the program speaks English.
        answerChooser(driver, QString::fromUtf8("Français"), how, &failure);
        QString seenListMenu, seenOpaque;
        bool shown = false;
        QCOMPARE(startOnce(
                     [&](MainDialog*) {
                         seenListMenu = translated("&VST List");
                         seenOpaque = translated(kOpaque);
                     },
                     &shown),
                 0);
        QVERIFY(shown);
        QCOMPARE(failure, QString());
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(seenListMenu, QString("&VST List"));
        QCOMPARE(seenOpaque,
                 QString("Opaque Chunk method: please import informations from the VST file (.dll)"));
        // Asks QSettings itself as well as the raw text, so neither the key nor an [app] group may
        // have been left behind.
        QVERIFY(!QSettings("oxl.ini", QSettings::IniFormat).contains("app/lang"));
        QVERIFY(appGroup(dir.path()).startsWith('<'));

        // The next start asks again; this time the answer is kept.
        answerChooser(driver, QString(), "&Ok", &failure);
        // Without a callback the window is closed as soon as it shows.
        QCOMPARE(startOnce(nullptr, &shown), 0);
        QVERIFY(shown);
        QCOMPARE(failure, QString());
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        // The driver keeps its record over both starts, so two entries mean one question per
        // start.
        QCOMPARE(driver.seen().size(), 2);
        QCOMPARE(driver.seen().last().title, QString("Language Chooser"));
        // No language was picked this time: pressing Ok stores the one preselected, which is
        // English.
        QCOMPARE(appGroup(dir.path()), QString("[app]\nlang=:/translations/oxl_en.qm"));
    }

    void storedLanguageIsUsedWithoutAsking() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(writeFile(dir.filePath("oxl.ini"), "[app]\nlang=:/translations/oxl_fr.qm\n"));

        // No answer is queued, because a stored language must not lead to a question.
        ModalDriver driver;
        QString seenListMenu;
        bool shown = false;
        QCOMPARE(startOnce([&](MainDialog*) { seenListMenu = translated("&VST List"); }, &shown), 0);
        QVERIFY(shown);
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        QVERIFY(driver.seen().isEmpty());
        QCOMPARE(seenListMenu, QString("&Liste de VST"));
        // A start that only reads the choice leaves it as it was.
        QCOMPARE(appGroup(dir.path()), QString("[app]\nlang=:/translations/oxl_fr.qm"));
    }

    void eachWorkingDirectoryHasItsOwnSettings() {
        QTemporaryDir first, second;
        QVERIFY(first.isValid() && second.isValid());
        // The French setting lies in a directory that is not the current one. The start must
        // ignore it, ask, and store its answer in the second directory.
        QVERIFY(writeFile(first.filePath("oxl.ini"), "[app]\nlang=:/translations/oxl_fr.qm\n"));
        QVERIFY(QDir::setCurrent(second.path()));

        ModalDriver driver;
        QString failure;
        answerChooser(driver, QString(), "&Ok", &failure);
        bool shown = false;
        QCOMPARE(startOnce(nullptr, &shown), 0);
        QVERIFY(shown);
        QCOMPARE(failure, QString());
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(appGroup(second.path()), QString("[app]\nlang=:/translations/oxl_en.qm"));
        // The first directory's file must come through the run unchanged.
        QCOMPARE(appGroup(first.path()), QString("[app]\nlang=:/translations/oxl_fr.qm"));
    }

    void missingStoredCatalogueFallsBackToSourceTexts() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
        // The folder "gone" is not created, so the stored path leads nowhere.
        const QString missing = dir.filePath("gone/oxl_de.qm");
        QVERIFY(writeFile(dir.filePath("oxl.ini"), "[app]\nlang=" + missing.toUtf8() + "\n"));

        ModalDriver driver;
        QString aboutText, credit, name, opaque;
        bool shown = false;
        QCOMPARE(startOnce(
                     [&](MainDialog* window) {
                         credit = translated("Translator");
                         opaque = translated(kOpaque);
                         name = MainDialogTestAccess(*window).translatorName();
                         // Queued right before ShowCopyright, which returns only after its box has
                         // been answered. Any other dialog is closed, leaving aboutText empty so
                         // that the last check fails.
                         driver.act([&](QWidget* w) {
                             if (auto* box = qobject_cast<QMessageBox*>(w)) {
                                 aboutText = box->text();
                                 box->accept();
                             } else {
                                 w->close();
                             }
                         });
                         window->ShowCopyright();
                     },
                     &shown),
                 0);
        QVERIFY(shown);
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        // The one dialog is the about box: a stored path counts as an answer even if its catalogue
        // is missing, so the chooser stays away.
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(driver.seen().first().kind, QString("QMessageBox"));
        QCOMPARE(credit, QString("Translator"));
        QCOMPARE(opaque, QString(kOpaque));
        // The unusable path is kept in the settings and not replaced by a default.
        QCOMPARE(appGroup(dir.path()), "[app]\nlang=" + missing);
        QCOMPARE(name, QString("Translator"));
        // With no catalogue, "Translator" stays as it is and ends up as the credit. On failure the
        // last 80 characters of the text are printed.
        QVERIFY2(aboutText.endsWith("<p>English translation: Translator"), qPrintable(aboutText.right(80)));
    }

private:
    // The directory the test was started in, stored once and restored by cleanup.
    QString startDir;
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
