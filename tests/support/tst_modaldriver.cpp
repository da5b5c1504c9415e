/*
 * Checks ModalDriver against real Qt dialogs. Each test queues its steps first and then calls a
 * static dialog function, which blocks in its own event loop until the driver has answered. The
 * return value shows that the answer arrived, and seen(), problems() and pending() show what was
 * recorded on the way.
 */
#include "ModalDriver.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

// The dialog driver itself: it reports what each modal widget showed and answers it as queued.
class TestModalDriver : public QObject {
    Q_OBJECT
private slots:
    void answersMessageBoxesInOrder() {
        ModalDriver driver;
        driver.pressButton(QMessageBox::No);
        driver.pressButton(QMessageBox::Ok);
        // Without the step queued above, this call would find no answer waiting. No default button
        // is set, so No can only come from the driver's press.
        const auto first = QMessageBox::question(nullptr, "Q title", "Q text",
                                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        const auto second = QMessageBox::critical(nullptr, "C title", "C text", QMessageBox::Ok);
        QCOMPARE(first, QMessageBox::No);
        QCOMPARE(second, QMessageBox::Ok);
        QCOMPARE(driver.seen().size(), 2);
        QCOMPARE(driver.seen()[0].title, QString("Q title"));
        QCOMPARE(driver.seen()[0].icon, QMessageBox::Question);
        QCOMPARE(driver.seen()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(driver.seen()[1].text, QString("C text"));
        QCOMPARE(driver.seen()[1].icon, QMessageBox::Critical);
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
    }

    void choosesAndCancelsFiles() {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.oxl");
        ModalDriver driver;
        driver.chooseFile(path);
        // This step stays queued while the save dialog is answered and is used by the open dialog
        // after it.
        driver.cancelFileDialog();
        const QString chosen =
            QFileDialog::getSaveFileName(nullptr, "Save it", dir.path(), "Oxlumen file (*.oxl)");
        const QString cancelled = QFileDialog::getOpenFileName(nullptr, "Open it", dir.path(), "Any (*)");
        QCOMPARE(chosen, path);
        // Qt returns an empty string for a cancelled file dialog.
        QVERIFY(cancelled.isEmpty());
        QCOMPARE(driver.seen()[0].title, QString("Save it"));
        QCOMPARE(driver.seen()[0].text, QString("Oxlumen file (*.oxl)"));
        QCOMPARE(driver.seen()[0].directory, QDir(dir.path()).absolutePath());
        QVERIFY(driver.problems().isEmpty());
    }

    void choosesAnExistingFileToReplace() {
        QTemporaryDir dir;
        const QString path = dir.filePath("existing.fxp");
        // The file has to exist before the save dialog opens, because this case is about picking a
        // name that is already taken.
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        ModalDriver driver;
        driver.chooseFile(path);
        QCOMPARE(QFileDialog::getSaveFileName(nullptr, "Save over", dir.path(), "Any (*)"), path);
        QVERIFY(driver.problems().isEmpty());
        // One entry means that no separate question about replacing the file reached the driver.
        QCOMPARE(driver.seen().size(), 1);
    }

    void typesIntoInputDialogs() {
        ModalDriver driver;
        driver.enterText("Typed");
        driver.cancelInput();
        bool ok = false;
        const QString typed =
            QInputDialog::getText(nullptr, "Name", "Label:", QLineEdit::Normal, "Proposed", &ok);
        QVERIFY(ok);
        QCOMPARE(typed, QString("Typed"));
        QCOMPARE(driver.seen()[0].inputText, QString("Proposed"));
        QCOMPARE(driver.seen()[0].text, QString("Label:"));
        // The flag is still true from the first call, so the false below must have been written by
        // this one.
        QInputDialog::getText(nullptr, "Name", "Label:", QLineEdit::Normal, "x", &ok);
        QVERIFY(!ok);
    }

    void reportsUnexpectedAndMismatchedWidgets() {
        ModalDriver driver;
        // The information box uses up this step although it is of the wrong kind. The warning box
        // after it therefore finds an empty queue and is reported as unexpected, not as a second
        // mismatch.
        driver.enterText("never typed");
        QMessageBox::information(nullptr, "Info", "Not an input dialog");
        QMessageBox::warning(nullptr, "Warn", "Nothing queued");
        QCOMPARE(driver.problems().size(), 2);
        QVERIFY(driver.problems()[0].startsWith("expected QInputDialog, got QMessageBox"));
        QVERIFY(driver.problems()[1].startsWith("unexpected QMessageBox"));
    }
};

QTEST_MAIN(TestModalDriver)
#include "tst_modaldriver.moc"
