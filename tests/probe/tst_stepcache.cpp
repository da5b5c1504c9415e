#include "host/VstPluginHost.h"
#include "probe/StepCache.h"
#include "probe/StepSweep.h"

#include "FileBytes.h"
#include "TestPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// The steps kept per plug-in: written after a sweep, read instead of one, and swept again over any file that
// is damaged or written for another plug-in.
namespace {
// "StTr" as a big-endian number, in hexadecimal, and the fixture's vendor version.
const QString kTransposeFile = QStringLiteral("steps-53745472-1.json");

using Edit = std::function<void(QJsonObject*)>;

QJsonObject readJson(const QString& path) {
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

bool writeJson(const QString& path, const QJsonObject& o) {
    return writeFileBytes(path, QJsonDocument(o).toJson());
}

// The first level of the first stepped parameter.
QJsonObject firstLevel(const QJsonObject& o) {
    return o.value("stepped").toArray().at(0).toObject().value("levels").toArray().at(0).toObject();
}

// o with its first stepped parameter's levels edited by change.
void editLevels(QJsonObject* o, const std::function<void(QJsonArray*)>& change) {
    QJsonArray stepped = o->value("stepped").toArray();
    QJsonObject p = stepped.at(0).toObject();
    QJsonArray levels = p.value("levels").toArray();
    change(&levels);
    p.insert("levels", levels);
    stepped.replace(0, p);
    o->insert("stepped", stepped);
}
} // namespace
Q_DECLARE_METATYPE(Edit)

class TestStepCache : public QObject {
    Q_OBJECT
private slots:
    void sweptOnceThenRead();
    void damagedOrForeignFilesAreSweptAgain_data();
    void damagedOrForeignFilesAreSweptAgain();
    void aFolderThatCannotBeWrittenStillGivesTheSteps();
};

void TestStepCache::sweptOnceThenRead() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("cache/oxlumen");
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_transpose")), 0);
    Status saved;
    const ParameterSteps swept = StepCache::stepsOf(host, folder, &saved);
    QVERIFY2(saved.ok(), qPrintable(saved.message()));
    QCOMPARE(swept.levels.at(0).size(), 25);
    const QString file = folder + "/" + kTransposeFile;
    QJsonObject o = readJson(file);
    QCOMPARE(o.value("parameters").toInt(), 3);
    QCOMPARE(o.value("stepped").toArray().size(), 1);
    QCOMPARE(firstLevel(o).value("text").toString(), QStringLiteral("-12"));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{kTransposeFile});

    // What the file says is taken as it is, with no sweep.
    editLevels(&o, [](QJsonArray* levels) {
        QJsonObject level = levels->at(0).toObject();
        level.insert("text", "kept");
        levels->replace(0, level);
    });
    QVERIFY(writeJson(file, o));
    const ParameterSteps kept = StepCache::stepsOf(host, folder, &saved);
    QVERIFY(saved.ok());
    QCOMPARE(kept.texts.at(0).at(0), QStringLiteral("kept"));
    QCOMPARE(kept.levels, swept.levels);
}

void TestStepCache::damagedOrForeignFilesAreSweptAgain_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Edit>("edit");
    const Edit none;
    const auto set = [](const char* key, const QJsonValue& value) {
        return Edit([key, value](QJsonObject* o) { o->insert(key, value); });
    };
    const auto levels = [](const std::function<void(QJsonArray*)>& change) {
        return Edit([change](QJsonObject* o) { editLevels(o, change); });
    };
    QTest::newRow("not JSON") << QByteArray("steps?") << none;
    QTest::newRow("cut short") << QByteArray("{\"format\": \"oxlumen-steps\", \"version\": 1, \"id\"")
                               << none;
    QTest::newRow("empty") << QByteArray() << none;
    QTest::newRow("another format") << QByteArray() << set("format", "oxlumen-match");
    QTest::newRow("another ID") << QByteArray() << set("id", 1);
    QTest::newRow("another version") << QByteArray() << set("plugin_version", 2);
    QTest::newRow("another name") << QByteArray() << set("name", "OxlSwitch");
    QTest::newRow("another parameter count") << QByteArray() << set("parameters", 4);
    QTest::newRow("a parameter beyond the count")
        << QByteArray() << set("stepped", QJsonArray{QJsonObject{{"index", 3}, {"levels", QJsonArray{}}}});
    QTest::newRow("one level") << QByteArray() << levels([](QJsonArray* l) {
        while (l->size() > 1)
            l->removeLast();
    });
    QTest::newRow("levels out of order") << QByteArray() << levels([](QJsonArray* l) {
        const QJsonValue first = l->at(0);
        l->replace(0, l->at(1));
        l->replace(1, first);
    });
    QTest::newRow("a value above 1") << QByteArray() << levels([](QJsonArray* l) {
        QJsonObject last = l->last().toObject();
        last.insert("value", 1.5);
        l->replace(l->size() - 1, last);
    });
    QTest::newRow("a level without its text") << QByteArray() << levels([](QJsonArray* l) {
        QJsonObject first = l->at(0).toObject();
        first.remove("text");
        l->replace(0, first);
    });
}

// The file, made from a good one by edit or given as bytes, is not used: the steps are swept and the file
// replaced by the sweep's.
void TestStepCache::damagedOrForeignFilesAreSweptAgain() {
    QFETCH(QByteArray, bytes);
    QFETCH(Edit, edit);
    QTemporaryDir dir;
    const QString file = dir.filePath(kTransposeFile);
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_transpose")), 0);
    const ParameterSteps swept = StepSweep::sweep(host);
    Status saved;
    StepCache::stepsOf(host, dir.path(), &saved);
    const QByteArray good = fileBytes(file);
    QJsonObject o = readJson(file);
    if (edit) {
        edit(&o);
        QVERIFY(writeJson(file, o));
    } else {
        QVERIFY(writeFileBytes(file, bytes));
    }
    QVERIFY(!StepCache::read(file, StepCache::Key::of(host)).ok());

    const ParameterSteps steps = StepCache::stepsOf(host, dir.path(), &saved);
    QVERIFY2(saved.ok(), qPrintable(saved.message()));
    QCOMPARE(steps.levels, swept.levels);
    QCOMPARE(steps.texts, swept.texts);
    QCOMPARE(fileBytes(file), good);
}

// The cache is a saving, not a need: a folder that is a file gives the sweep's steps and says why nothing
// was kept.
void TestStepCache::aFolderThatCannotBeWrittenStillGivesTheSteps() {
    QTemporaryDir dir;
    QVERIFY(writeFileBytes(dir.filePath("taken"), "a file"));
    VstPluginHost host;
    QCOMPARE(host.load(fixturePlugin("fx_switch")), 0);
    Status saved;
    const ParameterSteps steps = StepCache::stepsOf(host, dir.filePath("taken"), &saved);
    QVERIFY(!saved.ok());
    QVERIFY2(saved.message().contains(dir.filePath("taken")), qPrintable(saved.message()));
    QCOMPARE(steps.texts.at(0), (QStringList{"Sine", "Square"}));
}

QTEST_GUILESS_MAIN(TestStepCache)
#include "tst_stepcache.moc"
