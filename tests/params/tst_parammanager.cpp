/*
 * Checks the ParamManager table model from the outside: cell texts and flags, edits, change
 * signals and the random values it draws for its rows. The usual test sizes a model, fills rows
 * with setParam, acts through the model interface or drawValue, and compares the outcome. Where
 * exact draws matter, ScriptedDraws supplies the raw random numbers and counts how many were
 * taken; other tests use a fixed seed. Rows count from 1 in setParam and param but from 0 in model
 * indexes and drawValue, so one row goes by two numbers. Settings are compared by bit pattern, so
 * even a reordered float calculation can fail a test.
 */
#include "FloatBits.h"
#include "ParamRows.h"
#include "ScriptedDraws.h"

#include "params/ParamManager.h"
#include "params/RandomGenerator.h"

#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

#include <cmath>

// Lets a ParamSetting travel through a QVariant, which the test tables with a ParamSetting column
// need. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(ParamSetting)

namespace {
// What the table is rebuilt with for a new plug-in.
ParamSetting rebuilt(const QString& name) {
    // The numbers are min, max, mid, dev and val, in that order. Several tests spell out the texts
    // they lead to, such as "max: 1", "mid: 0.5" and "dev: 0.01", so changing one here means
    // changing those too.
    return paramSetting(name, Uniform, 0.0f, 1.0f, 0.5f, 0.01f, 0.0f);
}

// Builds the text for a failed comparison. Doubles are printed with six significant digits, so two
// settings that differ only in their last bits can look the same in the message although
// sameSetting tells them apart.
QString describe(const ParamSetting& s) {
    return QStringLiteral("%1 mode %2 min %3 max %4 mid %5 dev %6 val %7")
        .arg(s.name)
        .arg(int(s.mode))
        .arg(double(s.min))
        .arg(double(s.max))
        .arg(double(s.mid))
        .arg(double(s.dev))
        .arg(double(s.val));
}

// Floats are compared by their bits and not with ==, so a result that is off by one unit in the
// last place counts as different, and so do 0 and -0.
bool sameSetting(const ParamSetting& a, const ParamSetting& b) {
    return a.name == b.name && a.mode == b.mode && bitsOf(a.min) == bitsOf(b.min) &&
           bitsOf(a.max) == bitsOf(b.max) && bitsOf(a.mid) == bitsOf(b.mid) &&
           bitsOf(a.dev) == bitsOf(b.dev) && bitsOf(a.val) == bitsOf(b.val);
}

// A macro and not a function, so that a failure is reported at the caller's line and leaves the
// calling test at once. Both arguments appear twice in the expansion, so pass only expressions
// without side effects; a call that takes a random draw does not belong here.
#define COMPARE_SETTING(actual, expected)                                                                    \
    QVERIFY2(sameSetting(actual, expected),                                                                  \
             qPrintable(QStringLiteral("got %1, want %2").arg(describe(actual), describe(expected))))

// Expected for the name column and for the last cell of a constant row, which has no second number
// to edit.
const Qt::ItemFlags kReadOnly = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
const Qt::ItemFlags kEditable = kReadOnly | Qt::ItemIsEditable;
} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase before the
// rest. A slot whose name ends in _data fills the table for the slot of the same name without the
// suffix, which then runs once per table row. A new test must be declared here to run, and the two
// names of a pair must match exactly.
class TestParamManager : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void freshModelIsEmpty();
    void resize_data();
    void resize();
    void resizeDropsPersistentIndexesOfRemovedRows();
    void resizeUpdatesAView();
    void headerData_data();
    void headerData();
    void data_data();
    void data();
    void modeIcons_data();
    void modeIcons();
    void indexesOutsideTheTable();
    void flags_data();
    void flags();
    void setData_data();
    void setData();
    void setDataRefusesOtherRoles_data();
    void setDataRefusesOtherRoles();
    void switchingModeKeepsTheNumbers();
    void setParam();
    void setParamOutsideIsIgnored_data();
    void setParamOutsideIsIgnored();

    void drawConstantTakesNoDraw();
    void drawUniform_data();
    void drawUniform();
    void drawNormalRetries_data();
    void drawNormalRetries();
    void drawNormalRejectsNotANumber();
    void drawNormalWithoutSpreadGivesMid();
    void drawNormalStaysInsideTwoSpreads();
    void drawOutsideGivesZero_data();
    void drawOutsideGivesZero();
    void drawKeepsTheSettings();
    void seededModelsRepeatTheirDraws();
    void timeOfDaySeedIsWithinADay();

    void setRandomModeForAll_data();
    void setRandomModeForAll();
    void setRandomModeForAllOnAnEmptyTable();
    void totalRandomDrawsEveryRow();
    void totalRandomRejectsTheTwoHighestRawDraws_data();
    void totalRandomRejectsTheTwoHighestRawDraws();
    void totalRandomGivesEachModeAThird();
    void totalRandomSeeded();
};

void TestParamManager::initTestCase() {
    // Makes the images under :/images available, which modeIcons loads. Resources linked in from a
    // static library are not registered without this call.
    Q_INIT_RESOURCE(oxlumen);
    // QSignalSpy can only record arguments whose types are registered. These two are the arguments
    // of layoutChanged, which resize spies on.
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
}

void TestParamManager::freshModelIsEmpty() {
    ParamManager model;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.columnCount(model.index(0, 0)), 4);
}

void TestParamManager::resize_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("expected");
    QTest::newRow("grow") << 0 << 3 << 3;
    QTest::newRow("shrink") << 5 << 2 << 2;
    QTest::newRow("to nothing") << 4 << 0 << 0;
    QTest::newRow("negative is nothing") << 4 << -3 << 0;
}

// Fills the table with p1, p2 and so on, resizes it once more and looks at each remaining row.
// Going from 5 rows to 2 must leave p1 and p2 as they were, while going from 0 to 3 must give
// three rows with default settings.
void TestParamManager::resize() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, expected);
    ParamManager model;
    model.resize(first);
    for (int row = 1; row <= first; ++row)
        model.setParam(row, rebuilt(QStringLiteral("p%1").arg(row)));

    // Created after the first resize and the filling, so that the single layoutChanged counted
    // below belongs to the second resize alone.
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    model.resize(second);
    QCOMPARE(layout.count(), 1);
    QCOMPARE(model.rowCount(), expected);
    for (int row = 0; row < expected; ++row) {
        // Rows below the old size keep their settings. Rows added by the resize have no name, are
        // uniform and run from 0 to 0, hence "max: 0" where a filled row shows "max: 1".
        const bool kept = row < first;
        QCOMPARE(model.data(model.index(row, 0)).toString(),
                 kept ? QStringLiteral("p%1").arg(row + 1) : QString());
        QCOMPARE(model.data(model.index(row, 1)).toString(), QStringLiteral("uniform"));
        QCOMPARE(model.data(model.index(row, 2)).toString(), QStringLiteral("min: 0"));
        QCOMPARE(model.data(model.index(row, 3)).toString(),
                 kept ? QStringLiteral("max: 1") : QStringLiteral("max: 0"));
    }
}

// A view keeps its selection and current cell as persistent indexes, so shrinking must invalidate
// those on removed rows. From 5 rows to 2, the index at row 1 survives in place and the one at row
// 4 becomes invalid.
void TestParamManager::resizeDropsPersistentIndexesOfRemovedRows() {
    ParamManager model;
    model.resize(5);
    QPersistentModelIndex kept(model.index(1, 2));
    QPersistentModelIndex dropped(model.index(4, 1));
    model.resize(2);
    QVERIFY(kept.isValid());
    QCOMPARE(kept.row(), 1);
    QCOMPARE(kept.column(), 2);
    QVERIFY(!dropped.isValid());
}

// Uses a real view to show that the model announces its size changes: the vertical header has 7
// sections only if the view was told of the new rows. The clear in between checks that growing
// again after being emptied also reaches the view.
void TestParamManager::resizeUpdatesAView() {
    ParamManager model;
    QTableView view;
    view.setModel(&model);
    view.show();
    model.resize(7);
    QCOMPARE(view.verticalHeader()->count(), 7);
    model.clear();
    model.resize(2);
    QCOMPARE(view.verticalHeader()->count(), 2);
    QCOMPARE(view.model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
}

void TestParamManager::headerData_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("name") << 0 << int(Qt::Horizontal) << int(Qt::DisplayRole)
                          << QVariant(QStringLiteral("name"));
    QTest::newRow("mode") << 1 << int(Qt::Horizontal) << int(Qt::DisplayRole)
                          << QVariant(QStringLiteral("random mode"));
    QTest::newRow("val 1") << 2 << int(Qt::Horizontal) << int(Qt::DisplayRole)
                           << QVariant(QStringLiteral("val 1"));
    QTest::newRow("val 2") << 3 << int(Qt::Horizontal) << int(Qt::DisplayRole)
                           << QVariant(QStringLiteral("val 2"));
    // Section 4 is one past the last column and still yields a string. The unsupported roles at
    // the end of the table give an invalid variant instead, and the test keeps the two cases
    // apart.
    QTest::newRow("beyond the columns")
        << 4 << int(Qt::Horizontal) << int(Qt::DisplayRole) << QVariant(QString(""));
    QTest::newRow("first row") << 0 << int(Qt::Vertical) << int(Qt::DisplayRole)
                               << QVariant(QStringLiteral("1"));
    QTest::newRow("tenth row") << 9 << int(Qt::Vertical) << int(Qt::DisplayRole)
                               << QVariant(QStringLiteral("10"));
    QTest::newRow("edit role") << 0 << int(Qt::Horizontal) << int(Qt::EditRole) << QVariant();
    QTest::newRow("tool tip") << 0 << int(Qt::Vertical) << int(Qt::ToolTipRole) << QVariant();
}

void TestParamManager::headerData() {
    QFETCH(int, section);
    QFETCH(int, orientation);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    ParamManager model;
    model.resize(10);
    const QVariant header = model.headerData(section, Qt::Orientation(orientation), role);
    // Validity is compared first because an invalid variant also converts to an empty string, so
    // comparing the texts alone could not tell no header from an empty one.
    QCOMPARE(header.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(header.userType(), int(QMetaType::QString));
        QCOMPARE(header.toString(), expected.toString());
    }
}

// Lists what a cell returns for each column, mode and role. Columns 2 and 3 depend on the mode:
// min and max for uniform, mid and dev for normal, val and a single space for constant. Only the
// mode column answers the edit role, with the number of the mode, while the number columns give
// nothing for it.
void TestParamManager::data_data() {
    QTest::addColumn<ParamSetting>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const ParamSetting uniform = rebuilt(QStringLiteral("Cutoff"));
    ParamSetting normal = uniform;
    normal.mode = Normal;
    ParamSetting constant = uniform;
    constant.mode = Constant;
    const int display = Qt::DisplayRole;
    const int edit = Qt::EditRole;
    const int decoration = Qt::DecorationRole;

    QTest::newRow("name") << uniform << 0 << display << QVariant(QStringLiteral("Cutoff"));
    QTest::newRow("empty name") << ParamSetting() << 0 << display << QVariant(QString());
    QTest::newRow("name, edit role") << uniform << 0 << edit << QVariant();
    QTest::newRow("name, decoration") << uniform << 0 << decoration << QVariant();

    QTest::newRow("uniform text") << uniform << 1 << display << QVariant(QStringLiteral("uniform"));
    QTest::newRow("normal text") << normal << 1 << display << QVariant(QStringLiteral("normal"));
    QTest::newRow("constant text") << constant << 1 << display << QVariant(QStringLiteral("constant"));
    QTest::newRow("uniform mode") << uniform << 1 << edit << QVariant(0);
    QTest::newRow("normal mode") << normal << 1 << edit << QVariant(1);
    QTest::newRow("constant mode") << constant << 1 << edit << QVariant(2);

    QTest::newRow("min") << uniform << 2 << display << QVariant(QStringLiteral("min: 0"));
    QTest::newRow("max") << uniform << 3 << display << QVariant(QStringLiteral("max: 1"));
    QTest::newRow("mid") << normal << 2 << display << QVariant(QStringLiteral("mid: 0.5"));
    QTest::newRow("dev") << normal << 3 << display << QVariant(QStringLiteral("dev: 0.01"));
    QTest::newRow("val") << constant << 2 << display << QVariant(QStringLiteral("val: 0"));
    QTest::newRow("constant's second cell") << constant << 3 << display << QVariant(QStringLiteral(" "));
    QTest::newRow("min, edit role") << uniform << 2 << edit << QVariant();
    QTest::newRow("max, edit role") << uniform << 3 << edit << QVariant();
    QTest::newRow("val, decoration") << constant << 2 << decoration << QVariant();

    // Six significant digits, trailing zeros dropped, exponent for small numbers.
    QTest::newRow("six digits") << paramSetting(QString(), Normal, 0, 0, 0.123456789f, 0.000012345f, 0) << 2
                                << display << QVariant(QStringLiteral("mid: 0.123457"));
    QTest::newRow("exponent") << paramSetting(QString(), Normal, 0, 0, 0, 0.00001f, 0) << 3 << display
                              << QVariant(QStringLiteral("dev: 1e-05"));
    QTest::newRow("one third") << paramSetting(QString(), Uniform, 1.0f / 3.0f, 1, 0, 0, 0) << 2 << display
                               << QVariant(QStringLiteral("min: 0.333333"));
    QTest::newRow("large") << paramSetting(QString(), Constant, 0, 0, 0, 0, 1234567.0f) << 2 << display
                           << QVariant(QStringLiteral("val: 1.23457e+06"));
    QTest::newRow("tool tip") << uniform << 1 << int(Qt::ToolTipRole) << QVariant();
    QTest::newRow("font") << uniform << 2 << int(Qt::FontRole) << QVariant();
}

void TestParamManager::data() {
    QFETCH(ParamSetting, row);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    ParamManager model;
    model.resize(2);
    // Row 2 for setParam is row 1 for the index below. Using the second row of two means that a
    // mix-up of the two ways of counting would read the untouched first row and fail.
    model.setParam(2, row);
    const QVariant value = model.data(model.index(1, column), role);
    QCOMPARE(value.isValid(), expected.isValid());
    if (expected.isValid()) {
        // Comparing variants may convert one side to the type of the other, so the type is checked
        // on its own. The mode must come back as an int, not as something that merely converts to
        // the same number.
        QCOMPARE(value.userType(), expected.userType());
        QCOMPARE(value, expected);
    }
}

void TestParamManager::modeIcons_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("image");
    QTest::newRow("uniform") << int(Uniform) << QStringLiteral(":/images/uniform.png");
    QTest::newRow("normal") << int(Normal) << QStringLiteral(":/images/normal.png");
    QTest::newRow("constant") << int(Constant) << QStringLiteral(":/images/constant.png");
}

// Sets the mode by an edit and compares the icon of the mode cell, pixel by pixel, with the image
// file it should show.
void TestParamManager::modeIcons() {
    QFETCH(int, mode);
    QFETCH(QString, image);
    ParamManager model;
    model.resize(1);
    QVERIFY(model.setData(model.index(0, 1), mode));
    const QVariant value = model.data(model.index(0, 1), Qt::DecorationRole);
    QCOMPARE(value.userType(), int(QMetaType::QIcon));
    const QIcon icon = qvariant_cast<QIcon>(value);
    const QImage expected(image);
    // Without this check, a missing resource would leave nothing but a null image to compare with.
    QVERIFY(!expected.isNull());
    // The pixmap is asked for at the size of the image, so no scaling alters the pixels. Both
    // sides are converted to one format because images in different formats do not compare equal
    // in a dependable way.
    QCOMPARE(icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// Tries three kinds of index that do not name a cell of the model: an invalid one, one that
// belongs to another model, and one made before the table was cleared. Reading gives an invalid
// variant, editing is refused without a signal, and the flags are reduced to enabled.
void TestParamManager::indexesOutsideTheTable() {
    ParamManager model;
    model.resize(2);
    ParamManager other;
    other.resize(5);
    const QModelIndex foreign = other.index(3, 1);
    const QModelIndex stale = model.index(1, 3);
    model.clear();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    for (const QModelIndex& index : {QModelIndex(), foreign, stale}) {
        QVERIFY(!model.data(index).isValid());
        QVERIFY(!model.data(index, Qt::EditRole).isValid());
        QCOMPARE(model.flags(index), Qt::ItemFlags(Qt::ItemIsEnabled));
        QVERIFY(!model.setData(index, 1));
    }
    QCOMPARE(changed.count(), 0);
    // The foreign index is still good for its own model, where a default row has mode 0, uniform.
    // So the refusals above come from asking the wrong model and not from a broken index.
    QCOMPARE(other.data(foreign, Qt::EditRole), QVariant(0));
}

void TestParamManager::flags_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("expected");
    const struct {
        const char* name;
        eRandomMode mode;
    } modes[] = {{"uniform", Uniform}, {"normal", Normal}, {"constant", Constant}};
    for (const auto& m : modes) {
        for (int column = 0; column < 4; ++column) {
            // The name is read-only in each mode. The other cells can be edited, except the last
            // one of a constant row, so the twelve cases hold four read-only cells.
            Qt::ItemFlags expected = column == 0 ? kReadOnly : kEditable;
            if (m.mode == Constant && column == 3)
                expected = kReadOnly;
            QTest::addRow("%s, column %d", m.name, column) << int(m.mode) << column << int(expected);
        }
    }
}

void TestParamManager::flags() {
    QFETCH(int, mode);
    QFETCH(int, column);
    QFETCH(int, expected);
    ParamManager model;
    model.resize(1);
    model.setParam(1, paramSetting(QStringLiteral("x"), eRandomMode(mode), 0, 1, 0.5f, 0.01f, 0));
    QCOMPARE(int(model.flags(model.index(0, column))), expected);
}

// Each row gives a setting, an edit and the setting expected afterwards. Which field an edit of
// column 2 or 3 reaches depends on the mode of the row. Bounds cannot cross: with min 0.2 and max
// 0.6, a new min of 0.8 is stored as 0.6, and with min 0.6 a new max of 0.2 becomes 0.6.
void TestParamManager::setData_data() {
    QTest::addColumn<ParamSetting>("before");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<ParamSetting>("after");

    const QString n = QStringLiteral("Gain");
    const ParamSetting u = paramSetting(n, Uniform, 0.2f, 0.6f, 0.5f, 0.01f, 0.3f);
    const ParamSetting g = paramSetting(n, Normal, 0.2f, 0.6f, 0.5f, 0.01f, 0.3f);
    const ParamSetting c = paramSetting(n, Constant, 0.2f, 0.6f, 0.5f, 0.01f, 0.3f);

    // An edit that changes nothing is still accepted. For this row, for the unknown modes 5 and -1
    // and for the constant's second cell, setData returns true and sends its signal while the
    // setting stays as it was.
    QTest::newRow("name is not edited") << u << 0 << QVariant(QStringLiteral("Other")) << u;
    QTest::newRow("mode to normal") << u << 1 << QVariant(1) << g;
    QTest::newRow("mode to constant") << g << 1 << QVariant(2) << c;
    QTest::newRow("mode to uniform") << c << 1 << QVariant(0) << u;
    QTest::newRow("mode 5 is kept") << g << 1 << QVariant(5) << g;
    QTest::newRow("mode -1 is kept") << c << 1 << QVariant(-1) << c;

    QTest::newRow("min") << u << 2 << QVariant(0.1f)
                         << paramSetting(n, Uniform, 0.1f, 0.6f, 0.5f, 0.01f, 0.3f);
    QTest::newRow("min above max stops at max")
        << paramSetting(n, Uniform, 0.2f, 0.6f, 0.5f, 0.01f, 0.3f) << 2 << QVariant(0.8f)
        << paramSetting(n, Uniform, 0.6f, 0.6f, 0.5f, 0.01f, 0.3f);
    QTest::newRow("min equal to max")
        << u << 2 << QVariant(0.6f) << paramSetting(n, Uniform, 0.6f, 0.6f, 0.5f, 0.01f, 0.3f);
    QTest::newRow("max") << u << 3 << QVariant(0.9f)
                         << paramSetting(n, Uniform, 0.2f, 0.9f, 0.5f, 0.01f, 0.3f);
    QTest::newRow("max below min stops at min")
        << paramSetting(n, Uniform, 0.6f, 0.7f, 0.5f, 0.01f, 0.3f) << 3 << QVariant(0.2f)
        << paramSetting(n, Uniform, 0.6f, 0.6f, 0.5f, 0.01f, 0.3f);
    QTest::newRow("max equal to min")
        << u << 3 << QVariant(0.2f) << paramSetting(n, Uniform, 0.2f, 0.2f, 0.5f, 0.01f, 0.3f);
    // Compared in double precision: 0.6 as a double lies below the float nearest 0.6.
    QTest::newRow("min as double just below max")
        << u << 2 << QVariant(0.6) << paramSetting(n, Uniform, 0.6f, 0.6f, 0.5f, 0.01f, 0.3f);
    QTest::newRow("mid") << g << 2 << QVariant(0.75f)
                         << paramSetting(n, Normal, 0.2f, 0.6f, 0.75f, 0.01f, 0.3f);
    QTest::newRow("dev") << g << 3 << QVariant(0.2f) << paramSetting(n, Normal, 0.2f, 0.6f, 0.5f, 0.2f, 0.3f);
    QTest::newRow("val") << c << 2 << QVariant(0.9f)
                         << paramSetting(n, Constant, 0.2f, 0.6f, 0.5f, 0.01f, 0.9f);
    QTest::newRow("constant's second cell") << c << 3 << QVariant(0.9f) << c;
    // Text that does not parse as a number converts to 0, so val drops from 0.3 to 0 and the edit
    // is not refused.
    QTest::newRow("text that is no number") << c << 2 << QVariant(QStringLiteral("abc"))
                                            << paramSetting(n, Constant, 0.2f, 0.6f, 0.5f, 0.01f, 0.0f);
}

void TestParamManager::setData() {
    QFETCH(ParamSetting, before);
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(ParamSetting, after);
    ScriptedDraws draws;
    ParamManager model(draws.generator());
    model.resize(1);
    model.setParam(1, before);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex index = model.index(0, column);
    // The edit role is accepted in each column, the name included, so the true result says only
    // that the index and role were valid and not that a value changed.
    QVERIFY(model.setData(index, value, Qt::EditRole));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), index);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), index);
    // An empty list of roles tells views that any role may have changed. That matters for the mode
    // cell, where one edit alters the text, the icon and the edit value together.
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>());
    COMPARE_SETTING(model.param(1), after);
}

void TestParamManager::setDataRefusesOtherRoles_data() {
    QTest::addColumn<int>("role");
    QTest::newRow("display") << int(Qt::DisplayRole);
    QTest::newRow("decoration") << int(Qt::DecorationRole);
    QTest::newRow("tool tip") << int(Qt::ToolTipRole);
    QTest::newRow("user") << int(Qt::UserRole);
}

// Offers values that would change columns 1 to 3 under the edit role: mode 2, and 0.9 against
// bounds of 0.2 and 0.6. Under the other roles nothing may be stored or signalled.
void TestParamManager::setDataRefusesOtherRoles() {
    QFETCH(int, role);
    ParamManager model;
    model.resize(1);
    const ParamSetting before = paramSetting(QStringLiteral("Gain"), Uniform, 0.2f, 0.6f, 0.5f, 0.01f, 0.3f);
    model.setParam(1, before);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int column = 0; column < 4; ++column)
        QVERIFY(!model.setData(model.index(0, column), column == 1 ? QVariant(2) : QVariant(0.9f), role));
    QCOMPARE(changed.count(), 0);
    COMPARE_SETTING(model.param(1), before);
}

// Takes one row from uniform to normal to constant and back. The two number cells show other
// fields in each mode, but the fields behind them are kept, so the edited 0.25 and 0.75 reappear
// at the end.
void TestParamManager::switchingModeKeepsTheNumbers() {
    ParamManager model;
    model.resize(1);
    model.setParam(1, rebuilt(QStringLiteral("Drive")));
    QVERIFY(model.setData(model.index(0, 2), 0.25f));
    QVERIFY(model.setData(model.index(0, 3), 0.75f));
    const ParamSetting edited = model.param(1);

    QVERIFY(model.setData(model.index(0, 1), int(Normal)));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("mid: 0.5"));
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("dev: 0.01"));
    QVERIFY(model.setData(model.index(0, 1), int(Constant)));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("val: 0"));
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral(" "));
    QVERIFY(model.setData(model.index(0, 1), int(Uniform)));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("min: 0.25"));
    QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("max: 0.75"));
    COMPARE_SETTING(model.param(1), edited);
}

void TestParamManager::setParam() {
    ParamManager model;
    model.resize(3);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const ParamSetting s = paramSetting(QStringLiteral("Resonance"), Normal, 0.1f, 0.2f, 0.3f, 0.04f, 0.5f);
    // Replaces the second row. The signal must span that whole row, from column 0 to column 3 at
    // index row 1, and the rows on either side must keep their defaults.
    model.setParam(2, s);
    COMPARE_SETTING(model.param(2), s);
    COMPARE_SETTING(model.param(1), ParamSetting());
    COMPARE_SETTING(model.param(3), ParamSetting());
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("Resonance"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 3));
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>());
}

// With two rows, setParam accepts 1 and 2. Row 0 is therefore outside, although it would be a
// valid row in a model index.
void TestParamManager::setParamOutsideIsIgnored_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("row 0") << 0;
    QTest::newRow("negative") << -1;
    QTest::newRow("one past the end") << 3;
}

void TestParamManager::setParamOutsideIsIgnored() {
    QFETCH(int, row);
    ParamManager model;
    model.resize(2);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setParam(row, rebuilt(QStringLiteral("x")));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model.rowCount(), 2);
    COMPARE_SETTING(model.param(1), ParamSetting());
    COMPARE_SETTING(model.param(2), ParamSetting());
}

// A constant row returns val bit for bit and leaves the random source alone, so its presence does
// not shift the draws of the rows that follow.
void TestParamManager::drawConstantTakesNoDraw() {
    ScriptedDraws draws;
    ParamManager model(draws.generator());
    model.resize(1);
    model.setParam(1, paramSetting(QStringLiteral("c"), Constant, 0, 1, 0.5f, 0.01f, 0.123456789f));
    QCOMPARE(bitsOf(model.drawValue(0)), bitsOf(0.123456789f));
    QCOMPARE(draws.taken(), 0);
}

// Raw draws run from 0 to 32767 and both ends can be reached: 0 gives min and 32767 gives max. In
// between the result is proportional: raw 324 in 0.1 to 0.9 is 0.1 + 0.8 * 324 / 32767, about
// 0.10791, which is the bit pattern in the last row.
void TestParamManager::drawUniform_data() {
    QTest::addColumn<float>("min");
    QTest::addColumn<float>("max");
    QTest::addColumn<int>("raw");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("raw 0 gives min") << 0.3f << 0.7f << 0 << bitsOf(0.3f);
    QTest::newRow("raw 32767 gives max") << 0.25f << 0.75f << 32767 << bitsOf(0.75f);
    QTest::newRow("equal bounds") << 0.4f << 0.4f << 20000 << bitsOf(0.4f);
    QTest::newRow("inside") << 0.1f << 0.9f << 324 << quint32(0x3ddd0020);
}

void TestParamManager::drawUniform() {
    QFETCH(float, min);
    QFETCH(float, max);
    QFETCH(int, raw);
    QFETCH(quint32, expected);
    ScriptedDraws draws({raw});
    ParamManager model(draws.generator());
    model.resize(1);
    model.setParam(1, paramSetting(QStringLiteral("u"), Uniform, min, max, 0.5f, 0.01f, 0));
    QCOMPARE(bitsOf(model.drawValue(0)), expected);
    // One draw is taken even when both bounds are equal, so the sequence for later rows does not
    // depend on the bounds.
    QCOMPARE(draws.taken(), 1);
}

void TestParamManager::drawNormalRetries_data() {
    QTest::addColumn<int>("outside");
    QTest::addColumn<quint32>("expected");
    // mid 0.95, dev 0.1: the largest positive z lands above 1, the largest negative one at 0.75001.
    QTest::newRow("first draw inside") << 0 << quint32(0x3f4000c1);
    // The limit is a hundred tries. After 99 misses the hundredth try may still succeed; after 100
    // misses the draw gives up and returns mid.
    QTest::newRow("hundredth draw inside") << 99 << quint32(0x3f4000c1);
    QTest::newRow("every draw outside") << 100 << bitsOf(0.95f);
}

void TestParamManager::drawNormalRetries() {
    QFETCH(int, outside);
    QFETCH(quint32, expected);
    // Each bell-shaped draw takes two raw draws: an accepted exponential one and the sign.
    QVector<int> script;
    // A last raw value of 1 makes the draw positive, and 0.95 plus nearly 0.2 is above 1, so it is
    // rejected. With 0 the same size is subtracted, which gives 0.75001 and is kept.
    for (int i = 0; i < outside; ++i)
        script << 12055 << 1;
    script << 12055 << 0;
    ScriptedDraws draws(script);
    ParamManager model(draws.generator());
    model.resize(1);
    model.setParam(1, paramSetting(QStringLiteral("n"), Normal, 0, 1, 0.95f, 0.1f, 0));
    QCOMPARE(bitsOf(model.drawValue(0)), expected);
    // Each try costs two raw draws: 2 for an immediate hit, 200 for a hit on the hundredth try.
    // With 100 misses it is also 200, so the good pair at the end of the script is never read.
    QCOMPARE(draws.taken(), 2 * qMin(outside + 1, 100));
}

// The range check must turn down a value that is not a number, for which each ordered comparison
// is false. A check written as "below 0 or above 1" would let it through.
void TestParamManager::drawNormalRejectsNotANumber() {
    // An infinite z times a zero spread is not a number, which is no value in [0, 1].
    ScriptedDraws draws({0, 1, 20000, 1});
    ParamManager model(draws.generator());
    model.resize(1);
    model.setParam(1, paramSetting(QStringLiteral("n"), Normal, 0, 1, 0.3f, 0.0f, 0));
    QCOMPARE(bitsOf(model.drawValue(0)), bitsOf(0.3f));
    // Two pairs were read: the first was rejected and the second, with a finite z, gave 0.3 + 0. A
    // count of 2 would mean that the first result had been accepted.
    QCOMPARE(draws.taken(), 4);
}

// With dev 0 each draw must equal mid exactly. The first row puts mid on the lower bound of 0, so
// the bound itself has to count as a valid value.
void TestParamManager::drawNormalWithoutSpreadGivesMid() {
    ParamManager model(7);
    model.resize(2);
    model.setParam(1, paramSetting(QStringLiteral("a"), Normal, 0, 1, 0.0f, 0.0f, 0));
    model.setParam(2, paramSetting(QStringLiteral("b"), Normal, 0, 1, 0.625f, 0.0f, 0));
    for (int i = 0; i < 1000; ++i) {
        QCOMPARE(model.drawValue(0), 0.0f);
        QCOMPARE(bitsOf(model.drawValue(1)), bitsOf(0.625f));
    }
}

// With mid 0.5 and dev 0.2, two spreads reach from 0.1 to 0.9. The extremes of 100000 draws must
// lie strictly inside these limits yet within 0.01 of them, which catches both a missing cut-off
// and one that is too tight.
void TestParamManager::drawNormalStaysInsideTwoSpreads() {
    ParamManager model(1234);
    model.resize(1);
    model.setParam(1, paramSetting(QStringLiteral("n"), Normal, 0, 1, 0.5f, 0.2f, 0));
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int i = 0; i < 100000; ++i) {
        const float v = model.drawValue(0);
        lowest = qMin(lowest, v);
        highest = qMax(highest, v);
    }
    QVERIFY2(lowest > 0.1f && lowest < 0.11f, qPrintable(QString::number(double(lowest))));
    QVERIFY2(highest < 0.9f && highest > 0.89f, qPrintable(QString::number(double(highest))));
}

void TestParamManager::drawOutsideGivesZero_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("negative") << -1;
    QTest::newRow("one past the end") << 2;
    QTest::newRow("far beyond") << 100000;
}

void TestParamManager::drawOutsideGivesZero() {
    QFETCH(int, index);
    ScriptedDraws draws;
    ParamManager model(draws.generator());
    model.resize(2);
    // Both rows hold 0.7, so the 0 expected below cannot come from an index that was clamped to a
    // real row.
    model.setParam(1, paramSetting(QStringLiteral("c"), Constant, 0, 1, 0.5f, 0.01f, 0.7f));
    model.setParam(2, paramSetting(QStringLiteral("c"), Constant, 0, 1, 0.5f, 0.01f, 0.7f));
    // drawValue counts rows from 0, so with two rows index 2 is already outside. The result is 0
    // and no raw draw is taken.
    QCOMPARE(bitsOf(model.drawValue(index)), bitsOf(0.0f));
    QCOMPARE(draws.taken(), 0);
}

// Drawing only reads the table: after 100 rounds over one row of each mode, the settings are
// unchanged to the bit and no change was signalled. In particular, a drawn value is not written
// back to val.
void TestParamManager::drawKeepsTheSettings() {
    ParamManager model(99);
    model.resize(3);
    const ParamSetting rows[] = {paramSetting(QStringLiteral("u"), Uniform, 0.2f, 0.4f, 0.5f, 0.01f, 0),
                                 paramSetting(QStringLiteral("n"), Normal, 0, 1, 0.5f, 0.3f, 0),
                                 paramSetting(QStringLiteral("c"), Constant, 0, 1, 0.5f, 0.01f, 0.9f)};
    for (int row = 0; row < 3; ++row)
        model.setParam(row + 1, rows[row]);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 100; ++i)
        for (int row = 0; row < 3; ++row)
            model.drawValue(row);
    QCOMPARE(changed.count(), 0);
    for (int row = 0; row < 3; ++row)
        COMPARE_SETTING(model.param(row + 1), rows[row]);
}

void TestParamManager::seededModelsRepeatTheirDraws() {
    ParamManager first(31337);
    ParamManager second(31337);
    ParamManager other(31338);
    for (ParamManager* model : {&first, &second, &other}) {
        model->resize(2);
        model->setParam(1, rebuilt(QStringLiteral("u")));
        model->setParam(2, paramSetting(QStringLiteral("n"), Normal, 0, 1, 0.5f, 0.1f, 0));
    }
    QVector<float> a, b, c;
    // The draws of the models are interleaved on purpose. The first two can only agree if each
    // model has a generator of its own; with a shared one, each would receive a different part of
    // the sequence.
    for (int i = 0; i < 50; ++i) {
        for (int row = 0; row < 2; ++row) {
            a << first.drawValue(row);
            b << second.drawValue(row);
            c << other.drawValue(row);
        }
    }
    QCOMPARE(a, b);
    QVERIFY(a != c);
}

void TestParamManager::timeOfDaySeedIsWithinADay() {
    const int before = QTime(0, 0).secsTo(QTime::currentTime());
    const int seed = ParamManager::timeOfDaySeed();
    const int after = QTime(0, 0).secsTo(QTime::currentTime());
    // The seed is the number of seconds since midnight, so the highest is 23:59:59, or 24 * 3600 -
    // 1 = 86399.
    QVERIFY(seed >= 0 && seed <= 86399);
    // Around midnight the clock may wrap between the readings.
    QVERIFY((seed >= before && seed <= after) || after < before);
}

void TestParamManager::setRandomModeForAll_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::addColumn<int>("thirdFlags");
    QTest::newRow("uniform") << int(Uniform) << QStringLiteral("min: 0") << QStringLiteral("max: 1")
                             << int(kEditable);
    QTest::newRow("normal") << int(Normal) << QStringLiteral("mid: 0.5") << QStringLiteral("dev: 0.1")
                            << int(kEditable);
    QTest::newRow("constant") << int(Constant) << QStringLiteral("val: 0.5") << QStringLiteral(" ")
                              << int(kReadOnly);
}

// Starts from rows in mixed modes, with numbers that all differ from the expected ones, so a field
// that was not reset shows up. Setting a mode gives each row 0 to 1, mid 0.5, dev 0.1 and val 0.5,
// whichever mode is chosen, and keeps the name.
void TestParamManager::setRandomModeForAll() {
    QFETCH(int, mode);
    QFETCH(QString, second);
    QFETCH(QString, third);
    QFETCH(int, thirdFlags);
    ScriptedDraws draws;
    ParamManager model(draws.generator());
    const int n = 5;
    model.resize(n);
    for (int row = 1; row <= n; ++row)
        model.setParam(row, paramSetting(QStringLiteral("p%1").arg(row), eRandomMode(row % 3), 0.3f, 0.4f,
                                         0.2f, 0.05f, 0.7f));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRandomModeForAll(eRandomMode(mode));
    // The whole table is reported by one signal, from the first cell to the last, and not by one
    // signal per row.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(n - 1, 3));
    QCOMPARE(changed.at(0).at(2).value<QVector<int>>(), QVector<int>());
    QCOMPARE(draws.taken(), 0);

    for (int row = 1; row <= n; ++row) {
        COMPARE_SETTING(model.param(row), paramSetting(QStringLiteral("p%1").arg(row), eRandomMode(mode),
                                                       0.0f, 1.0f, 0.5f, 0.1f, 0.5f));
        QCOMPARE(model.data(model.index(row - 1, 2)).toString(), second);
        QCOMPARE(model.data(model.index(row - 1, 3)).toString(), third);
        QCOMPARE(int(model.flags(model.index(row - 1, 3))), thirdFlags);
    }

    // Once more gives the same settings.
    model.setRandomModeForAll(eRandomMode(mode));
    for (int row = 1; row <= n; ++row)
        COMPARE_SETTING(model.param(row), paramSetting(QStringLiteral("p%1").arg(row), eRandomMode(mode),
                                                       0.0f, 1.0f, 0.5f, 0.1f, 0.5f));
}

// Without rows there is no last cell that a change signal could name, so none may be sent, and no
// raw draw is taken either.
void TestParamManager::setRandomModeForAllOnAnEmptyTable() {
    ScriptedDraws draws;
    ParamManager model(draws.generator());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRandomModeForAll(Total);
    model.setRandomModeForAll(Normal);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(draws.taken(), 0);
}

// Feeds three rows with six raw draws each, chosen so that every field can be worked out by hand.
// The order of the draws is part of what is tested: swapping two of them in the model would put
// the wrong numbers into the fields. Names must survive.
void TestParamManager::totalRandomDrawsEveryRow() {
    // Per row: the mode, then min, max (from min up to 1), mid, dev (up to 0.2) and val.
    ScriptedDraws draws({2, 16383, 0, 32767, 32767, 0, // constant; max equals min
                         0, 0, 32767, 0, 0, 32767,     // uniform over the whole range
                         32765, 10000, 324, 16384, 16384, 1});
    ParamManager model(draws.generator());
    model.resize(3);
    model.setParam(1, rebuilt(QStringLiteral("Attack")));
    model.setParam(2, rebuilt(QStringLiteral("Decay")));
    model.setParam(3, rebuilt(QStringLiteral("Sustain")));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRandomModeForAll(Total);
    QCOMPARE(draws.taken(), 18);
    QCOMPARE(draws.overruns(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(2, 3));

    // The first row draws 16383 for min. Its max draw is 0, the bottom of the range from min to 1,
    // so max equals min. Mid and dev get 32767 and so their highest values, 1 and 0.2.
    const float half = 0x1.fffcp-2f; // 16383 / 32767 in single precision
    COMPARE_SETTING(model.param(1),
                    paramSetting(QStringLiteral("Attack"), Constant, half, half, 1.0f, 0.2f, 0.0f));
    COMPARE_SETTING(model.param(2),
                    paramSetting(QStringLiteral("Decay"), Uniform, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f));
    // min from raw 10000, max = uniform(min, 1) from raw 324, mid from 16384, dev = uniform(0, 0.2)
    // from 16384, val from 1.
    const float min = 0x1.388272p-2f;
    // The range for max begins at the min just drawn, about 0.30519, so raw 324 gives 0.30519 +
    // 0.69481 * 324 / 32767, about 0.31206. This is how min never ends up above max.
    const float max = 0x1.3f8b76p-2f;
    const float mid = 0x1.0002p-1f;
    const float dev = 0x1.999ccep-4f;
    const float val = 0x1.0002p-15f;
    COMPARE_SETTING(model.param(3),
                    paramSetting(QStringLiteral("Sustain"), Constant, min, max, mid, dev, val));
}

// The mode is the raw draw modulo 3, taken from 0 to 32765 only. That is 32766 values, which
// divides by 3; keeping 32766 and 32767 as well would favour uniform and normal slightly. For
// example, 32765 leaves 2, constant, while 32766 is thrown away and the next draw, 4, leaves 1,
// normal.
void TestParamManager::totalRandomRejectsTheTwoHighestRawDraws_data() {
    QTest::addColumn<QVector<int>>("modeDraws");
    QTest::addColumn<int>("expected");
    QTest::newRow("0") << QVector<int>{0} << int(Uniform);
    QTest::newRow("1") << QVector<int>{1} << int(Normal);
    QTest::newRow("2") << QVector<int>{2} << int(Constant);
    QTest::newRow("3") << QVector<int>{3} << int(Uniform);
    QTest::newRow("32765, the highest kept") << QVector<int>{32765} << int(Constant);
    QTest::newRow("32766 is drawn again") << QVector<int>{32766, 4} << int(Normal);
    QTest::newRow("32767 is drawn again") << QVector<int>{32767, 5} << int(Constant);
    QTest::newRow("both, twice") << QVector<int>{32767, 32766, 32766, 32767, 32763} << int(Uniform);
}

void TestParamManager::totalRandomRejectsTheTwoHighestRawDraws() {
    QFETCH(QVector<int>, modeDraws);
    QFETCH(int, expected);
    // The five zeros serve min, max, mid, dev and val. Only the mode draw is repeated, so the
    // total is the mode draws plus five: for the last table row, 5 + 5 = 10.
    ScriptedDraws draws(modeDraws + QVector<int>{0, 0, 0, 0, 0});
    ParamManager model(draws.generator());
    model.resize(1);
    model.setRandomModeForAll(Total);
    QCOMPARE(int(model.param(1).mode), expected);
    QCOMPARE(draws.taken(), modeDraws.size() + 5);
    QCOMPARE(draws.overruns(), 0);
}

void TestParamManager::totalRandomGivesEachModeAThird() {
    // Every raw value the mode draw keeps, once each: the three modes must come out equally often.
    const int kept = 32766;
    // Each table row uses six raw draws, the mode value and five zeros, so one model row stands
    // for one raw value.
    QVector<int> script;
    script.reserve(kept * 6);
    for (int r = 0; r < kept; ++r)
        script << r << 0 << 0 << 0 << 0 << 0;
    ScriptedDraws draws(script);
    ParamManager model(draws.generator());
    model.resize(kept);
    model.setRandomModeForAll(Total);
    // Checked before counting: if a mode value had been rejected, later rows would read shifted
    // numbers and the script would run out.
    QCOMPARE(draws.overruns(), 0);
    int counts[3] = {0, 0, 0};
    for (int row = 1; row <= kept; ++row)
        ++counts[model.param(row).mode];
    // 32766 / 3 = 10922, and the match has to be exact because each raw value occurs once.
    QCOMPARE(counts[Uniform], 10922);
    QCOMPARE(counts[Normal], 10922);
    QCOMPARE(counts[Constant], 10922);
}

// Checks the ranges and the spread of modes with the real generator, where the other tests of this
// mode use scripted draws. The seed is fixed, so the result repeats from run to run.
void TestParamManager::totalRandomSeeded() {
    const int n = 3000;
    ParamManager model(2024);
    model.resize(n);
    for (int row = 1; row <= n; ++row)
        model.setParam(row, rebuilt(QStringLiteral("p%1").arg(row)));
    model.setRandomModeForAll(Total);

    int counts[3] = {0, 0, 0};
    QVector<ParamSetting> firstRun;
    for (int row = 1; row <= n; ++row) {
        const ParamSetting s = model.param(row);
        QCOMPARE(s.name, QStringLiteral("p%1").arg(row));
        QVERIFY(s.mode == Uniform || s.mode == Normal || s.mode == Constant);
        ++counts[s.mode];
        // Holds in each mode, since the numbers a mode does not use are drawn as well.
        QVERIFY(0.0f <= s.min && s.min <= s.max && s.max <= 1.0f);
        QVERIFY(0.0f <= s.mid && s.mid <= 1.0f);
        QVERIFY(0.0f <= s.val && s.val <= 1.0f);
        QVERIFY(0.0f <= s.dev && s.dev <= 0.2f);
        firstRun << s;
    }
    for (int mode = 0; mode < 3; ++mode)
        QVERIFY2(counts[mode] > 900 && counts[mode] < 1100, qPrintable(QString::number(counts[mode])));

    // The second run continues the sequence of the generator and does not start it again, so no
    // row may come out the same. The names are equal in both runs, which leaves the mode and the
    // numbers to differ.
    model.setRandomModeForAll(Total);
    int same = 0;
    for (int row = 1; row <= n; ++row)
        if (sameSetting(model.param(row), firstRun.at(row - 1)))
            ++same;
    QCOMPARE(same, 0);
}

// Provides main with the application object that the table view and the pixmaps need. The moc
// output is included below because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestParamManager)
#include "tst_parammanager.moc"
