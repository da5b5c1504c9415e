#include "MainDialogTestAccess.h"
#include "ModalDriver.h"

#include "params/ParamManager.h"
#include "ui/dialogs/OxlXml.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Saving a list and a preset over files the user may write, in a folder the user may not write. The case
// needs a user without privileges: run as root (as CI does), the test runs itself again as nobody.
namespace {

// Set in the copy run as nobody: the folder its parent prepared.
const char* const kFolderVariable = "OXL_LOCKED_FOLDER";
const char* const kSetpriv = "/usr/bin/setpriv";
constexpr uid_t kNobody = 65534;
const QByteArray kOldContent("old content\n");

QString targetIn(const QString& folder, const QString& kind) {
    return QDir(folder).filePath(kind == "list" ? "kept.oxl" : "kept.fxp");
}

// A folder its owner may read but not write, holding the two targets, which everybody may write.
bool prepareFolder(const QString& folder) {
    if (!QDir().mkpath(folder))
        return false;
    for (const QString& kind : {QStringLiteral("list"), QStringLiteral("preset")}) {
        QFile file(targetIn(folder, kind));
        if (!file.open(QIODevice::WriteOnly) || file.write(kOldContent) != kOldContent.size())
            return false;
        file.close();
        if (::chmod(QFile::encodeName(file.fileName()).constData(), 0666) != 0)
            return false;
    }
    return ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
}

} // namespace

class TestLockedFolder : public QObject {
    Q_OBJECT

    // Saves through the window's own command, as the user running this process, and checks what the user saw.
    static void saveThroughTheWindow(const QString& kind, const QString& target) {
        MainDialog w;
        MainDialogTestAccess access(w);
        ModalDriver driver;
        if (kind == "list") {
            access.list()->addVst(new FxHeaderStruct{"Locked Pad", "LkPd", 3, 2, false, QString()});
            driver.chooseFile(target);
            w.menuBar()->actions().at(1)->menu()->actions().at(2)->trigger();
            QVERIFY(access.list()->isSaved());
        } else {
            FxHeaderStruct d{"Locked Pad", "LkPd", 3, 2, false, QString()};
            emit w.validHeader(&d);
            driver.act([](QWidget* dialog) { static_cast<QDialog*>(dialog)->done(0); });
            driver.chooseFile(target);
            driver.pressButton(QMessageBox::Ok);
            w.GeneratePreset();
            QCOMPARE(driver.seen().last().title, QString("Saving Preset File"));
            QCOMPARE(driver.seen().last().icon, QMessageBox::Information);
        }
        QVERIFY2(driver.problems().isEmpty(), qPrintable(driver.problems().join('\n')));
        QCOMPARE(driver.pending(), 0);
    }

    // The target holds the new list or program, and nothing else was left in the folder.
    static void checkTarget(const QString& kind, const QString& folder) {
        QFile file(targetIn(folder, kind));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (kind == "list") {
            QCOMPARE(bytes,
                     QByteArray("<oxl_vst_list>\n <vst name=\"Locked Pad\" fx_id=\"LkPd\" fx_version=\"3\" "
                                "nb_param=\"2\" chunk=\"0\" fx_path=\"\"/>\n</oxl_vst_list>\n"));
        } else {
            QCOMPARE(bytes.size(), 56 + 4 * 2);
            QCOMPARE(bytes.left(4), QByteArray("CcnK"));
            QCOMPARE(bytes.mid(8, 4), QByteArray("FxCk"));
            QCOMPARE(bytes.mid(16, 4), QByteArray("LkPd"));
            QCOMPARE(qFromBigEndian<qint32>(bytes.constData() + 24), 2);
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"kept.fxp", "kept.oxl"}));
    }

private slots:
    void initTestCase() { Q_INIT_RESOURCE(oxlumen); }

    void savesBesideAFolderItCannotWrite_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("list") << "list";
        QTest::newRow("preset") << "preset";
    }

    void savesBesideAFolderItCannotWrite() {
        QFETCH(QString, kind);
        const QString given = qEnvironmentVariable(kFolderVariable);
        if (!given.isEmpty()) {
            // The copy run as nobody by the case below.
            QVERIFY(::geteuid() != 0);
            saveThroughTheWindow(kind, targetIn(given, kind));
            return;
        }

        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString folder = base.filePath("locked");
        QVERIFY(prepareFolder(folder));
        if (::geteuid() != 0) {
            QVERIFY(!QFileInfo(QFileInfo(folder).absoluteFilePath()).isWritable());
            saveThroughTheWindow(kind, targetIn(folder, kind));
            checkTarget(kind, folder);
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            return;
        }

        // Root writes any folder: the case runs again as nobody, from a copy of this program that nobody may
        // run wherever the build lies, with a home of its own.
        QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
        const QString program = base.filePath("tst_lockedfolder");
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QVERIFY(::chmod(QFile::encodeName(program).constData(), 0755) == 0);
        const QString home = base.filePath("home");
        QVERIFY(QDir().mkpath(home));
        QVERIFY(::chown(QFile::encodeName(home).constData(), kNobody, kNobody) == 0);
        QVERIFY(::chmod(QFile::encodeName(home).constData(), 0700) == 0);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kFolderVariable, folder);
        environment.insert("HOME", home);
        environment.insert("XDG_RUNTIME_DIR", home);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(home);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(kSetpriv, {"--reuid=65534", "--regid=65534", "--clear-groups", program,
                               "savesBesideAFolderItCannotWrite:" + kind});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        checkTarget(kind, folder);
        // Nobody really could not write the folder: it still belongs to root and refuses others.
        struct stat info;
        QVERIFY(::stat(QFile::encodeName(folder).constData(), &info) == 0);
        QCOMPARE(info.st_uid, uid_t(0));
        QCOMPARE(info.st_mode & 0777, mode_t(0555));
    }
};

QTEST_MAIN(TestLockedFolder)
#include "tst_lockedfolder.moc"
