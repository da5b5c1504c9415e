#include "MainDialogTestAccess.h"
#include "TestPaths.h"

#include "params/ParamManager.h"
#include "ui/TableRowFit.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

// The import sizes the parameter table's rows by measuring one row when all look alike; the heights must
// be those resizeRowsToContents gives, row by row, on the window's own table with its delegates.
class TestTableRowFit : public QObject {
    Q_OBJECT

    // Enough rows that some lie beyond the thousand that a column's resize to contents looks at.
    static constexpr int kRows = 2500;
    static constexpr int kOddRow = 2100;
    // Narrow enough that a name of several words wraps onto more lines.
    static constexpr int kNarrowNameColumn = 60;

    enum Odd { NoOdd, OddName, OddConstant, OddMinimum };

    static QVector<int> rowHeights(QTableView* table) {
        QVector<int> heights;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            heights << table->rowHeight(r);
        return heights;
    }

private slots:
    void sameHeightsAsMeasuringEveryRow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("odd");
        QTest::addColumn<QString>("oddName");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("alike");
        QTest::addColumn<bool>("oddTaller");
        // Alike: one height for all, measured once.
        QTest::newRow("numbered names") << "p%1" << int(NoOdd) << QString() << false << true << false;
        QTest::newRow("numbered names, narrow column")
            << "p%1" << int(NoOdd) << QString() << true << true << false;
        QTest::newRow("one long word in a narrow column")
            << "p%1" << int(OddName) << "Averylongparameternamewithoutanybreak" << true << true << false;
        QTest::newRow("the same name of several words")
            << "unknown name" << int(NoOdd) << QString() << true << true << false;
        // Unlike: measured row by row, and one row stands out.
        QTest::newRow("words that wrap")
            << "p%1" << int(OddName) << "Cutoff of the second filter" << true << false << true;
        QTest::newRow("two lines") << "p%1" << int(OddName) << "two\nlines" << false << false << true;
        QTest::newRow("a letter beyond ASCII")
            << "p%1" << int(OddName) << QString::fromUtf8("\xc3\xa9t\xc3\xa9") << false << false << false;
        QTest::newRow("an empty name") << "p%1" << int(OddName) << "" << false << false << false;
        QTest::newRow("one constant row")
            << "p%1" << int(OddConstant) << QString() << false << false << false;
        QTest::newRow("minus zero shows another text")
            << "p%1" << int(OddMinimum) << QString() << true << false << false;
    }

    void sameHeightsAsMeasuringEveryRow() {
        QFETCH(QString, name);
        QFETCH(int, odd);
        QFETCH(QString, oddName);
        QFETCH(bool, narrow);
        QFETCH(bool, alike);
        QFETCH(bool, oddTaller);

        MainDialog w;
        MainDialogTestAccess access(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ParamManager* model = access.params();
        QTableView* table = access.table();
        model->resize(kRows);
        {
            // Quietly, as the import fills the table: each row's signal would resize the columns.
            const QSignalBlocker quiet(model);
            for (int r = 0; r < kRows; ++r) {
                ParamSetting s = ParamManager::rebuildSetting(name.contains("%1") ? name.arg(r) : name);
                if (r == kOddRow && odd == OddName)
                    s.name = oddName;
                if (r == kOddRow && odd == OddConstant)
                    s.mode = Constant;
                if (r == kOddRow && odd == OddMinimum)
                    s.min = -0.0f;
                model->setParam(r + 1, s);
            }
        }
        // Tells the view that every row changed.
        model->resize(kRows);
        QCOMPARE(model->rowsLookAlike(), alike);
        table->resizeColumnsToContents();
        if (narrow)
            table->setColumnWidth(0, kNarrowNameColumn);

        TableRowFit::fitRows(table, model->rowsLookAlike());
        const QVector<int> fitted = rowHeights(table);
        table->resizeRowsToContents();
        const QVector<int> measured = rowHeights(table);
        QCOMPARE(fitted, measured);
        // The cases where measuring every row matters: the odd row is taller than the others.
        QCOMPARE(measured.at(kOddRow) > measured.at(0), oddTaller);
    }

    // The import itself, from a chunk plug-in's names, ends with the measured heights.
    void importGivesTheMeasuredHeights() {
        MainDialog w;
        MainDialogTestAccess access(w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.LoadParamFromVst(fixturePlugin(QStringLiteral("fx_chunk_1000")));
        QCoreApplication::processEvents();
        QCOMPARE(access.params()->rowCount(), 1000);
        QVERIFY(access.params()->rowsLookAlike());
        const QVector<int> fitted = rowHeights(access.table());
        access.table()->resizeRowsToContents();
        QCOMPARE(fitted, rowHeights(access.table()));
        QVERIFY(fitted.first() > 0);
    }
};

QTEST_MAIN(TestTableRowFit)
#include "tst_tablerowfit.moc"
