/*
 * Runs a FileTypeDialog modally and checks the integer that exec() gives back: the program count
 * for a bank, 0 for a program preset, -1 for the Cancel button. Each test hands run() an action,
 * which run() queues in a ModalDriver before exec() blocks; the action then finds the widgets by
 * their English text and clicks or types. The data-driven tests carry the action itself as a table
 * column. Some tests run one dialog object more than once, because the state it keeps between runs
 * is part of what they check.
 */
#include "ModalDriver.h"
#include "WindowLookups.h"

#include "ui/dialogs/FileTypeDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>

namespace {
// The text includes the mnemonic ampersand and is the English source text, which the dialog shows
// because no translator is installed in this program.
QPushButton* nextButton(QWidget* d) {
    return childWithText<QPushButton>(d, QStringLiteral("&Next"));
}
QPushButton* cancelButton(QWidget* d) {
    return childWithText<QPushButton>(d, QStringLiteral("&Cancel"));
}
QRadioButton* programChoice(QWidget* d) {
    return childWithText<QRadioButton>(d, QStringLiteral("program preset file (.fxp)"));
}
QRadioButton* bankChoice(QWidget* d) {
    return childWithText<QRadioButton>(d, QStringLiteral("bank preset file (.fxb)"));
}
QLabel* countLabel(QWidget* d) {
    return childWithText<QLabel>(d, QStringLiteral("Number of programs:"));
}
// Searched by type alone, so a second spin box in the dialog would make the result ambiguous.
QSpinBox* count(QWidget* d) {
    return d->findChild<QSpinBox*>();
}

// The old text is selected first so that the keys replace it; otherwise the digits would be
// inserted into the number already there. The keys arrive one by one, so the box judges every
// partial text, not just the final one.
void typeCount(QWidget* d, const QString& text) {
    QSpinBox* spin = count(d);
    spin->selectAll();
    QTest::keyClicks(spin, text);
}

using Action = std::function<void(QWidget*)>;
} // namespace

// QTest can only store and fetch a column of a type known to the meta-type system, and the macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Action)

class TestFileTypeDialog : public QObject {
    Q_OBJECT
private slots:
    void isBuiltComplete();
    void answers_data();
    void answers();
    void programChoiceDisablesTheCount();
    void keepsTheLastRunsState();
    void countBelowTheRangeIsCorrected_data();
    void countBelowTheRangeIsCorrected();

private:
    // Runs the dialog modally and acts on it while it runs, as a user would.
    int run(FileTypeDialog& dialog, const Action& action);
};

// A count typed below the range (the box cannot yet call it a count) is taken as the nearest valid one and
// shown so, never as the box's previous value.
void TestFileTypeDialog::countBelowTheRangeIsCorrected_data() {
    // Three ways to confirm that reach the dialog differently. click() does not move the focus, so
    // the spin box cannot count on losing the focus to correct its text.
    QTest::addColumn<Action>("confirm");
    QTest::newRow("Return") << Action([](QWidget* d) { QTest::keyClick(count(d), Qt::Key_Return); });
    QTest::newRow("Next") << Action([](QWidget* d) { nextButton(d)->click(); });
    QTest::newRow("Next by its shortcut")
        << Action([](QWidget* d) { QTest::keyClick(d, Qt::Key_N, Qt::AltModifier); });
}

void TestFileTypeDialog::countBelowTheRangeIsCorrected() {
    QFETCH(Action, confirm);
    FileTypeDialog dialog;
    // Leaves 1000 in the box. With the initial 10 still there, a fall back to the previous value
    // would look the same as the correction to 10.
    QCOMPARE(run(dialog,
                 [](QWidget* d) {
                     typeCount(d, QStringLiteral("1000"));
                     nextButton(d)->click();
                 }),
             1000);
    const int result = run(dialog, [&](QWidget* d) {
        typeCount(d, QStringLiteral("5"));
        confirm(d);
    });
    // 5 is below the minimum of 10, so 10 is returned; 1000 here would mean that the previous
    // value was used.
    QCOMPARE(result, 10);
    QCOMPARE(count(&dialog)->text(), QStringLiteral("10"));
    QCOMPARE(count(&dialog)->value(), 10);
}

// Reports a failed drive through return values, because the QTest check macros return without a
// value and cannot be used in a function giving an int. -1000 and -2000 lie outside every real
// answer (-1, 0, 10 to 1000), so the caller's QCOMPARE fails.
int TestFileTypeDialog::run(FileTypeDialog& dialog, const Action& action) {
    ModalDriver driver;
    // Has to be queued first: exec() returns only when the dialog has closed.
    driver.act(action);
    const int result = dialog.exec();
    if (!driver.problems().isEmpty())
        qWarning() << driver.problems();
    if (driver.pending() != 0 || !driver.problems().isEmpty())
        return -1000;
    // Exactly one dialog may have appeared, and it must be the one under test.
    if (driver.seen().size() != 1 || driver.seen().first().kind != QStringLiteral("FileTypeDialog"))
        return -2000;
    return result;
}

void TestFileTypeDialog::isBuiltComplete() {
    QWidget window;
    FileTypeDialog dialog(&window);
    QCOMPARE(dialog.parentWidget(), &window);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("File Type"));
    auto* group = dialog.findChild<QGroupBox*>();
    QVERIFY(group);
    QCOMPARE(group->title(), QStringLiteral("File Type"));
    const QList<QWidget*> inGroup = {programChoice(&dialog), bankChoice(&dialog), countLabel(&dialog),
                                     count(&dialog)};
    for (QWidget* child : inGroup) {
        // The lookup result is checked before it is dereferenced on the next line.
        QVERIFY(child);
        QCOMPARE(child->parentWidget(), group);
    }
    // The buttons are built in the group box; the dialog's layout takes them over.
    const QList<QWidget*> buttons = {nextButton(&dialog), cancelButton(&dialog)};
    for (QWidget* button : buttons) {
        QVERIFY(button);
        QCOMPARE(button->parentWidget(), &dialog);
    }
    QVERIFY(bankChoice(&dialog)->isChecked());
    QVERIFY(!programChoice(&dialog)->isChecked());
    QCOMPARE(count(&dialog)->minimum(), 10);
    QCOMPARE(count(&dialog)->maximum(), 1000);
    QCOMPARE(count(&dialog)->singleStep(), 10);
    QCOMPARE(count(&dialog)->value(), 10);
    // The count is usable from the start because the bank choice is the default.
    QVERIFY(count(&dialog)->isEnabled());
    QVERIFY(countLabel(&dialog)->isEnabled());
    QVERIFY(dialog.layout());
    QCOMPARE(dialog.layout()->sizeConstraint(), QLayout::SetFixedSize);
}

void TestFileTypeDialog::answers_data() {
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("expected");

    QTest::newRow("next at once") << Action([](QWidget* d) { nextButton(d)->click(); }) << 10;
    QTest::newRow("program") << Action([](QWidget* d) {
        programChoice(d)->click();
        nextButton(d)->click();
    }) << 0;
    QTest::newRow("cancel") << Action([](QWidget* d) { cancelButton(d)->click(); }) << -1;
    QTest::newRow("cancel after choosing program") << Action([](QWidget* d) {
        programChoice(d)->click();
        cancelButton(d)->click();
    }) << -1;
    // Escape and closing the window give 0, the same answer as the program choice; only the Cancel
    // button gives -1.
    QTest::newRow("escape") << Action([](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }) << 0;
    QTest::newRow("window closed") << Action([](QWidget* d) { d->close(); }) << 0;
    QTest::newRow("typed 570") << Action([](QWidget* d) {
        typeCount(d, QStringLiteral("570"));
        nextButton(d)->click();
    }) << 570;
    QTest::newRow("typed 1000") << Action([](QWidget* d) {
        typeCount(d, QStringLiteral("1000"));
        nextButton(d)->click();
    }) << 1000;
    // The step of 10 governs the arrow keys only: a typed 13 is accepted as it is.
    QTest::newRow("typed 13") << Action([](QWidget* d) {
        typeCount(d, QStringLiteral("13"));
        nextButton(d)->click();
    }) << 13;
    // The fourth digit would leave the range, so the spin box refuses it.
    QTest::newRow("typed 2000") << Action([](QWidget* d) {
        typeCount(d, QStringLiteral("2000"));
        nextButton(d)->click();
    }) << 200;
    // 10 goes to 20, then 30.
    QTest::newRow("two steps up") << Action([](QWidget* d) {
        QTest::keyClick(count(d), Qt::Key_Up);
        QTest::keyClick(count(d), Qt::Key_Up);
        nextButton(d)->click();
    }) << 30;
    QTest::newRow("no step below 10") << Action([](QWidget* d) {
        QTest::keyClick(count(d), Qt::Key_Down);
        nextButton(d)->click();
    }) << 10;
    QTest::newRow("bank chosen again") << Action([](QWidget* d) {
        programChoice(d)->click();
        bankChoice(d)->click();
        nextButton(d)->click();
    }) << 10;
}

void TestFileTypeDialog::answers() {
    QFETCH(Action, action);
    QFETCH(int, expected);
    // A new dialog for each row, so each starts from the bank choice and a count of 10.
    FileTypeDialog dialog;
    QCOMPARE(run(dialog, action), expected);
}

void TestFileTypeDialog::programChoiceDisablesTheCount() {
    FileTypeDialog dialog;
    // The states are noted inside the action and checked after the run. A failing check inside it
    // would leave the action before Next is clicked, with the dialog still open.
    bool disabledWithProgram = false;
    bool enabledWithBank = false;
    QCOMPARE(run(dialog,
                 [&](QWidget* d) {
                     programChoice(d)->click();
                     disabledWithProgram = !count(d)->isEnabled() && !countLabel(d)->isEnabled();
                     bankChoice(d)->click();
                     enabledWithBank = count(d)->isEnabled() && countLabel(d)->isEnabled();
                     programChoice(d)->click();
                     nextButton(d)->click();
                 }),
             0);
    QVERIFY(disabledWithProgram);
    QVERIFY(enabledWithBank);
}

void TestFileTypeDialog::keepsTheLastRunsState() {
    FileTypeDialog dialog;
    // Cancel discards the answer but not the typed text: the next run confirms at once and gets
    // 250.
    QCOMPARE(run(dialog,
                 [](QWidget* d) {
                     typeCount(d, QStringLiteral("250"));
                     cancelButton(d)->click();
                 }),
             -1);
    QCOMPARE(run(dialog, [](QWidget* d) { nextButton(d)->click(); }), 250);

    QCOMPARE(run(dialog,
                 [](QWidget* d) {
                     programChoice(d)->click();
                     nextButton(d)->click();
                 }),
             0);
    bool programShown = false;
    bool countDisabled = false;
    QCOMPARE(run(dialog,
                 [&](QWidget* d) {
                     programShown = programChoice(d)->isChecked() && !bankChoice(d)->isChecked();
                     countDisabled = !count(d)->isEnabled() && !countLabel(d)->isEnabled();
                     nextButton(d)->click();
                 }),
             0);
    QVERIFY(programShown);
    QVERIFY(countDisabled);
    // The count outlives runs in which it was disabled, so going back to a bank would offer 250
    // again.
    QCOMPARE(count(&dialog)->value(), 250);
}

// The Q_OBJECT class is declared in this source file, so its moc code has to be included after it.
QTEST_MAIN(TestFileTypeDialog)
#include "tst_filetypedialog.moc"
