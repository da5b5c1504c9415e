/*
 * Tests the model behind the VST list: adding entries, serving their names to views, emitting a
 * chosen one, and reading and writing the list as XML. Entries go in through addVst or openFile
 * and come back as names through data, or as stored pointers through validHeader, which gives the
 * tests the fields that aren't displayed. Failures show up in real message boxes, answered by a
 * ModalDriver prepared beforehand, and are checked together with the saved flag and the files on
 * disk. Before each test, init supplies a new temporary folder and parent widget.
 */
#include "ModalDriver.h"
#include "ui/dialogs/OxlXml.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

FxHeaderStruct described(const QString& name, const QString& id = "ABCD", int version = 1, int params = 2,
                         bool chunk = false, const QString& path = QString()) {
    FxHeaderStruct e;
    e.name = name;
    e.fxId = id;
    e.fxVersion = version;
    e.numParams = params;
    e.isChunk = chunk;
    e.fxPath = path;
    return e;
}

// Allocates the entry on the heap for addVst; the tests hand the pointer over and don't delete it.
FxHeaderStruct* entry(const QString& name, const QString& id = "ABCD", int version = 1, int params = 2,
                      bool chunk = false, const QString& path = QString()) {
    return new FxHeaderStruct(described(name, id, version, params, chunk, path));
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList names(const OxlXml& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row)).toString();
    return out;
}

void openPath(OxlXml& model, const QString& path) {
    // The converted path is a temporary that lives until the end of this statement, so the pointer
    // is good just for the call.
    model.openFile(path.toLocal8Bit().constData());
}
void savePath(OxlXml& model, const QString& path) {
    model.saveFile(path.toLocal8Bit().constData());
}

// Serves as input and also as the exact output expected by savesTheExactText, so indentation,
// attribute order and the final newline all matter.
const QByteArray kTwoEntries = "<oxl_vst_list>\n"
                               " <vst name=\"Warm Pad\" fx_id=\"WmPd\" fx_version=\"1200\" nb_param=\"24\" "
                               "chunk=\"0\" fx_path=\"\"/>\n"
                               " <vst name=\"Drum Box\" fx_id=\"DrBx\" fx_version=\"3\" nb_param=\"128\" "
                               "chunk=\"1\" fx_path=\"C:/Program Files/Steinberg/Vstplugins/DrumBox.dll\"/>\n"
                               "</oxl_vst_list>\n";

// Makes writes of the process fail beyond a size, until destroyed.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // A write past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write fails with an error instead, so this comes before the limit is
        // set.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        active = getrlimit(RLIMIT_FSIZE, &previous) == 0;
        rlimit limited = previous;
        // Lowers the soft limit and keeps the hard one, so the destructor can raise it again
        // without special rights.
        limited.rlim_cur = bytes;
        active = active && setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Undoes the steps in reverse order, so the signal stays ignored for as long as the low limit
    // is in force.
    ~FileSizeLimit() {
        if (active)
            setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    // True once the limit was both read and changed. Tests check it first, because without the
    // limit the save they expect to fail would succeed.
    bool active = false;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace

// The VST list model and its file operations, through the real message boxes.
class TestOxlXml : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. Replacing the holder deletes the previous
    // folder, so files don't carry over. The models are locals with the window as parent, so they
    // are gone before the next reset destroys that window.
    void init() {
        dirHolder.reset(new QTemporaryDir);
        QVERIFY(dirHolder->isValid());
        window.reset(new QWidget);
    }

    void startsEmptyAndUnsaved() {
        OxlXml model(window.get());
        QVERIFY(model.isEmpty());
        // A new list counts as unsaved although it is empty: the flag is set by a save or an open,
        // not by having nothing to lose.
        QVERIFY(!model.isSaved());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.parent(), window.get());
    }

    void servesNamesForDisplayOnly_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("first name") << 0 << int(Qt::DisplayRole) << QVariant(QString("Alpha"));
        QTest::newRow("second name") << 1 << int(Qt::DisplayRole) << QVariant(QString("Alpha"));
        QTest::newRow("third name") << 2 << int(Qt::DisplayRole) << QVariant(QString("Beta"));
        QTest::newRow("edit role") << 0 << int(Qt::EditRole) << QVariant();
        QTest::newRow("tool tip") << 0 << int(Qt::ToolTipRole) << QVariant();
        QTest::newRow("decoration") << 0 << int(Qt::DecorationRole) << QVariant();
        QTest::newRow("user role") << 0 << int(Qt::UserRole) << QVariant();
        // Row 3 is the first past the three entries and catches a bound check that is off by one.
        QTest::newRow("row equal to count") << 3 << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("row beyond count") << 9 << int(Qt::DisplayRole) << QVariant();
        QTest::newRow("negative row") << -1 << int(Qt::DisplayRole) << QVariant();
    }

    void servesNamesForDisplayOnly() {
        QFETCH(int, row);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        OxlXml model(window.get());
        model.addVst(entry("Alpha"));
        model.addVst(entry("Alpha"));
        model.addVst(entry("Beta"));
        QCOMPARE(model.rowCount(), 3);
        // An index of a larger model reaches rows this one does not have.
        QStandardItemModel other(10, 1);
        // For rows 3 and 9 model.index would give an invalid index, and the row check in data
        // would go untested. The ten-row model gives valid ones there, while row -1 ends up
        // invalid.
        const QModelIndex index = row >= 0 && row < model.rowCount() ? model.index(row) : other.index(row, 0);
        QCOMPARE(model.data(index, role), expected);
    }

    void hasNoHeaderAndDefaultFlags() {
        OxlXml model(window.get());
        model.addVst(entry("Alpha"));
        // The base class returns section + 1 for the display role, so an invalid result shows that
        // the model overrides it.
        for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical})
            for (int section : {0, 1})
                for (int role : {int(Qt::DisplayRole), int(Qt::EditRole)})
                    QVERIFY(!model.headerData(section, orientation, role).isValid());
        QCOMPARE(model.flags(model.index(0)),
                 Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
        QVERIFY(!model.data(QModelIndex()).isValid());
    }

    // A stored null would be a row without a name to display, so it is dropped and the list stays
    // empty.
    void ignoresANullEntry() {
        OxlXml model(window.get());
        model.addVst(nullptr);
        QVERIFY(model.isEmpty());
    }

    // Adding, opening and clearing each announce a full reset and no row insertion. A reset clears
    // selections and invalidates old indexes, so callers have to fetch indexes again after a
    // change.
    void resetsOnEveryChange() {
        const QString path = dirHolder->filePath("two.oxl");
        QVERIFY(writeFile(path, kTwoEntries));
        OxlXml model(window.get());
        QListView view;
        view.setModel(&model);
        QSignalSpy before(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy after(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        model.addVst(entry("Alpha"));
        QCOMPARE(after.count(), 1);
        view.setCurrentIndex(model.index(0));
        QVERIFY(view.selectionModel()->isSelected(model.index(0)));
        model.addVst(entry("Beta"));
        QCOMPARE(after.count(), 2);
        QVERIFY(!view.selectionModel()->hasSelection());

        // Selects a row again, since the last reset cleared the selection and the check after the
        // open would otherwise prove nothing.
        view.setCurrentIndex(model.index(1));
        openPath(model, path);
        // The count goes from 2 to 3 although two entries were loaded: a file costs one reset, not
        // one per entry.
        QCOMPARE(after.count(), 3);
        QVERIFY(!view.selectionModel()->hasSelection());
        QCOMPARE(names(model), (QStringList{"Warm Pad", "Drum Box"}));

        model.clear();
        QCOMPARE(after.count(), 4);
        QVERIFY(model.isEmpty());
        QCOMPARE(before.count(), after.count());
        QCOMPARE(inserted.count(), 0);
    }

    // The signal carries the very pointer given to addVst, so a receiver shares the object with
    // the model. Choosing the same row twice emits it twice.
    void sendsTheStoredEntry() {
        OxlXml model(window.get());
        FxHeaderStruct* first = entry("Alpha");
        FxHeaderStruct* second = entry("Beta");
        model.addVst(first);
        model.addVst(second);
        QList<FxHeaderStruct*> sent;
        connect(&model, &OxlXml::validHeader, this, [&sent](FxHeaderStruct* data) { sent << data; });
        QStandardItemModel other(10, 1);

        model.loadVst(model.index(1));
        model.loadVst(model.index(1));
        model.loadVst(model.index(0));
        QCOMPARE(sent, (QList<FxHeaderStruct*>{second, second, first}));

        model.loadVst(QModelIndex());
        // Rows 2 and 9 come from valid indexes of the larger model but lie past this list's two
        // entries, so they must not emit anything.
        model.loadVst(other.index(2, 0));
        model.loadVst(other.index(9, 0));
        QCOMPARE(sent.size(), 3);
        QCOMPARE(model.rowCount(), 2);
    }

    // Saving and opening set the flag, while adding and clearing drop it. The first open also
    // discards the unsaved Beta and leaves the one name on disk.
    void tracksTheSavedFlag() {
        const QString path = dirHolder->filePath("list.oxl");
        OxlXml model(window.get());
        model.addVst(entry("Alpha"));
        QVERIFY(!model.isSaved());
        savePath(model, path);
        QVERIFY(model.isSaved());
        model.addVst(entry("Beta"));
        QVERIFY(!model.isSaved());
        openPath(model, path);
        QVERIFY(model.isSaved());
        QCOMPARE(names(model), QStringList{"Alpha"});
        model.clear();
        QVERIFY(!model.isSaved());
        openPath(model, path);
        QVERIFY(model.isSaved());
        model.addVst(entry("Gamma"));
        QVERIFY(!model.isSaved());
    }

    void refusesUnreadableFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        const QString notOpened = "Could not open the file: ";
        const QString notValid = "The file is not a valid oxl file: ";
        // A null QByteArray means that no file is written. The "empty file" row passes a non-null
        // empty array, which does create one, so the test has to ask isNull and not isEmpty.
        QTest::newRow("missing file") << "missing.oxl" << QByteArray() << notOpened;
        QTest::newRow("directory") << "folder.oxl" << QByteArray() << notOpened;
        QTest::newRow("empty name") << "" << QByteArray() << notOpened;
        // The first line takes 15 bytes, so byte 60 falls inside the first entry, right after the
        // attribute name fx_version.
        QTest::newRow("truncated") << "cut.oxl" << kTwoEntries.left(60) << notValid;
        QTest::newRow("empty file") << "empty.oxl" << QByteArray("") << notValid;
        QTest::newRow("capital root")
            << "caps.oxl" << QByteArray("<OXL_VST_LIST>\n <vst name=\"X\"/>\n</OXL_VST_LIST>\n") << notValid;
        QTest::newRow("other root") << "other.oxl" << QByteArray("<vst_list><vst name=\"X\"/></vst_list>")
                                    << notValid;
    }

    void refusesUnreadableFiles() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        const QString good = dirHolder->filePath("good.oxl");
        QVERIFY(writeFile(good, kTwoEntries));
        QString path;
        if (!file.isEmpty())
            path = dirHolder->filePath(file);
        if (file == "folder.oxl")
            QVERIFY(QDir(dirHolder->path()).mkdir(file));
        else if (!content.isNull())
            QVERIFY(writeFile(path, content));

        // The flag has to keep its old value, so both values are tried; one alone would miss code
        // that simply sets or clears it.
        for (bool startSaved : {true, false}) {
            OxlXml model(window.get());
            openPath(model, good);
            if (!startSaved)
                model.addVst(entry("Added"));
            const QStringList before = names(model);
            // Made after the setup, so the open and the add above aren't counted. A refused file
            // must cause no reset, so it has to be judged before the model is touched.
            QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

            ModalDriver driver;
            driver.pressButton(QMessageBox::Ok);
            openPath(model, path);

            QVERIFY(driver.problems().isEmpty());
            QCOMPARE(driver.pending(), 0);
            QCOMPARE(driver.seen().size(), 1);
            QCOMPARE(driver.seen()[0].title, QString("Opening VST List"));
            QCOMPARE(driver.seen()[0].text, text + path);
            QCOMPARE(driver.seen()[0].icon, QMessageBox::Critical);
            QCOMPARE(driver.seen()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(names(model), before);
            QCOMPARE(model.isSaved(), startSaved);
            QCOMPARE(resets.count(), 0);
        }
    }

    // Unknown elements and loose text don't stop the load: the known entries come in, a single
    // information box reports the rest, and the list still counts as saved.
    void loadsEntriesAroundForeignNodes() {
        const QString path = dirHolder->filePath("noted.oxl");
        QVERIFY(writeFile(path,
                          "<oxl_vst_list>\n"
                          " <!-- kept by hand -->\n"
                          " <vst name=\"Warm Pad\" fx_id=\"WmPd\" fx_version=\"1200\" nb_param=\"24\"/>\n"
                          " <plugin name=\"Stranger\"/>\n"
                          " <vst name=\"Drum Box\" chunk=\"yes\" fx_path=\"/vst/drums.so\"/>\n"
                          " stray words\n"
                          "</oxl_vst_list>\n"));
        OxlXml model(window.get());
        model.addVst(entry("Dropped"));
        ModalDriver driver;
        driver.pressButton(QMessageBox::Ok);
        openPath(model, path);

        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(driver.seen()[0].title, QString("Opening VST List"));
        QCOMPARE(driver.seen()[0].text, "Error detected in the file: " + path);
        QCOMPARE(driver.seen()[0].icon, QMessageBox::Information);
        QCOMPARE(driver.seen()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(names(model), (QStringList{"Warm Pad", "Drum Box"}));
        QVERIFY(model.isSaved());

        QList<FxHeaderStruct*> sent;
        connect(&model, &OxlXml::validHeader, this, [&sent](FxHeaderStruct* data) { sent << data; });
        model.loadVst(model.index(1));
        QCOMPARE(sent.size(), 1);
        // This entry has no fx_id and no nb_param, which load as an empty string and 0, and its
        // chunk value "yes" counts as true.
        QCOMPARE(sent[0]->fxId, QString());
        QCOMPARE(sent[0]->isChunk, true);
        QCOMPARE(sent[0]->fxPath, QString("/vst/drums.so"));
        QCOMPARE(sent[0]->numParams, 0);
    }

    void showsBoxesOverTheWindow() {
        OxlXml model(window.get());
        ModalDriver driver;
        QWidget* parentSeen = nullptr;
        // The parent is read while the box is still open. The click then ends the modal loop,
        // without which openPath would not return.
        driver.act([&parentSeen](QWidget* box) {
            parentSeen = box->parentWidget();
            static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
        });
        openPath(model, dirHolder->filePath("absent.oxl"));
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(parentSeen, window.get());
    }

    void savesTheExactText() {
        const QString path = dirHolder->filePath("two.oxl");
        OxlXml model(window.get());
        model.addVst(entry("Warm Pad", "WmPd", 1200, 24, false, ""));
        model.addVst(
            entry("Drum Box", "DrBx", 3, 128, true, "C:/Program Files/Steinberg/Vstplugins/DrumBox.dll"));
        ModalDriver driver;
        savePath(model, path);
        QVERIFY(driver.seen().isEmpty());
        QVERIFY(model.isSaved());
        QCOMPARE(readAll(path), kTwoEntries);
        // The listing also shows that saving leaves no helper file beside the list.
        QCOMPARE(QDir(dirHolder->path()).entryList(QDir::Files), QStringList{"two.oxl"});
    }

    void savesAndReopensAnEmptyList() {
        const QString path = dirHolder->filePath("empty.oxl");
        OxlXml model(window.get());
        ModalDriver driver;
        savePath(model, path);
        QVERIFY(model.isSaved());
        // Without entries the root is one self-closing element, which loads as a valid empty list,
        // whereas a file of zero bytes is refused.
        QCOMPARE(readAll(path), QByteArray("<oxl_vst_list/>\n"));

        OxlXml reopened(window.get());
        reopened.addVst(entry("Old"));
        openPath(reopened, path);
        QVERIFY(reopened.isEmpty());
        QVERIFY(reopened.isSaved());
        QVERIFY(driver.seen().isEmpty());
        QVERIFY(driver.problems().isEmpty());
    }

    void roundTripsTrickyTextsThroughFiles() {
        // The name is part of the test: its accents, spaces and ampersand have to get through the
        // local 8-bit conversion and into no markup.
        const QString path = dirHolder->filePath(QString::fromUtf8("liste été & co.oxl"));
        // An XML reader turns raw tabs and line breaks in attribute values into spaces, so they
        // survive only when written as character references. The last entry has a four-byte UTF-8
        // character, a surrogate pair in QString, and a path of two spaces that must not be
        // trimmed.
        const QList<FxHeaderStruct> originals = {
            described("Bass & \"Drums\" <1>", "B&\"<", -2, 7, true, "/opt/vst/Bass & Co/it's.so"),
            described("tab\there\nlf\r\ncrlf\rcr", "\t\n\r ", 0, 1, false,
                      QString::fromUtf8("C:\\Plug-ins\\Ünïcödé 日本.dll")),
            described(QString::fromUtf8("Écho ÿ \xf0\x9d\x84\x9e"), QString::fromUtf8("Ünï"), 5, 3, true,
                      "  "),
        };
        OxlXml model(window.get());
        // The model gets copies, which keeps the originals independent for the comparison below.
        for (const FxHeaderStruct& e : originals)
            model.addVst(new FxHeaderStruct(e));
        ModalDriver driver;
        savePath(model, path);
        QVERIFY(model.isSaved());
        const QByteArray written = readAll(path);

        OxlXml reopened(window.get());
        openPath(reopened, path);
        QVERIFY(driver.seen().isEmpty());
        QCOMPARE(reopened.rowCount(), originals.size());
        QList<FxHeaderStruct*> sent;
        connect(&reopened, &OxlXml::validHeader, this, [&sent](FxHeaderStruct* data) { sent << data; });
        for (int row = 0; row < reopened.rowCount(); ++row)
            reopened.loadVst(reopened.index(row));
        QCOMPARE(sent.size(), originals.size());
        for (int i = 0; i < originals.size(); ++i) {
            QCOMPARE(sent[i]->name, originals[i].name);
            QCOMPARE(sent[i]->fxId, originals[i].fxId);
            QCOMPARE(sent[i]->fxVersion, originals[i].fxVersion);
            QCOMPARE(sent[i]->numParams, originals[i].numParams);
            QCOMPARE(sent[i]->isChunk, originals[i].isChunk);
            QCOMPARE(sent[i]->fxPath, originals[i].fxPath);
        }

        // Saving the reloaded list has to give the same bytes, so opening and saving again doesn't
        // alter a file.
        const QString again = dirHolder->filePath("again.oxl");
        savePath(reopened, again);
        QCOMPARE(readAll(again), written);
    }

    void reportsASaveIntoAMissingDirectory() {
        const QString path = dirHolder->filePath("no/such/dir/list.oxl");
        for (bool startSaved : {true, false}) {
            OxlXml model(window.get());
            model.addVst(entry("Alpha"));
            if (startSaved)
                savePath(model, dirHolder->filePath("ok.oxl"));
            QCOMPARE(model.isSaved(), startSaved);
            ModalDriver driver;
            driver.pressButton(QMessageBox::Ok);
            savePath(model, path);
            QVERIFY(driver.problems().isEmpty());
            QCOMPARE(driver.seen().size(), 1);
            QCOMPARE(driver.seen()[0].title, QString("Saving VST List"));
            QCOMPARE(driver.seen()[0].text, "Error opening file: " + path);
            QCOMPARE(driver.seen()[0].icon, QMessageBox::Critical);
            QCOMPARE(driver.seen()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
            // A failed save leaves the flag as it was, and the checks below make sure that the
            // missing folders weren't created along the way.
            QCOMPARE(model.isSaved(), startSaved);
            QVERIFY(!QFile::exists(path));
            QVERIFY(!QDir(dirHolder->filePath("no")).exists());
        }
    }

    // The earlier file has to survive byte for byte, so a save that truncated its target before
    // writing would fail here. The final listing also rules out a partial file left beside it.
    void keepsTheOldListWhenASaveFails() {
        const QString path = dirHolder->filePath("kept.oxl");
        OxlXml model(window.get());
        model.addVst(entry("Alpha", "AAAA", 1, 2, false, ""));
        savePath(model, path);
        const QByteArray old = readAll(path);
        QCOMPARE(old,
                 QByteArray("<oxl_vst_list>\n"
                            " <vst name=\"Alpha\" fx_id=\"AAAA\" fx_version=\"1\" nb_param=\"2\" chunk=\"0\" "
                            "fx_path=\"\"/>\n"
                            "</oxl_vst_list>\n"));
        // Larger than the limit below, so the new list can only be written in part.
        model.addVst(entry(QString(4000, QLatin1Char('n'))));
        QVERIFY(!model.isSaved());

        ModalDriver driver;
        driver.pressButton(QMessageBox::Ok);
        {
            // The limit holds for the whole process, test log included, so the braces end it right
            // after the save. The old list fits within 1024 bytes, while the new 4000-letter name
            // alone exceeds them.
            FileSizeLimit limit(1024);
            QVERIFY(limit.active);
            savePath(model, path);
        }
        QVERIFY(driver.problems().isEmpty());
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(driver.seen()[0].title, QString("Saving VST List"));
        // A write that fails partway is reported with the same text as a file that can't be
        // opened.
        QCOMPARE(driver.seen()[0].text, "Error opening file: " + path);
        QCOMPARE(driver.seen()[0].icon, QMessageBox::Critical);
        QVERIFY(!model.isSaved());
        QCOMPARE(readAll(path), old);
        QCOMPARE(QDir(dirHolder->path()).entryList(QDir::Files), QStringList{"kept.oxl"});
    }

private:
    // Held by pointer so that init can replace both; plain members would last for the whole run.
    std::unique_ptr<QTemporaryDir> dirHolder;
    std::unique_ptr<QWidget> window;
};

// The message boxes need the QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestOxlXml)
#include "tst_oxlxml.moc"
