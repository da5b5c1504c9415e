/*
 * Tests how the main window learns a plug-in from a value preset. Preset bytes are built in
 * memory, written under a temporary folder and handed over through OpenPreset, the import action
 * or a drop event. ModalDriver needs its answers before that call, because the dialogs run modally
 * inside it. The tests then compare the dialogs it recorded with the current header, the list, the
 * generate button and the remembered folder, reached through MainDialogTestAccess. Windows and
 * drivers are made anew in each test, while the temporary folder is shared by the whole run.
 */
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"
#include "WindowLookups.h"
#include "tests/preset/PresetBytes.h"

#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "ui/dialogs/OxlXml.h"

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// What the user does with the name dialog.
enum class NameAnswer { Type, Cancel, Empty };

// The count goes into the header alone: two floats follow whatever it says, so a row claiming 200
// parameters still has two values behind it. The truncation rows rely on the ID being at offset
// 16, the version at 20 and the count at 24.
QByteArray programPreset(const QByteArray& id, std::uint32_t version, std::uint32_t count) {
    PresetBytes b;
    // The size field counts the bytes after itself: five four-byte fields and a 28-byte name make
    // 48, and two floats add 8.
    b.text("CcnK").be32(48 + 4 * 2).text("FxCk").be32(1).raw(id).be32(version).be32(count).name("OXL 1");
    return b.f32(0.5f).f32(0.25f).bytes;
}

// A bank whose own header disagrees with its first program, so that a reader taking the wrong one shows.
QByteArray bankPreset(const QByteArray& id, std::uint32_t version, std::uint32_t count) {
    PresetBytes b;
    // The bank header takes 156 bytes, 148 of them after the size field, so the embedded program
    // starts at 156 and its ID at 172. The 56 + 8 is that whole program with its own magic and
    // size.
    b.text("CcnK").be32(148 + 56 + 8).text("FxBk").be32(1).text("Bank").be32(99).be32(1).zeros(128);
    return b.raw(programPreset(id, version, count)).bytes;
}

} // namespace

// Lets NameAnswer be a test data column. The macro specialises a Qt template, so it has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(NameAnswer)

// Learning a plug-in from a value preset, through the window, its dialogs, the import command and drops.
class TestOpenPreset : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    // Returns the full path, or a null string when a step fails, which callers check with isEmpty.
    // An older file is truncated, so data rows can reuse one name.
    QString writeFile(const QString& relative, const QByteArray& bytes) {
        const QString path = QDir(workDir.path()).filePath(relative);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return QString();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // A failed check returns from this helper alone, so the caller still runs its remaining
    // checks. The size comparison has to stay before first(), which needs a non-empty list.
    static void verifyCritical(const ModalDriver& driver, const QString& title, const QString& text) {
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.seen().size(), 1);
        const ModalDriver::Seen& box = driver.seen().first();
        QCOMPARE(box.kind, QString("QMessageBox"));
        QCOMPARE(box.title, title);
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // Asked for no default button, Qt makes the one accepting button the default.
        QCOMPARE(box.defaultButton, QMessageBox::Ok);
    }

private slots:
    void initTestCase() {
        // Qt needs this explicit call when resources are linked in from a static library.
        Q_INIT_RESOURCE(oxlumen);
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    // The valid column is the expected state of the generate button. It follows the ID and the
    // count, not the name: the cancelled and empty-name rows end as "Invalid name" and are still
    // valid.
    void reads_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<NameAnswer>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fxId");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("valid");
        QTest::newRow("program") << programPreset("ABCD", 1000, 200) << NameAnswer::Type << "Typed Synth"
                                 << "ABCD" << 1000 << 200 << true;
        QTest::newRow("bank: its first program's fields")
            << bankPreset("WxYz", 0x180, 5) << NameAnswer::Type << "Typed Synth"
            << "WxYz" << 384 << 5 << true;
        // All 32 bits set, read as a signed int, give -1.
        QTest::newRow("version -1") << programPreset("ABCD", 0xFFFFFFFF, 3) << NameAnswer::Type
                                    << "Typed Synth"
                                    << "ABCD" << -1 << 3 << true;
        // The explicit length of 4 keeps the byte after the embedded zero, which conversion from a
        // plain C string would drop.
        QTest::newRow("ID cut at its zero byte")
            << programPreset(QByteArray("AB\0C", 4), 1, 2) << NameAnswer::Type << "Typed Synth"
            << "AB" << 1 << 2 << true;
        QTest::newRow("ID starting with zero")
            << bankPreset(QByteArray("\0BCD", 4), 1, 2) << NameAnswer::Type << "Typed Synth"
            << "" << 1 << 2 << false;
        QTest::newRow("no parameters") << programPreset("ABCD", 1, 0) << NameAnswer::Type << "Typed Synth"
                                       << "ABCD" << 1 << 0 << false;
        QTest::newRow("name dialog cancelled")
            << programPreset("ABCD", 1, 2) << NameAnswer::Cancel << "Invalid name"
            << "ABCD" << 1 << 2 << true;
        QTest::newRow("name accepted empty")
            << programPreset("ABCD", 1, 2) << NameAnswer::Empty << "Invalid name"
            << "ABCD" << 1 << 2 << true;
    }

    void reads() {
        QFETCH(QByteArray, bytes);
        QFETCH(NameAnswer, answer);
        QFETCH(QString, name);
        QFETCH(QString, fxId);
        QFETCH(int, version);
        QFETCH(int, count);
        QFETCH(bool, valid);
        const QString path = writeFile("read/preset.fxp", bytes);
        QVERIFY(!path.isEmpty());
        MainDialog w;
        MainDialogTestAccess access(w);
        access.dirPatch() = workDir.path();
        ModalDriver driver;
        if (answer == NameAnswer::Type)
            driver.enterText("Typed Synth");
        else if (answer == NameAnswer::Cancel)
            driver.cancelInput();
        else
            driver.enterText(QString());
        w.OpenPreset(path);

        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.seen().size(), 1);
        const ModalDriver::Seen& dialog = driver.seen().first();
        QCOMPARE(dialog.kind, QString("QInputDialog"));
        QCOMPARE(dialog.title, QString("Name of the VST"));
        QCOMPARE(dialog.text, QString("Please enter the name of your VST:"));
        // This is the text the dialog starts with, the same in every row, so the empty-name row
        // has to clear it and not just accept the dialog.
        QCOMPARE(dialog.inputText, QString("My VST"));

        const FxHeaderStruct& d = access.header()->current;
        QCOMPARE(d.name, name);
        QCOMPARE(d.fxId, fxId);
        QCOMPARE(d.fxVersion, version);
        QCOMPARE(d.numParams, count);
        QVERIFY(!d.isChunk);
        QVERIFY(d.fxPath.isEmpty());
        // The entry joins the list even when its ID or count is unusable; the disabled button is
        // what marks it.
        QCOMPARE(access.list()->rowCount(), 1);
        QCOMPARE(access.list()->index(0).data().toString(), name);
        QCOMPARE(access.generateButton()->isEnabled(), valid);
        QVERIFY(access.label()->text().startsWith("VST name: " + name + "\nVST ID: " + fxId + "\n"));
        QCOMPARE(access.dirPatch(), QDir(workDir.path()).filePath("read"));
    }

    // The title tells how far reading got: a file failing on its first four bytes is reported
    // under "Opening", one that starts with CcnK but fails later under "Loading".
    void refusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString opening = "Opening Preset File";
        const QString loading = "Loading Preset File";
        const QString notValid = "This is not a valid VST preset file";
        const QString chunk = "Opaque Chunk method : please import informations from the VST file (.dll)";
        const QByteArray program = programPreset("ABCD", 1, 2);
        PresetBytes chunkProgram;
        // 48 bytes of fields and name plus the four-byte data length make 52, and the data itself
        // adds 4.
        chunkProgram.text("CcnK").be32(52 + 4).text("FPCh").be32(1).text("ChNk").be32(1).be32(4).name(
            "Oxlumen 1");
        chunkProgram.be32(4).text("data");
        QByteArray chunkBank = bankPreset("ABCD", 1, 2);
        // Bytes 8 to 11 are the format magic. The rest stays a value bank, so the refusal has to
        // come from the magic.
        chunkBank.replace(8, 4, "FBCh");

        QTest::newRow("chunk program") << chunkProgram.bytes << loading << chunk;
        QTest::newRow("chunk bank") << chunkBank << loading << chunk;
        QTest::newRow("empty file") << QByteArray() << opening << notValid;
        QTest::newRow("three bytes") << QByteArray("Ccn") << opening << notValid;
        QTest::newRow("foreign file") << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) << opening << notValid;
        QTest::newRow("other format magic")
            << QByteArray(program).replace(8, 4, "FxCq") << loading << notValid;
        // Ten bytes leave two of the four magic bytes, and 26 in the next row leave two of the
        // count's four.
        QTest::newRow("incomplete format magic") << program.left(10) << loading << notValid;
        QTest::newRow("program ending in its count") << program.left(26) << loading << notValid;
        // Byte 100 lies within the 128 zero bytes, and 174 in the next row is two bytes into the
        // program's ID.
        QTest::newRow("bank ending in its skipped header")
            << bankPreset("ABCD", 1, 2).left(100) << loading << notValid;
        QTest::newRow("bank ending in its first program's ID")
            << bankPreset("ABCD", 1, 2).left(174) << loading << notValid;
    }

    void refusals() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const QString path = writeFile("refused/preset.fxp", bytes);
        QVERIFY(!path.isEmpty());
        MainDialog w;
        MainDialogTestAccess access(w);
        access.dirPatch() = workDir.path();
        ModalDriver driver;
        driver.pressButton(QMessageBox::Ok);
        w.OpenPreset(path);
        verifyCritical(driver, title, text);
        QCOMPARE(access.list()->rowCount(), 0);
        QVERIFY(access.header()->current.fxId.isEmpty());
        QVERIFY(!access.generateButton()->isEnabled());
        // The remembered folder follows the file even when it is refused.
        QCOMPARE(access.dirPatch(), QDir(workDir.path()).filePath("refused"));
    }

    void unreadableFile() {
        MainDialog w;
        MainDialogTestAccess access(w);
        access.dirPatch() = workDir.path();
        ModalDriver driver;
        driver.pressButton(QMessageBox::Ok);
        w.OpenPreset(QDir(workDir.path()).filePath("nowhere/missing.fxp"));
        verifyCritical(driver, "Opening Preset File", "Could not read the file");
        // The folder stays put when the file can't be read at all, unlike in refusals, where the
        // bytes were read and then rejected.
        QCOMPARE(access.dirPatch(), workDir.path());
        QCOMPARE(access.list()->rowCount(), 0);
    }

    void emptyNameDoesNothing() {
        MainDialog w;
        MainDialogTestAccess access(w);
        access.dirPatch() = workDir.path();
        ModalDriver driver;
        w.OpenPreset(QString());
        // Runs queued events first, so that a box opened with a delay would be caught too.
        QCoreApplication::processEvents();
        QVERIFY(driver.seen().isEmpty());
        QCOMPARE(access.dirPatch(), workDir.path());
    }

    // The import command sends every chosen name that does not end in "dll" or "so" to the reader.
    void importCommandReadsPresets_data() {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("program") << "import/chosen.fxp";
        QTest::newRow("bank") << "import/chosen.fxb";
        // The suffix check is case-sensitive, so this name goes to the preset reader, and the file
        // does hold a program preset.
        QTest::newRow("upper-case DLL") << "import/PRESET.DLL";
    }

    void importCommandReadsPresets() {
        QFETCH(QString, fileName);
        const QByteArray bytes =
            fileName.endsWith("fxb") ? bankPreset("ImPt", 5, 6) : programPreset("ImPt", 5, 6);
        const QString path = writeFile(fileName, bytes);
        QVERIFY(!path.isEmpty());
        MainDialog w;
        MainDialogTestAccess access(w);
        access.dirVst() = workDir.path();
        ModalDriver driver;
        // Answers are queued in the order the dialogs open, file first and name second. The zero
        // pending count below shows that both were used.
        driver.chooseFile(path);
        driver.enterText("Imported");
        importAction(w)->trigger();
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(access.header()->current.name, QString("Imported"));
        QCOMPARE(access.header()->current.fxId, QString("ImPt"));
        QCOMPARE(access.header()->current.numParams, 6);
        QCOMPARE(access.params()->rowCount(), 6);
        QCOMPARE(access.dirPatch(), QDir(workDir.path()).filePath("import"));
    }

    void dropReadsPreset() {
        const QString path = writeFile("drop/dropped.fxp", programPreset("DrOp", 9, 4));
        QVERIFY(!path.isEmpty());
        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        driver.enterText("Dropped");
        // QDropEvent doesn't own the mime data, so it has to outlive the event call and be deleted
        // by the test.
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(path)});
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        // event is public in QObject but protected in QWidget, hence the cast; being virtual, it
        // still reaches the window's own handler.
        static_cast<QObject&>(w).event(&event);
        delete mime;
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(access.header()->current.name, QString("Dropped"));
        QCOMPARE(access.header()->current.fxId, QString("DrOp"));
        QCOMPARE(access.header()->current.fxVersion, 9);
        QCOMPARE(access.list()->rowCount(), 1);
    }
};

// Widgets need the QApplication that QTEST_MAIN creates. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestOpenPreset)
#include "tst_openpreset.moc"
