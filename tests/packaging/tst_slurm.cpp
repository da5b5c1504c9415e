/*
 * Runs munged, slurmctld and slurmd as child processes, submits jobs with Slurm's own commands and
 * compares the folders they leave, byte for byte, with reference datasets. initTestCase comes
 * first: without root it skips the whole test, otherwise it starts the cluster and makes the two
 * references. OneNodeSlurm keeps one environment for its daemons and commands, and start() fills
 * it step by step, so nothing can be submitted before start() has succeeded. Both tests share the
 * cluster and work under names of their own in its folder.
 */
#include "BatchProcess.h"
#include "FileBytes.h"
#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <tuple>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// packaging/slurm's scripts submitted as a user submits them, to a real Slurm of one node that the test
// starts in a folder of its own (munged on its own socket, slurmctld and slurmd on their own ports) and
// stops after. The shards and their merge are judged against one process's dataset of the same seed.

namespace {
const QString kDatasetScript = sourcePath(QStringLiteral("packaging/slurm/dataset.sbatch"));
const QString kMergeScript = sourcePath(QStringLiteral("packaging/slurm/merge.sbatch"));
// The array's tasks are 0 to 3. The expected texts depend on it too: "shard 1/4", and the 8
// programs a shard that 32 programs give.
constexpr int kShards = 4;
constexpr int kNodeCpus = 4;
constexpr int kStartMs = 30000;
// For whole jobs to run; kStartMs is for a daemon to become ready and kCommandMs for one process
// to start or end.
constexpr int kJobsMs = 180000;
constexpr int kPollMs = 100;
constexpr int kCommandMs = 30000;
const BatchProcess kTool;
// One worker a task: the node's four processors are the four tasks'.
const QStringList kQuick{"--count", "16",       "--seed", "77",     "--lock", "corner", "--jobs",
                         "1",       "--length", "0.1",    "--tail", "0.05",   "--rate", "16000"};
// Programs that take a while (the fixture synth's known work), so that a task can be cancelled midway.
const QStringList kSlow{"--count", "32", "--seed", "78", "--lock", "corner", "--jobs", "1", "--length", "2"};

// A port no one listens on now, for one of the daemons.
int freePort() {
    // Binds to port 0, for which the system picks a free port, and reads the choice back with
    // getsockname. Gives 0 if either call fails.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    // The port has to be let go here, or the daemon could not bind it.
    close(s);
    return port;
}

// A Slurm of one node of kNodeCpus processors, up from start() to the end of the object.
class OneNodeSlurm {
public:
    ~OneNodeSlurm() {
        // Before ready is set there may be no controller to answer scancel. Jobs are cancelled
        // first, while the daemons that have to end them are still up.
        if (ready)
            command(QStringLiteral("scancel"), {QStringLiteral("--user=root")});
        // Last started, first stopped.
        for (auto daemon = daemons.rbegin(); daemon != daemons.rend(); ++daemon) {
            (*daemon)->terminate();
            // terminate() asks and kill() forces, after kCommandMs. The wait that follows collects
            // a killed process and returns at once for one that has already ended.
            if (!(*daemon)->waitForFinished(kCommandMs))
                (*daemon)->kill();
            (*daemon)->waitForFinished(kCommandMs);
        }
    }

    // On failure the reason is in *error and the daemons started so far keep running until the
    // destructor stops them.
    bool start(QString* error) {
        // state and spool are the folders that writeConfig names to slurmctld and slurmd, so they
        // must exist before either starts.
        if (!folder.isValid() || !QDir(folder.path()).mkpath(QStringLiteral("state")) ||
            !QDir(folder.path()).mkpath(QStringLiteral("spool")) ||
            // munged serves only a socket whose folders everyone may enter.
            !QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther)) {
            *error = QStringLiteral("no folder for the cluster");
            return false;
        }
        const QString key = path(QStringLiteral("munge.key"));
        const QString socket = path(QStringLiteral("munge.sock"));
        // Each step runs only if the one before it succeeded, and the order matters: munged reads
        // the key, its socket appears only once it is up, and the Slurm daemons need both that
        // socket and the configuration. --foreground keeps munged a child of this process, so that
        // the destructor can stop it.
        if (!run(QStringLiteral("mungekey"), {QStringLiteral("--create"), QStringLiteral("--keyfile=") + key},
                 error) ||
            !startDaemon(QStringLiteral("munged"),
                         {QStringLiteral("--foreground"), QStringLiteral("--socket=") + socket,
                          QStringLiteral("--key-file=") + key,
                          QStringLiteral("--pid-file=") + path("munged.pid"),
                          QStringLiteral("--log-file=") + path("munged.log"),
                          QStringLiteral("--seed-file=") + path("munged.seed")},
                         error) ||
            !waitFor([&] { return QFile::exists(socket); }, error, QStringLiteral("munged's socket")) ||
            !writeConfig(socket, error))
            return false;
        // startDaemon and command copy the environment when they start a process, so this must
        // come before slurmctld, slurmd and the first sinfo.
        environment.insert(QStringLiteral("SLURM_CONF"), path("slurm.conf"));
        // The tool under test. sbatch by default hands the submitter's environment on to the job.
        environment.insert(QStringLiteral("OXLUMEN_BATCH"), BatchProcess::program());
        // -D keeps both daemons in the foreground, as children that the destructor can stop.
        if (!startDaemon(QStringLiteral("slurmctld"), {QStringLiteral("-D"), QStringLiteral("-i")}, error) ||
            !startDaemon(QStringLiteral("slurmd"), {QStringLiteral("-D")}, error) ||
            !waitFor(
                [&] {
                    // Only the bare word will do: sinfo marks a node that does not respond with a
                    // star, "idle*". A sinfo that gets no answer prints no state, so it is simply
                    // asked again.
                    return command(QStringLiteral("sinfo"), {"-h", "-o", "%t"}).trimmed() == "idle";
                },
                error, QStringLiteral("the node to be idle")))
            return false;
        ready = true;
        return true;
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // Submits a batch script with sbatch; its job id, or -1.
    int submit(const QStringList& arguments) {
        // --parsable prints the id without any words around it, so whatever does not read as a
        // number means that the submission failed. sbatch returns once the job is queued, not when
        // it ends.
        bool ok = false;
        const int id =
            command(QStringLiteral("sbatch"), QStringList{QStringLiteral("--parsable")} + arguments)
                .trimmed()
                .toInt(&ok);
        return ok ? id : -1;
    }
    // Waits until no job of the cluster is pending or running.
    bool waitForJobs(QString* error) {
        // -h drops the header line, so that an empty queue prints nothing at all.
        return waitFor(
            [&] {
                return command(QStringLiteral("squeue"), {"-h", "-o", "%i"}).trimmed().isEmpty();
            },
            error, QStringLiteral("the jobs to end"), kJobsMs);
    }
    // What scontrol says of a job, "COMPLETED", "FAILED", "CANCELLED"...; for an array, of its task.
    QString state(const QString& job) {
        // Without accounting storage, only the controller's memory knows a finished job, and it
        // forgets the job after a while; ask soon after the job ends.
        const QString shown = QString::fromUtf8(command(QStringLiteral("scontrol"), {"show", "job", job}));
        const int at = shown.indexOf(QStringLiteral("JobState="));
        // 9 is the length of "JobState=", and the word ends at the next space: "JobState=FAILED
        // Reason=..." gives "FAILED". An unknown job gives an empty string, which equals none of
        // the expected states.
        return at < 0 ? QString() : shown.mid(at + 9).section(QLatin1Char(' '), 0, 0);
    }
    // Waits until done() holds, within ms.
    template <typename Done> bool waitFor(Done done, QString* error, const QString& what, int ms = kStartMs) {
        // done() is tried before the deadline is looked at, so a condition that already holds
        // passes at once. A slow done() is not interrupted, and the wait can outlast ms by one
        // call.
        const QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired()) {
                *error = QStringLiteral("waited %1 s for %2").arg(ms / 1000).arg(what);
                return false;
            }
            QThread::msleep(kPollMs);
        }
        return true;
    }
    // Gives standard output alone; the exit code and the error text are dropped, so callers judge
    // by what was printed.
    QByteArray command(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(kCommandMs);
        return process.readAllStandardOutput();
    }

private:
    // For a command that must succeed before start() can go on: a timeout, a failed start and an
    // exit code other than 0 all count as failure. It runs in the test's own environment, not the
    // cluster's.
    bool run(const QString& program, const QStringList& arguments, QString* error) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(kCommandMs) || process.exitCode() != 0) {
            *error =
                program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError());
            return false;
        }
        return true;
    }

    bool startDaemon(const QString& program, const QStringList& arguments, QString* error) {
        // Added before it starts, so that the destructor sees it whatever happens next. The
        // pointer is needed because a QProcess can be neither copied nor moved when the vector
        // grows.
        daemons.push_back(std::make_unique<QProcess>());
        QProcess& daemon = *daemons.back();
        daemon.setProcessEnvironment(environment);
        daemon.setStandardOutputFile(path(program + QStringLiteral(".out")));
        daemon.setStandardErrorFile(path(program + QStringLiteral(".out")));
        daemon.start(program, arguments);
        // Tells only that the program was launched; whether it serves yet is for the waitFor calls
        // in start() to find out.
        if (!daemon.waitForStarted(kCommandMs)) {
            *error = program + QStringLiteral(" did not start: ") + daemon.errorString();
            return false;
        }
        return true;
    }

    bool writeConfig(const QString& socket, QString* error) {
        // Zeroed and one byte longer than what gethostname may fill, so the name ends in a null
        // even when it is cut short.
        char name[256] = {};
        gethostname(name, sizeof name - 1);
        // Slurm knows a node by its short host name.
        const QString host = QString::fromLocal8Bit(name).section(QLatin1Char('.'), 0, 0);
        // CR_CPU hands out single processors, so the four tasks can share the node.
        // config_overrides makes Slurm take CPUs=4 as written, even on a machine with fewer.
        // linuxproc and task/none do without control groups. The controller and the node are the
        // same host, reached over the loopback address.
        const QStringList lines{
            QStringLiteral("ClusterName=oxltest"),
            QStringLiteral("SlurmctldHost=") + host,
            QStringLiteral("SlurmUser=root"),
            QStringLiteral("SlurmdUser=root"),
            QStringLiteral("AuthType=auth/munge"),
            QStringLiteral("CredType=cred/munge"),
            QStringLiteral("AuthInfo=socket=") + socket,
            QStringLiteral("SlurmctldPort=%1").arg(freePort()),
            QStringLiteral("SlurmdPort=%1").arg(freePort()),
            QStringLiteral("StateSaveLocation=") + path("state"),
            QStringLiteral("SlurmdSpoolDir=") + path("spool"),
            QStringLiteral("SlurmctldPidFile=") + path("slurmctld.pid"),
            QStringLiteral("SlurmdPidFile=") + path("slurmd.pid"),
            QStringLiteral("SlurmctldLogFile=") + path("slurmctld.log"),
            QStringLiteral("SlurmdLogFile=") + path("slurmd.log"),
            QStringLiteral("ProctrackType=proctrack/linuxproc"),
            QStringLiteral("TaskPlugin=task/none"),
            QStringLiteral("SelectType=select/cons_tres"),
            QStringLiteral("SelectTypeParameters=CR_CPU"),
            QStringLiteral("ReturnToService=2"),
            QStringLiteral("MpiDefault=none"),
            QStringLiteral("JobCompType=jobcomp/none"),
            QStringLiteral("AccountingStorageType=accounting_storage/none"),
            QStringLiteral("SlurmdParameters=config_overrides"),
            QStringLiteral("NodeName=%1 NodeAddr=127.0.0.1 CPUs=%2 State=UNKNOWN").arg(host).arg(kNodeCpus),
            QStringLiteral("PartitionName=oxl Nodes=ALL Default=YES MaxTime=INFINITE State=UP"),
        };
        if (!writeFileBytes(path("slurm.conf"),
                            (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8())) {
            *error = QStringLiteral("slurm.conf cannot be written");
            return false;
        }
        return true;
    }

    // Declared first and so destroyed last: the daemons keep their state, logs and socket in it.
    QTemporaryDir folder;
    QProcessEnvironment environment = kTool.environment({});
    // In the order they were started, which the destructor follows backwards.
    std::vector<std::unique_ptr<QProcess>> daemons;
    bool ready = false;
};
} // namespace

class TestSlurm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void shardsAndMergeAreTheOneProcessDataset();
    void cancelledTaskResumesAndMergeWaitsForIt();

private:
    int submitShards(const QString& dir, const QString& plugin, const QStringList& options);
    void compareWithOneProcess(const QString& merged, const QString& reference);

    // Stays empty when the test is skipped; the cluster stops when the test object goes.
    std::unique_ptr<OneNodeSlurm> slurm;
    // The reference datasets, "quick" and "slow", written once and only read afterwards.
    QTemporaryDir one;
};

void TestSlurm::initTestCase() {
    // A skip in initTestCase skips every test of the class.
    if (geteuid() != 0)
        QSKIP("the Slurm test starts slurmctld and slurmd with SlurmUser=root: run it as root");
    for (const QString program : {"munged", "mungekey", "slurmctld", "slurmd", "sbatch", "squeue"})
        QVERIFY2(!QStandardPaths::findExecutable(program, {"/usr/sbin", "/usr/bin"}).isEmpty(),
                 qPrintable(program + QStringLiteral(" is missing: run scripts/setup.sh")));
    slurm = std::make_unique<OneNodeSlurm>();
    QString error;
    QVERIFY2(slurm->start(&error), qPrintable(error));
    QVERIFY(one.isValid());
    for (const auto& [name, plugin, options] :
         {std::make_tuple("quick", "fx_synth", kQuick), std::make_tuple("slow", "fx_synth_work", kSlow)}) {
        // The same options as the shards get, with a further --jobs at the end. Count, seed and
        // lengths must stay the same, since the results are compared byte for byte.
        const BatchRun r = kTool.run(QStringList{"dataset", fixturePlugin(plugin), "-o", one.filePath(name)} +
                                     options + QStringList{"--jobs", QString::number(kNodeCpus)});
        QVERIFY2(r.exitCode == 0, r.err.constData());
    }
}

int TestSlurm::submitShards(const QString& dir, const QString& plugin, const QStringList& options) {
    // What stands before the script is for sbatch, what follows it is for the script. %a becomes
    // the task's index, so task 0 of "cut" writes cut-0.out. The id returned is the array's; task
    // k is that id with _k after it.
    return slurm->submit(QStringList{QStringLiteral("--array=0-%1").arg(kShards - 1), "--output",
                                     dir + "-%a.out", kDatasetScript, fixturePlugin(plugin), dir} +
                         options);
}

// Every file of the merged folder is that of the one-process run: programs.jsonl, WAVs, presets, sheets.
void TestSlurm::compareWithOneProcess(const QString& merged, const QString& reference) {
    // A failed check returns from this helper alone and not from the test that called it, which is
    // why both tests call it last.
    const QStringList files = filesUnder(one.filePath(reference));
    // Guards against an empty reference, which an equally empty merge would match.
    QVERIFY(files.contains("programs.jsonl"));
    QCOMPARE(filesUnder(merged), files);
    for (const QString& file : files)
        QVERIFY2(fileBytes(merged + "/" + file) == fileBytes(one.filePath(reference) + "/" + file),
                 qPrintable(file));
}

void TestSlurm::shardsAndMergeAreTheOneProcessDataset() {
    const QString dir = slurm->path("whole");
    const int shards = submitShards(dir, "fx_synth", kQuick);
    QVERIFY(shards > 0);
    // afterok holds the merge back until every task of the array has ended with exit code 0. If
    // one fails, the merge stays pending and waitForJobs runs out of time.
    const int merge = slurm->submit({QStringLiteral("--dependency=afterok:%1").arg(shards), "--output",
                                     dir + "-merge.out", kMergeScript, dir});
    QVERIFY(merge > 0);
    QString error;
    QVERIFY2(slurm->waitForJobs(&error), qPrintable(error));
    QCOMPARE(slurm->state(QString::number(merge)), QStringLiteral("COMPLETED"));
    for (int k = 0; k < kShards; ++k)
        QVERIFY(QFile::exists(QStringLiteral("%1/shard-%2/programs.jsonl").arg(dir).arg(k)));
    compareWithOneProcess(dir + "/dataset", "quick");
}

// Task 1 cancelled while it renders: the merge refuses its shard by name; the same array submitted again
// finishes it (the whole shards end at once), and the merge then gives the one-process dataset.
void TestSlurm::cancelledTaskResumesAndMergeWaitsForIt() {
    const QString dir = slurm->path("cut");
    const int shards = submitShards(dir, "fx_synth_work", kSlow);
    QVERIFY(shards > 0);
    // The folder of array task 1, the one to be cancelled.
    const QString lines = dir + "/shard-1/programs.jsonl";
    QString error;
    // A new QFileInfo at each poll reads the size afresh; a file not there yet counts as 0. The
    // first bytes show that the task is under way with most of its 8 programs still to come.
    QVERIFY2(slurm->waitFor([&] { return QFileInfo(lines).size() > 0; }, &error, "shard 1's first program",
                            kJobsMs),
             qPrintable(error));
    // Names task 1 alone; the other three run on, and waitForJobs waits for them.
    slurm->command("scancel", {QStringLiteral("%1_1").arg(shards)});
    QVERIFY2(slurm->waitForJobs(&error), qPrintable(error));
    // Also proves that the cancel came in time: a task that had already finished would say
    // COMPLETED.
    QCOMPARE(slurm->state(QStringLiteral("%1_1").arg(shards)), QStringLiteral("CANCELLED"));

    // Submitted without a dependency, because afterok on an array with a cancelled task would
    // never let it start.
    const int early = slurm->submit({"--output", dir + "-early.out", kMergeScript, dir});
    QVERIFY(early > 0);
    QVERIFY2(slurm->waitForJobs(&error), qPrintable(error));
    QCOMPARE(slurm->state(QString::number(early)), QStringLiteral("FAILED"));
    const QByteArray refusal = fileBytes(dir + "-early.out");
    QVERIFY2(refusal.contains((dir + "/shard-1: shard 1/4 is not complete").toUtf8()), refusal.constData());
    // The refused merge must leave no dataset behind that could be taken for a whole one.
    QVERIFY(!QFile::exists(dir + "/dataset/programs.jsonl"));

    // The same folder, plug-in and options as before, so each task finds its own shard again.
    // Shard 0 already has its 8 of the 32 programs and adds none, while shard 1 goes on from where
    // it was cut.
    const int again = submitShards(dir, "fx_synth_work", kSlow);
    QVERIFY(again > 0);
    const int merge = slurm->submit({QStringLiteral("--dependency=afterok:%1").arg(again), "--output",
                                     dir + "-merge.out", kMergeScript, dir});
    QVERIFY(merge > 0);
    QVERIFY2(slurm->waitForJobs(&error), qPrintable(error));
    // The merge writes to the same dataset folder as the refused one, so the earlier refusal must
    // not stand in its way.
    QCOMPARE(slurm->state(QString::number(merge)), QStringLiteral("COMPLETED"));
    // The shards that were whole had nothing left to draw.
    QVERIFY2(fileBytes(dir + "-0.out").contains("kept 0 (and 8 before, 8 in all)"),
             fileBytes(dir + "-0.out").constData());
    compareWithOneProcess(dir + "/dataset", "slow");
}

QTEST_GUILESS_MAIN(TestSlurm)
#include "tst_slurm.moc"
