/*
 * Builds damaged preset and list files in memory and follows them through the reader and the main
 * window. programHead and bankHead produce the fields up to the first parameter count, and the
 * rows vary the counts or cut the bytes. One test calls PresetReader directly; the two others
 * write the file into a temporary directory, open it in a MainDialog and look at the list, the
 * parameter table, the generate button and the message boxes. ModalDriver answers the dialogs and
 * must be told its answer before the window opens one.
 */
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"
#include "TestPaths.h"

#include "../preset/PresetBytes.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "preset/PresetReader.h"
#include "ui/dialogs/OxlXml.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Lets the test data columns carry the status, which addColumn and QFETCH need for a type of our
// own.
Q_DECLARE_METATYPE(PresetReader::Status)

namespace {

// The write may only reach QFile's buffer, so the flush is what reveals a full disk before the
// test reads the file back.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// A value program's fields up to its parameter count, with the given count and byte size fields.
QByteArray programHead(std::uint32_t count, std::uint32_t byteSize = 48) {
    // Seven fields of 4 bytes: magic at 0, byte size at 4, kind at 8, format version at 12,
    // plug-in id at 16, its version at 20 and the count at 24. The head ends at 28, with no name
    // or values after it.
    PresetBytes b;
    b.text("CcnK").be32(byteSize).text("FxCk").be32(1).text("DmGd").be32(7).be32(count);
    return b.bytes;
}

// A value bank whose own program count is bankCount, followed by its first program's fields.
QByteArray bankHead(std::uint32_t bankCount, std::uint32_t programCount) {
    PresetBytes b;
    // The bank's own fields take 28 bytes and the reserved ones run to 156. The first program
    // starts there, so its parameter count lies at 156 + 24 = 180 and the whole is 184 bytes long.
    b.text("CcnK").be32(0xFFFFFFFFu).text("FxBk").be32(1).text("DmGd").be32(7).be32(bankCount).zeros(128);
    b.raw(programHead(programCount));
    return b.bytes;
}

} // namespace

// Preset and list files with negative, zero, huge and cut counts and fields: nothing crashes, nothing is
// sized from an unchecked count, and each file gets its message or is taken as it reads.
class TestDamagedFiles : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    // Finds the action by its place in the second menu, not by its text, so reordering the menu
    // entries breaks the callers.
    static QAction* listAction(MainDialog& w, int position) {
        return w.menuBar()->actions().at(1)->menu()->actions().at(position);
    }

private slots:
    void initTestCase() {
        // Resources linked in from a static library are not registered by themselves; this does it
        // before any window is made.
        Q_INIT_RESOURCE(oxlumen);
        // Files written under a relative name then land in the temporary directory, not where the
        // test was started.
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    void presetFields_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<PresetReader::Status>("status");
        QTest::addColumn<int>("numParams");
        using S = PresetReader::Status;
        // The reader passes on the count as a signed number without judging it, so 0xFFFFFFFF
        // arrives as -1 with status Ok. Whether a count is plausible is decided later, in the
        // window.
        QTest::newRow("count 0") << programHead(0) << S::Ok << 0;
        QTest::newRow("count -1") << programHead(0xFFFFFFFFu) << S::Ok << -1;
        QTest::newRow("count most negative") << programHead(0x80000000u) << S::Ok << int(0x80000000u);
        QTest::newRow("count largest") << programHead(0x7FFFFFFFu) << S::Ok << 0x7FFFFFFF;
        QTest::newRow("byte size -1, huge count")
            << programHead(2000000000, 0xFFFFFFFFu) << S::Ok << 2000000000;
        QTest::newRow("byte size 0") << programHead(3, 0) << S::Ok << 3;
        // The count occupies bytes 24 to 27, so 26 bytes leave half of it. A truncated file
        // reports 0 parameters, not the part that was read.
        QTest::newRow("cut in the count") << programHead(3).left(26) << S::Truncated << 0;
        QTest::newRow("cut after the magic") << programHead(3).left(12) << S::Truncated << 0;
        QTest::newRow("bank with huge program count") << bankHead(2000000000, 5) << S::Ok << 5;
        // 0xFFFFFFFB is -5 as a signed number. The bank's program count does not matter to the
        // result, which takes its parameter count from the first program.
        QTest::newRow("bank with negative program count") << bankHead(0xFFFFFFFBu, 5) << S::Ok << 5;
        QTest::newRow("bank, first program count -1") << bankHead(1, 0xFFFFFFFFu) << S::Ok << -1;
        QTest::newRow("bank cut in the reserved bytes") << bankHead(1, 5).left(100) << S::Truncated << 0;
        // The first count occupies bytes 180 to 183, so a cut at 182 falls in its middle.
        QTest::newRow("bank cut in the first count") << bankHead(1, 5).left(182) << S::Truncated << 0;
        // The magic is complete but no kind follows, which counts as a foreign kind; with three
        // bytes even the magic is missing, and the file is no preset at all.
        QTest::newRow("magic only") << QByteArray("CcnK") << S::ForeignKind << 0;
        QTest::newRow("three bytes") << QByteArray("Ccn") << S::NotPreset << 0;
        QTest::newRow("empty") << QByteArray() << S::NotPreset << 0;
    }
    void presetFields() {
        QFETCH(QByteArray, bytes);
        QFETCH(PresetReader::Status, status);
        QFETCH(int, numParams);
        const PresetReader::Result result = PresetReader::read(bytes);
        QCOMPARE(result.status, status);
        QCOMPARE(result.numParams, numParams);
        if (status == PresetReader::Status::Ok) {
            QCOMPARE(result.fxId, QString("DmGd"));
            QCOMPARE(result.fxVersion, 7);
        }
    }

    // Damaged presets opened in the window: an implausible count makes an invalid description that sizes
    // no table; a cut file gets its message and adds nothing.
    void damagedPresetsThroughTheWindow_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("valid");
        // An empty message means the preset is accepted: it is added to the list, but its count
        // yields no rows and leaves the generate button disabled.
        QTest::newRow("count 2000000000") << programHead(2000000000) << QString() << 0 << false;
        QTest::newRow("count largest") << programHead(0x7FFFFFFF) << QString() << 0 << false;
        QTest::newRow("count -1") << programHead(0xFFFFFFFFu) << QString() << 0 << false;
        QTest::newRow("count 0") << programHead(0) << QString() << 0 << false;
        QTest::newRow("count 3, byte size -1") << programHead(3, 0xFFFFFFFFu) << QString() << 3 << true;
        QTest::newRow("bank of 2000000000, first program 4")
            << bankHead(2000000000, 4) << QString() << 4 << true;
        QTest::newRow("cut in the count")
            << programHead(3).left(26) << "This is not a valid VST preset file" << 0 << false;
        QTest::newRow("bank cut in the reserved bytes")
            << bankHead(1, 4).left(100) << "This is not a valid VST preset file" << 0 << false;
    }
    void damagedPresetsThroughTheWindow() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(int, rows);
        QFETCH(bool, valid);
        const QString path = workDir.filePath("damaged.fxp");
        QVERIFY(writeFile(path, bytes));
        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        // A preset that can be read leads to a prompt for its name, a damaged one to an error box.
        // The answer is set beforehand because OpenPreset does not return while the dialog is
        // open.
        if (message.isEmpty())
            driver.enterText("Damaged");
        else
            driver.pressButton(QMessageBox::Ok);
        w.OpenPreset(path);
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        // Exactly one dialog: neither a second message nor a silent refusal would pass.
        QCOMPARE(driver.seen().size(), 1);
        if (!message.isEmpty()) {
            QCOMPARE(driver.seen().first().title, QString("Loading Preset File"));
            QCOMPARE(driver.seen().first().text, message);
            QCOMPARE(driver.seen().first().icon, QMessageBox::Critical);
        }
        // An implausible count still adds the entry; a file that was cut adds none.
        QCOMPARE(access.list()->rowCount(), message.isEmpty() ? 1 : 0);
        QCOMPARE(access.params()->rowCount(), rows);
        QCOMPARE(access.generateButton()->isEnabled(), valid);
    }

    // Entries of a damaged list, opened in the window and double-clicked: the count shows in the label
    // but sizes the table only when plausible, and a chunk entry whose library cannot be used names its
    // rows "unknown" without a message.
    void damagedListEntries_data() {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QString>("labelCount");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("loaded");
        const QString plain = "name=\"D\" fx_id=\"DmGd\" chunk=\"0\" ";
        const QStringList three = {"unknown", "unknown", "unknown"};
        const QString chunk = "name=\"D\" fx_id=\"DmGd\" chunk=\"1\" nb_param=\"3\" ";
        // No nb_param here, unlike in the string above: the rows using it add their own, and an
        // attribute given twice would make the XML malformed.
        const QString chunkLoaded =
            "name=\"D\" fx_id=\"DmGd\" chunk=\"1\" fx_path=\"" + fixturePlugin("fx_chunk") + "\" ";
        QTest::newRow("count -1") << plain + "nb_param=\"-1\""
                                  << "-1" << QStringList() << false << false;
        QTest::newRow("count 2000000000") << plain + "nb_param=\"2000000000\""
                                          << "2000000000" << QStringList() << false << false;
        // 99999999999 exceeds the largest 32-bit int, 2147483647, and the label shows 0 for it
        // rather than a wrapped number.
        QTest::newRow("count beyond 32 bits") << plain + "nb_param=\"99999999999\""
                                              << "0" << QStringList() << false << false;
        // The highest count that still sizes the table is 100000; one more keeps its number in the
        // label but gets no rows.
        QTest::newRow("count one above the limit") << plain + "nb_param=\"100001\""
                                                   << "100001" << QStringList() << false << false;
        QTest::newRow("count 3, huge version") << plain + "nb_param=\"3\" fx_version=\"-2147483648\""
                                               << "3" << three << true << false;
        QTest::newRow("chunk, missing library")
            << chunk + "fx_path=\"" + workDir.filePath("gone/nothing.so") + "\""
            << "3" << three << true << false;
        QTest::newRow("chunk, empty path") << chunk + "fx_path=\"\""
                                           << "3" << three << true << false;
        QTest::newRow("chunk, no path") << chunk << "3" << three << true << false;
        QTest::newRow("chunk, path is a directory") << chunk + "fx_path=\"" + workDir.path() + "\""
                                                    << "3" << three << true << false;
        // The file exists and can be read but is XML, so it can't be loaded as a library.
        QTest::newRow("chunk, path is the list itself")
            << chunk + "fx_path=\"" + workDir.filePath("damaged.oxl") + "\""
            << "3" << three << true << false;
        QTest::newRow("chunk, refused record")
            << chunk + "fx_path=\"" + fixturePlugin("fx_null_dispatcher") + "\""
            << "3" << three << true << false;
        // Loading and validity are separate: the library is usable and stays loaded, while the
        // count alone keeps the table empty and the button disabled.
        QTest::newRow("chunk, real library, count -1") << chunkLoaded + "nb_param=\"-1\""
                                                       << "-1" << QStringList() << false << true;
        QTest::newRow("chunk, real library, count 2000000000")
            << chunkLoaded + "nb_param=\"2000000000\""
            << "2000000000" << QStringList() << false << true;
        // The fixture names four parameters, p0 to p3; rows 4 and 5 of the six claimed fall back
        // to "unknown".
        QTest::newRow("chunk, real library, count above its own")
            << chunkLoaded + "nb_param=\"6\""
            << "6" << QStringList({"p0", "p1", "p2", "p3", "unknown", "unknown"}) << true << true;
    }
    void damagedListEntries() {
        QFETCH(QString, attributes);
        QFETCH(QString, labelCount);
        QFETCH(QStringList, rows);
        QFETCH(bool, valid);
        QFETCH(bool, loaded);
        const QString path = workDir.filePath("damaged.oxl");
        // Each row overwrites the same file, and opening it for writing drops the former content.
        QVERIFY(writeFile(path, "<oxl_vst_list>\n <vst " + attributes.toUtf8() + "/>\n</oxl_vst_list>\n"));

        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        // The file dialog opens inside trigger, so the path has to be chosen before that.
        driver.chooseFile(path);
        listAction(w, 1)->trigger();
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(access.list()->rowCount(), 1);
        // Opening a list only adds its entries; the parameter table stays empty until one is
        // double-clicked.
        QCOMPARE(access.params()->rowCount(), 0);

        // Emitting the signal stands in for the mouse, so the test needs no visible window or item
        // position.
        emit access.listView()->doubleClicked(access.list()->index(0));
        // Still the one file dialog from before: a library that can't be used must not raise a
        // message.
        QCOMPARE(driver.seen().size(), 1);
        // The line breaks on both sides pin the whole number, so an expected 3 would not match a
        // label that shows 30.
        QVERIFY(access.label()->text().contains("\nnumber of parameters: " + labelCount + "\n"));
        QCOMPARE(MainDialogTestAccess(w).paramNames(), rows);
        QCOMPARE(access.generateButton()->isEnabled(), valid);
        QCOMPARE(access.host()->isLoaded(), loaded);
    }
};

// The windows are widgets and need a full QApplication, so the guiless main won't do here.
QTEST_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
