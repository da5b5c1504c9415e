/*
 * Opens the About boxes of the real main window and compares them with texts written out here.
 * showAbout() queues a handler, runs the window's command, and returns what the handler read while
 * the box was open. The language test installs a catalogue before building the window and then
 * checks title, full text, buttons, icon, modality and parent. The other tests reach the boxes
 * through the menu and open the same box twice.
 */
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextDocument>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {
// The About box as the reader sees it, written out here so that a change of any word shows.
const char* const kBodyBeforeWebsite = "</h2><p>Copyright (C) the Oxlumen contributors<p>";
// The text without a catalogue is the same as the English one, so the rows without a usable
// catalogue expect this constant too.
const char* const kWebsiteEnglish = "Please visit official website for more informations:";
const char* const kWebsiteFrench = "Consultez le site web officiel pour plus d'informations :";
// Joined in the test between the website sentence and the thanks, so the paragraph tags must stay
// exactly where the box has them.
const char* const kBodyAfterWebsite =
    "<p><a href=\"https://oxlumen.example.org/\">https://oxlumen.example.org/</a>"
    "<p>This program is free software: you can redistribute it and/or modify it under the terms of the GNU "
    "General Public License as published by the Free Software Foundation, either version 3 of the License, "
    "or "
    "(at your option) any later version."
    "<p>This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without "
    "even "
    "the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See the GNU General Public "
    "License for more details."
    "<p>You should have received a copy of the GNU General Public License along with this program. If not, "
    "see "
    "<a href=\"https://www.gnu.org/licenses/\">https://www.gnu.org/licenses/</a>."
    "<p>VST is a registered trademark of Steinberg Soft- und Hardware, GmbH.";
const char* const kThanksEnglish =
    "<p>Thanks to our testers, translators and packagers, and to you for using this tool!";
// Holds accented letters, which the French row decodes with QString::fromUtf8.
const char* const kThanksFrench =
    "<p>Merci à nos testeurs, traducteurs et empaqueteurs, et à vous d'utiliser cet outil !";

// Derived from the pointer size of this test binary: 8 bytes give "64 bits", and other sizes give
// "32 bits".
QString architecture() {
    return sizeof(void*) == 8 ? QStringLiteral("64 bits") : QStringLiteral("32 bits");
}

// Values copied out while the box is open, since the box itself is gone by the time the test
// compares them. The defaults stand when the handler met some other widget, and a null icon or
// zero buttons then fails the test.
struct AboutSeen {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    int buttonCount = 0;
    QMessageBox::StandardButtons buttons;
    QSize iconSize;
    bool iconNull = true;
    bool modal = false;
    bool windowBlocked = false;
    QWidget* parent = nullptr;
};

// Opens the About box through the window's command and reads it before pressing its OK button.
AboutSeen showAbout(MainDialog& window, ModalDriver& driver) {
    // The handler captures this local by reference. That works because ShowCopyright() blocks
    // until the box is closed, so the handler runs before this function returns.
    AboutSeen seen;
    driver.act([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Closing a foreign widget ends its event loop, so the command returns and the test fails
        // on its comparisons instead of hanging.
        if (!box) {
            w->close();
            return;
        }
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.format = box->textFormat();
        seen.buttonCount = box->buttons().size();
        seen.buttons = box->standardButtons();
        seen.iconSize = box->iconPixmap().size();
        seen.iconNull = box->iconPixmap().isNull();
        seen.modal = QApplication::activeModalWidget() == box;
        seen.windowBlocked = QApplication::activeModalWidget() != &window;
        seen.parent = box->parentWidget();
        // The box is closed by whichever way exists. A missing OK button must not keep the command
        // blocked, and the button comparisons report it afterwards.
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok)
            ok->click();
        else
            box->reject();
    });
    window.ShowCopyright();
    return seen;
}
} // namespace

// The About box of the real window, in each language it can be shown in.
class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(oxlumen); }

    void showsVersionNoticesAndCredit_data() {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("thanks");
        QTest::addColumn<QString>("creditPrefix");
        QTest::addColumn<QString>("credit");
        QTest::newRow("no catalogue") << QString() << "About the Oxlumen " << kWebsiteEnglish
                                      << kThanksEnglish << "<p>English translation: "
                                      << "Translator";
        // A path that cannot be loaded must give the same box as no catalogue at all, including
        // the plain "Translator" credit.
        QTest::newRow("catalogue missing")
            << "/nonexistent/oxl_de.qm"
            << "About the Oxlumen " << kWebsiteEnglish << kThanksEnglish << "<p>English translation: "
            << "Translator";
        QTest::newRow("English") << ":/translations/oxl_en.qm"
                                 << "About the Oxlumen " << kWebsiteEnglish << kThanksEnglish
                                 << "<p>English translation: "
                                 << "the Oxlumen contributors";
        // Title, website sentence, thanks and credit prefix change with the language, while the
        // notices between them stay in English.
        QTest::newRow("French") << ":/translations/oxl_fr.qm"
                                << "A propos de Oxlumen " << kWebsiteFrench
                                << QString::fromUtf8(kThanksFrench)
                                << QString::fromUtf8("<p>Traduction en Français : ")
                                << "the Oxlumen contributors";
    }
    void showsVersionNoticesAndCredit() {
        QFETCH(QString, catalogue);
        QFETCH(QString, title);
        QFETCH(QString, website);
        QFETCH(QString, thanks);
        QFETCH(QString, creditPrefix);
        QFETCH(QString, credit);

        // Declared before the window so that it outlives it. Its destructor takes it out of the
        // application again, so one row's language does not carry over into the next.
        std::unique_ptr<QTranslator> translator;
        if (!catalogue.isEmpty()) {
            translator = std::make_unique<QTranslator>();
            // Start-up installs the translator whatever the load gave; an empty one is simply not used.
            const bool loaded = translator->load(catalogue);
            // A leading colon marks a catalogue compiled into the resources, which must load. The
            // row with an ordinary path must fail to load.
            QCOMPARE(loaded, catalogue.startsWith(':'));
            QCOMPARE(QCoreApplication::installTranslator(translator.get()), loaded);
        }
        // Built after the translator is installed, so that texts fetched during construction are
        // already translated.
        MainDialog window(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString name = MainDialogTestAccess(window).translatorName();

        ModalDriver driver;
        const AboutSeen seen = showAbout(window, driver);
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(driver.seen().size(), 1);

        QCOMPARE(seen.title, title);
        const QString heading = QStringLiteral("<h2>Oxlumen 0.2.6 - ") + architecture();
        // Checked ahead of the full comparison because a wrong version or architecture then shows
        // up as a short message with the first 60 characters.
        QVERIFY2(seen.text.startsWith(heading + QStringLiteral("</h2>")), qPrintable(seen.text.left(60)));
        QCOMPARE(seen.text,
                 heading + kBodyBeforeWebsite + website + kBodyAfterWebsite + thanks + creditPrefix + name);
        // With automatic text format Qt uses this same test to choose between markup and plain
        // text, so a false result would show the tags to the reader.
        QVERIFY(Qt::mightBeRichText(seen.text));
        QCOMPARE(seen.buttonCount, 1);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!seen.iconNull);
        QCOMPARE(seen.iconSize, QImage(":/images/oxl.png").size());
        QVERIFY(seen.modal);
        QVERIFY(seen.windowBlocked);
        QCOMPARE(seen.parent, static_cast<QWidget*>(&window));
        // The full text above was compared using the window's own name, so the name itself still
        // has to be checked against the row.
        QCOMPARE(name, credit);
    }

    // The two actions of the About menu, triggered as the user chooses them: each opens its own box.
    void aboutMenuActions_data() {
        // Matched against QAction::text(), so the ampersand of the shortcut belongs to the value.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("textStart");
        QTest::newRow("About Oxlumen") << "&About Oxlumen"
                                       << "About the Oxlumen "
                                       << "<h2>Oxlumen 0.2.6 - ";
        QTest::newRow("About Qt") << "About &Qt"
                                  << "About Qt"
                                  << "<h3>About Qt</h3>";
    }

    void aboutMenuActions() {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, textStart);
        MainDialog window(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QAction* chosen = nullptr;
        // Searches one level below the menu bar and relies on its entries having menus. If two
        // items had the same text, the later one would be taken.
        for (QAction* menu : window.menuBar()->actions())
            for (QAction* item : menu->menu()->actions())
                if (item->text() == action)
                    chosen = item;
        QVERIFY2(chosen, qPrintable(action));
        ModalDriver driver;
        driver.pressButton(QMessageBox::Ok);
        chosen->trigger();
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(driver.seen().first().kind, QString("QMessageBox"));
        QCOMPARE(driver.seen().first().title, title);
        // Only the beginning is compared, because what follows the heading in the About Qt box is
        // Qt's own text.
        QVERIFY2(driver.seen().first().text.startsWith(textStart),
                 qPrintable(driver.seen().first().text.left(60)));
    }

    void eachShowingIsANewBox() {
        MainDialog window(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // One driver serves both showings. It remembers the widgets it has handled, so two entries
        // in seen() mean two different boxes.
        ModalDriver driver;
        const AboutSeen first = showAbout(window, driver);
        const AboutSeen second = showAbout(window, driver);
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.seen().size(), 2);
        QCOMPARE(second.text, first.text);
        // A box left behind as a child of the window would pile up with each showing.
        QVERIFY(window.findChildren<QMessageBox*>().isEmpty());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
