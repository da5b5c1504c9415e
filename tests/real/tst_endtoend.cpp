/*
 * Drives the whole program through one session and then reads the bank it wrote. A zero timer set
 * before runOxlumen fires inside the program's event loop, finds the main window and works its
 * menus and table, while a ModalDriver answers the dialogs. What is seen on the way is gathered as
 * texts and compared after the program has ended. The last part checks the bank's bytes and the
 * paths saved in oxl.ini.
 */
#include "ModalDriver.h"
#include "TestPaths.h"
#include "WindowLookups.h"

#include "ui/MainDialog.h"
#include "ui/startup/Startup.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <cstring>

// The program as a user runs it: the real start-up, a real Debian plug-in imported from the menu, random
// methods set in the table and for all parameters, a bank generated, the window closed; then the file.
namespace {

const QString kPlugin = realPlugin(QStringLiteral("3BandEQ-vst.so"));
constexpr int kParams = 6;
constexpr int kPrograms = 20;
// A program is a 56-byte header and a 4-byte float per parameter, 56 + 4 * 6 = 80 bytes, so the
// bank comes to 156 + 20 * 80 = 1756.
constexpr int kProgramSize = 56 + 4 * kParams;

// Finds actions by position, so the order of menus and entries matters here, separators included.
QAction* menuAction(QMainWindow* w, int menu, int position) {
    return w->menuBar()->actions().at(menu)->menu()->actions().at(position);
}

float floatAt(const QByteArray& bytes, int offset) {
    const quint32 bits = qFromBigEndian<quint32>(bytes.constData() + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void importSetMethodsGenerateAndClose() {
        Q_INIT_RESOURCE(oxlumen);
        OXL_REQUIRE_REAL_PLUGIN(kPlugin);
        QTemporaryDir workDir;
        // oxl.ini is a relative path, so the folder has to change before the settings are written
        // and the program starts.
        QVERIFY(QDir::setCurrent(workDir.path()));
        {
            // The inner scope ends this QSettings, which writes the file out before the program
            // reads it.
            QSettings ini("oxl.ini", QSettings::IniFormat);
            ini.setValue("app/lang", ":/translations/oxl_en.qm");
        }
        const QString bank = workDir.filePath("eq.fxb");

        // A failed QCOMPARE inside the lambda would return from the lambda alone and leave the
        // window open, so results are collected here and compared after the loop.
        QStringList steps;
        QTimer::singleShot(0, [&] {
            QMainWindow* w = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<MainDialog*>(top))
                    w = window;
            if (!w) {
                steps << "no window";
                // Without this the event loop would go on with nobody to close it. The text added
                // above then fails the comparison.
                QApplication::quit();
                return;
            }
            // Answers are queued before the action that needs them, because trigger() does not
            // return while a modal dialog is open.
            ModalDriver driver;
            // Import the plug-in from the menu.
            driver.chooseFile(kPlugin);
            menuAction(w, 0, 0)->trigger();
            auto* table = w->findChild<QTableView*>();
            steps << QString::number(table->model()->rowCount());

            // Everything normal, then the first parameter constant at 0.5, typed into the table's editors.
            driver.pressButton(QMessageBox::Yes);
            menuAction(w, 2, 1)->trigger();
            // Making a cell current opens its editor, as a click does.
            table->setCurrentIndex(table->model()->index(0, 1));
            // Without an editor the typing is skipped, and the cell texts gathered below show the
            // failure instead of a null pointer crashing the run.
            if (auto* mode = qobject_cast<QComboBox*>(table->indexWidget(table->model()->index(0, 1)))) {
                mode->setCurrentIndex(2);
                QTest::keyClick(mode, Qt::Key_Return);
            }
            table->setCurrentIndex(table->model()->index(0, 2));
            if (auto* value =
                    qobject_cast<QDoubleSpinBox*>(table->indexWidget(table->model()->index(0, 2)))) {
                value->selectAll();
                QTest::keyClicks(value, "0.5");
                QTest::keyClick(value, Qt::Key_Return);
            }
            // The second row still has to say "normal": the edit of the first row must not spread.
            steps << table->model()->index(0, 2).data().toString()
                  << table->model()->index(1, 1).data().toString();

            // A bank of 20 programs.
            driver.act([](QWidget* d) {
                childWithText<QRadioButton>(d, "bank preset file (.fxb)")->click();
                d->findChild<QSpinBox*>()->setValue(kPrograms);
                childWithText<QPushButton>(d, "&Next")->click();
            });
            driver.chooseFile(bank);
            driver.pressButton(QMessageBox::Ok);
            menuAction(w, 0, 1)->trigger();
            // Read before closing, since the question asked on close would become the last dialog
            // seen.
            steps << driver.seen().last().text;

            // Close; the list holds the imported plug-in, so the window asks, and the answer is Discard.
            driver.pressButton(QMessageBox::Discard);
            w->close();
            // Adds nothing when all went well, which is why four texts are expected below.
            steps << driver.problems();
        });
        QCOMPARE(runOxlumen(*qApp), 0);

        QCOMPARE(steps, QStringList({QString::number(kParams), "val: 0.5", "normal",
                                     "The preset file:\n" + bank + "\nhas been created. Enjoy!"}));
        QFile file(bank);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes.size(), 156 + kPrograms * kProgramSize);
        QCOMPARE(bytes.mid(8, 4), QByteArray("FxBk"));
        QCOMPARE(bytes.mid(16, 4), QByteArray("D3EQ"));
        QSet<float> drawn;
        for (int p = 0; p < kPrograms; ++p) {
            const int program = 156 + p * kProgramSize;
            QCOMPARE(bytes.mid(program + 28, 28), ("OXL " + QByteArray::number(p)).leftJustified(28, '\0'));
            QCOMPARE(floatAt(bytes, program + 56), 0.5f);
            for (int i = 1; i < kParams; ++i) {
                const float v = floatAt(bytes, program + 56 + 4 * i);
                QVERIFY2(v >= 0.0f && v <= 1.0f, qPrintable(QString::number(v)));
                drawn << v;
            }
        }
        // The 20 programs hold 100 drawn values. One value shared by a program's five parameters
        // could give at most 20 different ones.
        QVERIFY(drawn.size() > kPrograms);

        QSettings ini("oxl.ini", QSettings::IniFormat);
        QCOMPARE(ini.value("path/patch").toString(), QDir(workDir.path()).absolutePath());
        QCOMPARE(ini.value("path/vst").toString(), realPluginDir());
        // Leaves the temporary folder before workDir removes it.
        QDir::setCurrent(QDir::tempPath());
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
