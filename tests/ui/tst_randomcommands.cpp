/*
 * Triggers the actions of the random menu on a MainDialog and checks what they do to the parameter
 * table. A test first emits validHeader with a made-up plug-in header, which gives the table that
 * many rows, then queues an answer in ModalDriver and triggers an action. The answer must be
 * queued first, because the question box blocks inside trigger() until it is closed. Actions 0 to
 * 2 set one fixed method on all rows, while action 3 draws one for each row.
 */
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"

#include "params/ParamManager.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

// The four commands that give every parameter one random method, each behind a Yes/No question.
class TestRandomCommands : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    static QStringList column(ParamManager* model, int c) {
        QStringList cells;
        for (int r = 0; r < model->rowCount(); ++r)
            cells << model->index(r, c).data().toString();
        return cells;
    }

    static QStringList repeated(const QString& text) { return QStringList{text, text, text, text}; }

    // The header lives on the stack, so the slots have to be done with it when emit returns; the
    // row count checked right after a call shows that they run at once.
    static void describe(MainDialog& w, int count) {
        FxHeaderStruct d{"Pad", "WmPd", 1, count, false, QString()};
        emit w.validHeader(&d);
    }

private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(oxlumen);
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    void singleMethodCommands_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("uniform") << 0 << "uniform"
                                 << "min: 0"
                                 << "max: 1";
        QTest::newRow("normal") << 1 << "normal"
                                << "mid: 0.5"
                                << "dev: 0.1";
        // A constant has one value only, so its last column shows a single space, not an empty
        // text, and cannot be edited.
        QTest::newRow("constant") << 2 << "constant"
                                  << "val: 0.5"
                                  << " ";
    }

    void singleMethodCommands() {
        QFETCH(int, action);
        MainDialog w;
        MainDialogTestAccess access(w);
        describe(w, 4);
        ParamManager* model = access.params();
        QCOMPARE(model->rowCount(), 4);

        ModalDriver driver;
        driver.pressButton(QMessageBox::Yes);
        access.randomMenu()->actions().at(action)->trigger();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.seen().size(), 1);
        const ModalDriver::Seen& box = driver.seen().first();
        QCOMPARE(box.title, QString("Setting a random method"));
        QCOMPARE(box.text,
                 QString("If you change the random method of all parameters, your old settings will be "
                         "lost.\nDo you want to continue?"));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.defaultButton, QMessageBox::NoButton);

        QFETCH(QString, mode);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QCOMPARE(column(model, 0), repeated("unknown"));
        QCOMPARE(column(model, 1), repeated(mode));
        QCOMPARE(column(model, 2), repeated(first));
        QCOMPARE(column(model, 3), repeated(second));
        const bool lastEditable = model->flags(model->index(0, 3)) & Qt::ItemIsEditable;
        QCOMPARE(lastEditable, mode != "constant");
    }

    void answeringNoChangesNothing() {
        MainDialog w;
        MainDialogTestAccess access(w);
        describe(w, 3);
        ParamManager* model = access.params();
        // Gives one row a value of its own, so that a command that ran despite the No would show.
        QVERIFY(model->setData(model->index(1, 2), 0.25f, Qt::EditRole));
        const QStringList before = column(model, 2) + column(model, 1);
        const int width = access.table()->columnWidth(2);

        for (QAction* action : access.randomMenu()->actions()) {
            // A new driver for each action, so that seen() counts the boxes of this action alone.
            ModalDriver driver;
            driver.pressButton(QMessageBox::No);
            action->trigger();
            QVERIFY(driver.problems().isEmpty());
            QCOMPARE(driver.seen().size(), 1);
            QCOMPARE(column(model, 2) + column(model, 1), before);
            QCOMPARE(access.table()->columnWidth(2), width);
        }
    }

    void totalRandomDrawsEveryRow() {
        MainDialog w;
        MainDialogTestAccess access(w);
        // Enough rows that a draw per row is very unlikely to miss one of the three modes, which
        // the comparison of the whole set below relies on.
        describe(w, 300);
        ModalDriver driver;
        driver.pressButton(QMessageBox::Yes);
        access.randomMenu()->actions().at(3)->trigger();
        QVERIFY(driver.problems().isEmpty());
        ParamManager* model = access.params();
        QSet<QString> modes;
        QSet<QString> firstColumn;
        for (int r = 0; r < model->rowCount(); ++r) {
            modes << model->index(r, 1).data().toString();
            firstColumn << model->index(r, 2).data().toString();
            QCOMPARE(model->index(r, 0).data().toString(), QString("unknown"));
        }
        QCOMPARE(modes, QSet<QString>({"uniform", "normal", "constant"}));
        // A value drawn once per mode would give at most three different texts here; more than 100
        // needs draws row by row.
        QVERIFY(firstColumn.size() > 100);
    }
};

QTEST_MAIN(TestRandomCommands)
#include "tst_randomcommands.moc"
