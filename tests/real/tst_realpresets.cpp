/*
 * Works the main window as a user would: it imports an equalizer, sets some parameters, generates
 * a program file and a bank of ten, and checks both byte by byte. The program file is then opened
 * through the window and the bank through PresetReader, and both must describe the imported
 * plug-in. Each command that opens dialogs gets a ModalDriver first, loaded with the answers in
 * the order the dialogs appear. The single test runs as one sequence, in which later steps compare
 * against the header and settings left by earlier ones.
 */
#include "MainDialogTestAccess.h"
#include "ModalDriver.h"
#include "TestPaths.h"
#include "WindowLookups.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "preset/PresetReader.h"
#include "ui/dialogs/OxlXml.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

// Debian's dpf-plugins-vst is part of the set-up: a missing library is a failure, never a skip.
namespace {

const QString kEq = realPlugin(QStringLiteral("3BandEQ-vst.so"));
// Fixes the size of a program record at 56 + 4 * 6 = 80 bytes, from which the sizes and offsets
// below follow.
constexpr int kEqParams = 6;
constexpr int kBankPrograms = 10;

// The caller must make sure that four bytes exist at offset; nothing is checked here. The bytes 00
// 00 00 48 give 72, the size field of a program with six parameters.
qint32 intAt(const QByteArray& bytes, int offset) {
    return qFromBigEndian<qint32>(bytes.constData() + offset);
}

float floatAt(const QByteArray& bytes, int offset) {
    // The bytes are put in order as an integer and only then copied into a float: 3F 40 00 00
    // becomes 0x3F400000, which is 0.75.
    const quint32 bits = qFromBigEndian<quint32>(bytes.constData() + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// A real parameter plug-in imported through the window, presets generated for it and read back.
class TestRealPresets : public QObject {
    Q_OBJECT

    QTemporaryDir workDir;

    // Generates through the window's command; bank 0 asks for a program file.
    static bool generate(MainDialog& w, const QString& path, int bank) {
        // The answers must be queued before the click, and the checks straight after it count on
        // the whole exchange being over by then.
        ModalDriver driver;
        driver.act([bank](QWidget* d) {
            if (bank == 0) {
                childWithText<QRadioButton>(d, "program preset file (.fxp)")->click();
            } else {
                childWithText<QRadioButton>(d, "bank preset file (.fxb)")->click();
                d->findChild<QSpinBox*>()->setValue(bank);
            }
            childWithText<QPushButton>(d, "&Next")->click();
        });
        driver.chooseFile(path);
        driver.pressButton(QMessageBox::Ok);
        MainDialogTestAccess(w).generateButton()->click();
        // Exactly three dialogs must have come up, ending with the success message. An extra
        // dialog, an unused answer or a warning in place of the message makes this false.
        return driver.problems().isEmpty() && driver.pending() == 0 && driver.seen().size() == 3 &&
               driver.seen().last().title == "Saving Preset File" &&
               driver.seen().last().icon == QMessageBox::Information;
    }

    // The six values of one program record starting at offset lie in their settings' ranges.
    static void verifyValues(const QByteArray& bytes, int offset, ParamManager* params,
                             QList<float>* constants) {
        for (int i = 0; i < kEqParams; ++i) {
            // Settings are numbered from 1, values in the file from 0.
            const ParamSetting s = params->param(i + 1);
            // The values follow a 56-byte header, so parameter 1 of a record at offset 0 lies at
            // byte 60.
            const float v = floatAt(bytes, offset + 56 + 4 * i);
            if (s.mode == Constant) {
                QCOMPARE(v, s.val);
                // Collected so that the caller can tell how many constants were met, and that this
                // branch ran at all.
                constants->append(v);
            } else if (s.mode == Normal) {
                // Bell-shaped draws are kept inside 0..1.
                QVERIFY2(v >= 0.0f && v <= 1.0f, qPrintable(QString("parameter %1: %2").arg(i).arg(v)));
            } else {
                QVERIFY2(v >= s.min && v <= s.max, qPrintable(QString("parameter %1: %2").arg(i).arg(v)));
            }
        }
    }

    static void verifyProgramHeader(const QByteArray& bytes, int offset, int version, int number) {
        QCOMPARE(bytes.mid(offset, 4), QByteArray("CcnK"));
        // The size field leaves out the magic and itself, 8 bytes: 80 - 8 = 72.
        QCOMPARE(intAt(bytes, offset + 4), 48 + 4 * kEqParams);
        QCOMPARE(bytes.mid(offset + 8, 4), QByteArray("FxCk"));
        QCOMPARE(intAt(bytes, offset + 12), 1);
        QCOMPARE(bytes.mid(offset + 16, 4), QByteArray("D3EQ"));
        QCOMPARE(intAt(bytes, offset + 20), version);
        QCOMPARE(intAt(bytes, offset + 24), kEqParams);
        // The whole 28-byte field is compared, so stray bytes after the name are caught: "OXL 1"
        // must be followed by 23 zeros.
        const QByteArray name = "OXL " + QByteArray::number(number);
        QCOMPARE(bytes.mid(offset + 28, 28), name + QByteArray(28 - name.size(), '\0'));
    }

private slots:
    void initTestCase() {
        // Qt needs this call when resources come from a static library, and it has to precede the
        // first window.
        Q_INIT_RESOURCE(oxlumen);
        // Anything written under a relative path ends up in the temporary folder and is removed
        // with it.
        QVERIFY(QDir::setCurrent(workDir.path()));
        OXL_REQUIRE_REAL_PLUGIN(kEq);
    }

    void importWriteAndReadBack() {
        MainDialog w;
        MainDialogTestAccess access(w);
        {
            // The block ends this driver before the next one is set up.
            ModalDriver importDriver;
            importDriver.chooseFile(kEq);
            // Counts on the import command being the first entry of the first menu.
            w.menuBar()->actions().at(0)->menu()->actions().at(0)->trigger();
            QVERIFY(importDriver.problems().isEmpty());
        }
        // A copy, because opening the preset further down replaces the current header.
        const FxHeaderStruct imported = access.header()->current;
        QCOMPARE(imported.fxId, QString("D3EQ"));
        QCOMPARE(imported.numParams, kEqParams);
        QVERIFY(!imported.isChunk);
        // A parameter plug-in is served by its numbers alone.
        QVERIFY(!access.host()->isLoaded());

        ParamManager* params = access.params();
        // Settings 2, 4 and 5 get one mode each, so every branch of verifyValues is reached; the
        // others keep what the import gave them. Setting 2 is parameter 1 in the file.
        ParamSetting fixed;
        fixed.mode = Constant;
        fixed.val = 0.75f;
        params->setParam(2, fixed);
        ParamSetting narrow;
        narrow.mode = Uniform;
        narrow.min = 0.2f;
        narrow.max = 0.4f;
        params->setParam(4, narrow);
        ParamSetting bell;
        bell.mode = Normal;
        bell.mid = 0.5f;
        bell.dev = 0.1f;
        params->setParam(5, bell);

        const QString program = QDir(workDir.path()).filePath("eq.fxp");
        QVERIFY(generate(w, program, 0));
        QFile programFile(program);
        QVERIFY(programFile.open(QIODevice::ReadOnly));
        const QByteArray programBytes = programFile.readAll();
        QCOMPARE(programBytes.size(), 56 + 4 * kEqParams);
        verifyProgramHeader(programBytes, 0, imported.fxVersion, 1);
        QList<float> constants;
        verifyValues(programBytes, 0, params, &constants);
        // Exactly one constant: setting 2 was written as such and no other setting is in that
        // mode.
        QCOMPARE(constants, QList<float>({0.75f}));

        const QString bank = QDir(workDir.path()).filePath("eq.fxb");
        QVERIFY(generate(w, bank, kBankPrograms));
        QFile bankFile(bank);
        QVERIFY(bankFile.open(QIODevice::ReadOnly));
        const QByteArray bankBytes = bankFile.readAll();
        // A bank header of 156 bytes and ten records of 80 make 956; the size field checked below
        // is 8 less, 948.
        QCOMPARE(bankBytes.size(), 156 + kBankPrograms * (56 + 4 * kEqParams));
        QCOMPARE(bankBytes.left(4), QByteArray("CcnK"));
        QCOMPARE(intAt(bankBytes, 4), bankBytes.size() - 8);
        QCOMPARE(bankBytes.mid(8, 4), QByteArray("FxBk"));
        QCOMPARE(bankBytes.mid(16, 4), QByteArray("D3EQ"));
        QCOMPARE(intAt(bankBytes, 20), imported.fxVersion);
        QCOMPARE(intAt(bankBytes, 24), kBankPrograms);
        QCOMPARE(bankBytes.mid(28, 128), QByteArray(128, '\0'));
        // Still holds the program file's 0.75, which would make eleven values instead of ten.
        constants.clear();
        for (int p = 0; p < kBankPrograms; ++p) {
            const int offset = 156 + p * (56 + 4 * kEqParams);
            // Names in a bank count from "OXL 0" to "OXL 9", while the single program above is
            // "OXL 1".
            verifyProgramHeader(bankBytes, offset, imported.fxVersion, p);
            verifyValues(bankBytes, offset, params, &constants);
        }
        QCOMPARE(constants, QVector<float>(kBankPrograms, 0.75f).toList());

        // What was written describes the plug-in again, through the window's reader.
        ModalDriver readDriver;
        // Opening a preset asks for a name, so the answer has to be waiting before the call. It
        // comes back as the header's name.
        readDriver.enterText("Real EQ");
        w.OpenPreset(program);
        QVERIFY(readDriver.problems().isEmpty());
        QCOMPARE(readDriver.pending(), 0);
        const FxHeaderStruct read = access.header()->current;
        QCOMPARE(read.name, QString("Real EQ"));
        QCOMPARE(read.fxId, imported.fxId);
        QCOMPARE(read.fxVersion, imported.fxVersion);
        QCOMPARE(read.numParams, imported.numParams);
        QCOMPARE(access.list()->rowCount(), 2);

        // readAll left the position at the end of the file, where the reader would find nothing.
        QVERIFY(bankFile.reset());
        const PresetReader::Result fromBank = PresetReader::read(&bankFile);
        QCOMPARE(fromBank.status, PresetReader::Status::Ok);
        QCOMPARE(fromBank.fxId, imported.fxId);
        QCOMPARE(fromBank.fxVersion, imported.fxVersion);
        QCOMPARE(fromBank.numParams, imported.numParams);
    }
};

// The window and its dialogs are widgets, so this needs the full application object rather than
// the GUI-less one.
QTEST_MAIN(TestRealPresets)
#include "tst_realpresets.moc"
