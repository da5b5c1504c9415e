/*
 * Checks a language dialog from outside, by its entries and layout, and through exec(), by its
 * results and signals. The running dialog blocks the test, so answers() hands ModalDriver a
 * function beforehand that clicks a button or closes the window. Buttons are found by their
 * visible text. The tests share nothing but the resources registered in initTestCase(), from which
 * the catalogues are read.
 */
#include "ModalDriver.h"
#include "ui/startup/OxlLanguageChooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QtTest>

namespace {
// Compares the full text including the ampersand of the shortcut, so "&Ok" matches and "Ok" does
// not. Gives null when no button matches.
QPushButton* buttonNamed(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}
} // namespace

// The first-start language question: what it lists and what its buttons answer.
class TestLanguageChooser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(oxlumen); }

    void listsTheBuiltInCataloguesByTheirOwnNames() {
        OxlLanguageChooser chooser;
        QCOMPARE(chooser.qmFiles, QStringList({":/translations/oxl_en.qm", ":/translations/oxl_fr.qm"}));
        QCOMPARE(chooser.languageBox->count(), 2);
        QCOMPARE(chooser.languageBox->itemText(0), QString("English"));
        QCOMPARE(chooser.languageBox->itemText(1), QString::fromUtf8("Français"));
        QCOMPARE(chooser.languageBox->currentIndex(), 0);
        // Position links an entry to its catalogue: index 1 is French in the box and oxl_fr.qm in
        // qmFiles, and no item data is stored with it.
        QVERIFY(chooser.languageBox->itemIcon(0).isNull());
        QVERIFY(!chooser.languageBox->itemData(1).isValid());
    }

    void showsItsTextsInALayoutOfFixedSize() {
        OxlLanguageChooser chooser;
        QCOMPARE(chooser.windowTitle(), QString("Language Chooser"));
        const QList<QLabel*> labels = chooser.findChildren<QLabel*>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), QString("Please choose your language:"));

        auto* box = chooser.findChild<QDialogButtonBox*>();
        QVERIFY(box);
        const QList<QAbstractButton*> buttons = box->buttons();
        QCOMPARE(buttons.size(), 2);
        for (QAbstractButton* button : buttons)
            QCOMPARE(box->buttonRole(button), QDialogButtonBox::ActionRole);
        QVERIFY(buttonNamed(&chooser, "&Ok"));
        QVERIFY(buttonNamed(&chooser, "&Cancel"));

        // Top to bottom: prompt, languages, buttons.
        QLayout* layout = chooser.layout();
        QVERIFY(layout);
        QCOMPARE(layout->count(), 3);
        QCOMPARE(layout->itemAt(0)->widget(), static_cast<QWidget*>(labels.first()));
        QCOMPARE(layout->itemAt(1)->widget(), static_cast<QWidget*>(chooser.languageBox));
        QCOMPARE(layout->itemAt(2)->widget(), static_cast<QWidget*>(box));
        QCOMPARE(layout->sizeConstraint(), QLayout::SetFixedSize);

        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog; the fixed
        // size is the one the layout asks for.
        QCOMPARE(chooser.minimumSize(), chooser.maximumSize());
        QCOMPARE(chooser.size(), chooser.sizeHint());
    }

    void answers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<int>("rejected");
        QTest::newRow("Ok") << "&Ok" << int(QDialog::Accepted) << 1 << 0;
        QTest::newRow("Cancel") << "&Cancel" << int(QDialog::Rejected) << 0 << 1;
        // An empty text tells answers() to close the window instead of clicking; that counts as a
        // rejection, as Cancel does.
        QTest::newRow("window closed") << QString() << int(QDialog::Rejected) << 0 << 1;
    }
    void answers() {
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(int, accepted);
        QFETCH(int, rejected);

        OxlLanguageChooser chooser;
        QSignalSpy acceptedSpy(&chooser, &QDialog::accepted);
        QSignalSpy rejectedSpy(&chooser, &QDialog::rejected);
        ModalDriver driver;
        QString missing;
        // Queued before exec(), which returns only when the dialog is done. The captured locals
        // outlive that call.
        driver.act([&](QWidget* w) {
            if (how.isEmpty()) {
                w->close();
                return;
            }
            QPushButton* button = buttonNamed(w, how);
            if (!button) {
                // A missing button is only noted here and the dialog closed, because otherwise
                // exec() would go on waiting; the comparison after it reports the name.
                missing = how;
                w->close();
                return;
            }
            QTest::mouseClick(button, Qt::LeftButton);
        });
        QCOMPARE(chooser.exec(), result);
        QCOMPARE(missing, QString());
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(driver.seen().first().kind, QString("OxlLanguageChooser"));
        QCOMPARE(driver.seen().first().title, QString("Language Chooser"));
        QCOMPARE(acceptedSpy.count(), accepted);
        QCOMPARE(rejectedSpy.count(), rejected);
    }
};

QTEST_MAIN(TestLanguageChooser)
#include "tst_languagechooser.moc"
