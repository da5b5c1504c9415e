/*
 * Drives the table's cell editors with key events and checks what reaches the parameter model.
 * Most tests build a one-row Table, open the editor of a column, send keys, wait for the event
 * loop to finish the edit and compare the whole stored setting with the expected one. Column 0 is
 * the name, column 1 the mode, and columns 2 and 3 hold numbers whose meaning follows the mode:
 * min and max for uniform, mid and dev for normal, val and nothing for constant.
 */
#include "FloatBits.h"
#include "ParamRows.h"

#include "params/ParamManager.h"
#include "ui/delegates/ParamValueDelegate.h"
#include "ui/delegates/RandomModeDelegate.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

// Lets a ParamSetting travel through QTest data columns, which store their values as meta types.
Q_DECLARE_METATYPE(ParamSetting)

namespace {
// A row of the one parameter these editors are shown.
ParamSetting setting(eRandomMode mode, float min, float max, float mid, float dev, float val) {
    return paramSetting(QStringLiteral("Cutoff"), mode, min, max, mid, dev, val);
}

// Covers every field, so a commit that also disturbs a neighbouring value fails. Floats go through
// bitsOf instead of a fuzzy comparison, so the expected literals must be the very floats that get
// stored.
bool sameSetting(const ParamSetting& a, const ParamSetting& b) {
    return a.name == b.name && a.mode == b.mode && bitsOf(a.min) == bitsOf(b.min) &&
           bitsOf(a.max) == bitsOf(b.max) && bitsOf(a.mid) == bitsOf(b.mid) &&
           bitsOf(a.dev) == bitsOf(b.dev) && bitsOf(a.val) == bitsOf(b.val);
}

// Nine significant digits are enough to tell any two different floats apart, so a failure message
// never shows two equal-looking numbers for unequal ones.
QString describe(const ParamSetting& s) {
    return QStringLiteral("mode %1 min %2 max %3 mid %4 dev %5 val %6")
        .arg(int(s.mode))
        .arg(double(s.min), 0, 'g', 9)
        .arg(double(s.max), 0, 'g', 9)
        .arg(double(s.mid), 0, 'g', 9)
        .arg(double(s.dev), 0, 'g', 9)
        .arg(double(s.val), 0, 'g', 9);
}

// A macro because QVERIFY2 returns from the function it stands in: inside a helper it would leave
// only the helper and the test would run on. Both arguments are expanded twice, so they must have
// no side effects.
#define COMPARE_SETTING(actual, expected)                                                                    \
    QVERIFY2(sameSetting(actual, expected),                                                                  \
             qPrintable(QStringLiteral("got %1, want %2").arg(describe(actual), describe(expected))))

// The parameter table as the main window sets it up, with one row.
struct Table {
    // Members are destroyed in reverse order: the delegates go before the view they were given,
    // and the view before the model it shows. Keep this order when adding members.
    ParamManager model{1};
    QTableView view;
    RandomModeDelegate modeDelegate{&view};
    ParamValueDelegate valueDelegate{&view};

    explicit Table(const ParamSetting& row) {
        model.resize(1);
        // Parameters are numbered from 1 and table rows from 0, so parameter 1 is the row that
        // open() reaches as row 0.
        model.setParam(1, row);
        view.setModel(&model);
        view.setItemDelegateForColumn(1, &modeDelegate);
        view.setItemDelegateForColumn(2, &valueDelegate);
        view.setItemDelegateForColumn(3, &valueDelegate);
        view.setEditTriggers(QAbstractItemView::AllEditTriggers);
        view.resize(600, 200);
        view.show();
    }

    // Opens the editor of a cell the way a user's trigger does; null when the cell has none.
    QWidget* open(int column) {
        const QModelIndex index = model.index(0, column);
        // Making a cell current is itself an edit trigger; edit() opens the editor when it was current.
        view.setCurrentIndex(index);
        // The flags test keeps edit() away from read-only cells, such as column 3 in constant
        // mode, for which the result is simply null.
        if (!view.indexWidget(index) && (model.flags(index) & Qt::ItemIsEditable))
            view.edit(index);
        return view.indexWidget(index);
    }
};
} // namespace

class TestParamEditors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void valueEditorIsASpinBoxOverTheCell();
    void valueEditorStartsAtTheShownNumber_data();
    void valueEditorStartsAtTheShownNumber();
    void valueEditorReadsTheNumberAfterTheLastColon_data();
    void valueEditorReadsTheNumberAfterTheLastColon();
    void valueEditorCommits_data();
    void valueEditorCommits();
    void valueEditorKeepsWithinTheRange();
    void escapeLeavesTheModelUntouched_data();
    void escapeLeavesTheModelUntouched();

    void modeEditorIsAListOfTheThreeModes();
    void modeEditorStartsAtTheMode_data();
    void modeEditorStartsAtTheMode();
    void modeEditorCommits();
    void nameHasNoEditor();
};

void TestParamEditors::initTestCase() {
    // Qt needs this call when resources are linked in from a static library; the mode list test
    // loads its expected pictures from them. The macro cannot be used inside a namespace.
    Q_INIT_RESOURCE(oxlumen);
}

void TestParamEditors::valueEditorIsASpinBoxOverTheCell() {
    Table table(setting(Uniform, 0.0f, 1.0f, 0.5f, 0.01f, 0.0f));
    for (int column : {2, 3}) {
        auto* spin = qobject_cast<QDoubleSpinBox*>(table.open(column));
        QVERIFY(spin);
        QCOMPARE(spin->minimum(), 0.0);
        QCOMPARE(spin->maximum(), 1.0);
        QCOMPARE(spin->singleStep(), 0.1);
        QCOMPARE(spin->decimals(), 2);
        // The editor has to be a child of the viewport for its geometry to be in the same
        // coordinates as visualRect below.
        QCOMPARE(spin->parentWidget(), table.view.viewport());
        QCOMPARE(spin->geometry(), table.view.visualRect(table.model.index(0, column)));
        // Drops this editor so that the next column is opened with no edit in progress.
        QTest::keyClick(spin, Qt::Key_Escape);
    }
}

void TestParamEditors::valueEditorStartsAtTheShownNumber_data() {
    QTest::addColumn<ParamSetting>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("expected");
    QTest::newRow("min") << setting(Uniform, 0.8f, 1.0f, 0, 0, 0) << 2 << 0.8;
    QTest::newRow("max") << setting(Uniform, 0.0f, 1.0f, 0, 0, 0) << 3 << 1.0;
    // The editor keeps two decimals, so 0.123457 starts as 0.12; further down 0.456 starts as 0.46
    // and 0.987654 as 0.99.
    QTest::newRow("six digits shown, two kept") << setting(Normal, 0, 1, 0.123457f, 0.01f, 0) << 2 << 0.12;
    QTest::newRow("dev") << setting(Normal, 0, 1, 0.5f, 0.01f, 0) << 3 << 0.01;
    QTest::newRow("rounded up") << setting(Normal, 0, 1, 0.5f, 0.456f, 0) << 3 << 0.46;
    // A number this small may be written with an exponent, as 1e-05. Read whole it rounds to 0.00,
    // while a reader that stopped at the e would start the editor at 1.
    QTest::newRow("exponent") << setting(Constant, 0, 1, 0.5f, 0.01f, 0.00001f) << 2 << 0.0;
    // A stored 5.0 lies outside the spin box's range of 0 to 1, so the editor starts at the upper
    // end.
    QTest::newRow("above the range") << setting(Normal, 0, 1, 5.0f, 0.1f, 0) << 2 << 1.0;
    QTest::newRow("total random bound") << setting(Uniform, 0.123456f, 0.987654f, 0, 0, 0) << 3 << 0.99;
}

void TestParamEditors::valueEditorStartsAtTheShownNumber() {
    QFETCH(ParamSetting, row);
    QFETCH(int, column);
    QFETCH(double, expected);
    Table table(row);
    auto* spin = qobject_cast<QDoubleSpinBox*>(table.open(column));
    QVERIFY(spin);
    QCOMPARE(spin->value(), expected);
}

void TestParamEditors::valueEditorReadsTheNumberAfterTheLastColon_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("label with a space before the colon") << QStringLiteral("écart-type : 0.25") << 0.25;
    QTest::newRow("several colons") << QStringLiteral("a:b:0.7") << 0.7;
    QTest::newRow("no colon") << QStringLiteral("0.3") << 0.3;
    QTest::newRow("no number") << QStringLiteral("max: ") << 0.0;
    QTest::newRow("not a number") << QStringLiteral("garbage") << 0.0;
    // Nothing follows the last colon, so the result is 0; the 0.4 before it must not serve as a
    // fallback.
    QTest::newRow("trailing colon") << QStringLiteral("0.4:") << 0.0;
}

// Calls the delegate directly on a plain item model, since these texts are not ones the parameter
// model could be made to show through a setting.
void TestParamEditors::valueEditorReadsTheNumberAfterTheLastColon() {
    QFETCH(QString, text);
    QFETCH(double, expected);
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem(text));
    QWidget parent;
    ParamValueDelegate delegate;
    QWidget* editor = delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0));
    auto* spin = qobject_cast<QDoubleSpinBox*>(editor);
    QVERIFY(spin);
    // A new spin box already stands at 0, so without this other value the rows expecting 0.0 would
    // pass even if setEditorData did nothing.
    spin->setValue(0.55);
    delegate.setEditorData(spin, model.index(0, 0));
    QCOMPARE(spin->value(), expected);
}

// An empty typed text leaves the number as opened, arrows counts steps up when positive and down
// when negative, and key is the one that commits. The expected setting repeats every field that
// must survive the edit.
void TestParamEditors::valueEditorCommits_data() {
    QTest::addColumn<ParamSetting>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("arrows");
    QTest::addColumn<int>("key");
    QTest::addColumn<ParamSetting>("expected");

    const int enter = Qt::Key_Enter;
    const ParamSetting u = setting(Uniform, 0.2f, 0.6f, 0.5f, 0.01f, 0.3f);
    // Committing without typing still stores the two-decimal number of the editor: 0.123457
    // becomes 0.12. The next row shows that only the edited bound is rounded, as min keeps
    // 0.123456 while max becomes 0.99.
    QTest::newRow("unchanged mid") << setting(Normal, 0, 1, 0.123457f, 0.01f, 0) << 2 << QString() << 0
                                   << enter << setting(Normal, 0, 1, 0.12f, 0.01f, 0);
    QTest::newRow("unchanged bound rounds")
        << setting(Uniform, 0.123456f, 0.987654f, 0, 0, 0) << 3 << QString() << 0 << enter
        << setting(Uniform, 0.123456f, 0.99f, 0, 0, 0);
    QTest::newRow("typed min") << u << 2 << QStringLiteral("0.37") << 0 << enter
                               << setting(Uniform, 0.37f, 0.6f, 0.5f, 0.01f, 0.3f);
    // The spin box itself accepts 0.80, but a min may not pass its max of 0.6, so 0.6 is stored.
    // The next row is the mirror case: a max of 0.1 is raised to the min, 0.2.
    QTest::newRow("min above max") << u << 2 << QStringLiteral("0.80") << 0 << int(Qt::Key_Return)
                                   << setting(Uniform, 0.6f, 0.6f, 0.5f, 0.01f, 0.3f);
    QTest::newRow("max below min") << u << 3 << QStringLiteral("0.1") << 0 << enter
                                   << setting(Uniform, 0.2f, 0.2f, 0.5f, 0.01f, 0.3f);
    QTest::newRow("dev by tab") << setting(Normal, 0.2f, 0.6f, 0.5f, 0.01f, 0.3f) << 3
                                << QStringLiteral("0.05") << 0 << int(Qt::Key_Tab)
                                << setting(Normal, 0.2f, 0.6f, 0.5f, 0.05f, 0.3f);
    // Each arrow press moves by 0.1, so 0.3 becomes 0.5 here and the max below drops from 0.6 to
    // 0.5.
    QTest::newRow("val up two steps") << setting(Constant, 0.2f, 0.6f, 0.5f, 0.01f, 0.3f) << 2 << QString()
                                      << 2 << enter << setting(Constant, 0.2f, 0.6f, 0.5f, 0.01f, 0.5f);
    QTest::newRow("max down one step")
        << u << 3 << QString() << -1 << enter << setting(Uniform, 0.2f, 0.5f, 0.5f, 0.01f, 0.3f);
}

void TestParamEditors::valueEditorCommits() {
    QFETCH(ParamSetting, row);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, arrows);
    QFETCH(int, key);
    QFETCH(ParamSetting, expected);
    Table table(row);
    auto* spin = qobject_cast<QDoubleSpinBox*>(table.open(column));
    QVERIFY(spin);
    if (!typed.isEmpty()) {
        // Selects the old number so that the typed text replaces it instead of being inserted into
        // it.
        spin->selectAll();
        QTest::keyClicks(spin, typed);
    }
    for (int i = 0; i < qAbs(arrows); ++i)
        QTest::keyClick(spin, arrows > 0 ? Qt::Key_Up : Qt::Key_Down);

    // Created after the typing and arrow keys, so the signal it counts comes from the commit.
    QSignalSpy changed(&table.model, &QAbstractItemModel::dataChanged);
    QTest::keyClick(spin, Qt::Key(key));
    // Enter and Return commit from the event loop, once the editor has seen the key.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), table.model.index(0, column));
    COMPARE_SETTING(table.model.param(1), expected);
}

void TestParamEditors::valueEditorKeepsWithinTheRange() {
    Table table(setting(Uniform, 0.0f, 0.9f, 0.5f, 0.01f, 0.0f));
    auto* spin = qobject_cast<QDoubleSpinBox*>(table.open(3));
    QVERIFY(spin);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(spin, Qt::Key_Up);
    // The first press takes 0.9 to 1.0 and the other four must leave it there, without wrapping
    // round to 0.
    QCOMPARE(spin->value(), 1.0);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("7"));
    QTest::keyClick(spin, Qt::Key_Enter);
    // The commit runs from the event loop, so the model is read only once the editor has gone.
    // Whether the 7 was refused or clamped, the stored max has to be 1.
    QTRY_VERIFY(!table.view.indexWidget(table.model.index(0, 3)));
    QCOMPARE(bitsOf(table.model.param(1).max), bitsOf(1.0f));

    spin = qobject_cast<QDoubleSpinBox*>(table.open(2));
    QVERIFY(spin);
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(spin->value(), 0.0);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("-0.5"));
    QTest::keyClick(spin, Qt::Key_Enter);
    QTRY_VERIFY(!table.view.indexWidget(table.model.index(0, 2)));
    QCOMPARE(bitsOf(table.model.param(1).min), bitsOf(0.0f));
}

void TestParamEditors::escapeLeavesTheModelUntouched_data() {
    QTest::addColumn<int>("column");
    QTest::newRow("mode") << 1;
    QTest::newRow("val 1") << 2;
    QTest::newRow("val 2") << 3;
}

void TestParamEditors::escapeLeavesTheModelUntouched() {
    QFETCH(int, column);
    // Normal mode gives both number columns an editor, and 0.9 differs from mid and dev alike, so
    // a wrongly committed edit would show.
    const ParamSetting row = setting(Normal, 0.2f, 0.6f, 0.5f, 0.01f, 0.3f);
    Table table(row);
    QWidget* editor = table.open(column);
    QVERIFY(editor);
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor)) {
        spin->selectAll();
        QTest::keyClicks(spin, QStringLiteral("0.9"));
    } else {
        // Moves the list from normal to constant, so that Escape has a pending change to discard.
        QTest::keyClick(editor, Qt::Key_Down);
    }
    QSignalSpy changed(&table.model, &QAbstractItemModel::dataChanged);
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!table.view.indexWidget(table.model.index(0, column)));
    // A commit could still be queued in the event loop after the editor closes; the short wait
    // lets it arrive before the count is checked.
    QTest::qWait(20);
    QCOMPARE(changed.count(), 0);
    COMPARE_SETTING(table.model.param(1), row);
}

void TestParamEditors::modeEditorIsAListOfTheThreeModes() {
    Table table(setting(Uniform, 0.0f, 1.0f, 0.5f, 0.01f, 0.0f));
    auto* combo = qobject_cast<QComboBox*>(table.open(1));
    QVERIFY(combo);
    QCOMPARE(combo->parentWidget(), table.view.viewport());
    QCOMPARE(combo->geometry(), table.view.visualRect(table.model.index(0, 1)));
    QCOMPARE(combo->count(), 3);
    const QString texts[] = {QStringLiteral("uniform"), QStringLiteral("normal"), QStringLiteral("constant")};
    const QString images[] = {QStringLiteral(":/images/uniform.png"), QStringLiteral(":/images/normal.png"),
                              QStringLiteral(":/images/constant.png")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(combo->itemText(i), texts[i]);
        const QImage expected(images[i]);
        // Without this check, a missing picture could match an equally empty icon and the
        // comparison would pass.
        QVERIFY(!expected.isNull());
        // Asking for the picture's own size avoids scaling, and converting both sides to one
        // format keeps a difference in pixel storage from counting as a difference in the picture.
        QCOMPARE(combo->itemIcon(i)
                     .pixmap(expected.size())
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

void TestParamEditors::modeEditorStartsAtTheMode_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("uniform") << int(Uniform);
    QTest::newRow("normal") << int(Normal);
    QTest::newRow("constant") << int(Constant);
}

void TestParamEditors::modeEditorStartsAtTheMode() {
    QFETCH(int, mode);
    Table table(setting(eRandomMode(mode), 0.0f, 1.0f, 0.5f, 0.01f, 0.0f));
    auto* combo = qobject_cast<QComboBox*>(table.open(1));
    QVERIFY(combo);
    // The list position has to equal the numeric value of the mode, so reordering either the
    // entries or the enum breaks the mapping.
    QCOMPARE(combo->currentIndex(), mode);
}

void TestParamEditors::modeEditorCommits() {
    Table table(setting(Normal, 0.2f, 0.6f, 0.5f, 0.01f, 0.25f));
    auto* combo = qobject_cast<QComboBox*>(table.open(1));
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QStringLiteral("normal"));
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), QStringLiteral("constant"));
    QTest::keyClick(combo, Qt::Key_Enter);
    QTRY_VERIFY(!table.view.indexWidget(table.model.index(0, 1)));

    // Only the mode changes; the numbers stay, which is why column 2 can switch at once from mid
    // to the val of 0.25 that was there all along.
    COMPARE_SETTING(table.model.param(1), setting(Constant, 0.2f, 0.6f, 0.5f, 0.01f, 0.25f));
    QCOMPARE(table.model.data(table.model.index(0, 1)).toString(), QStringLiteral("constant"));
    QCOMPARE(table.model.data(table.model.index(0, 2)).toString(), QStringLiteral("val: 0.25"));
    // A constant has a single number, so column 3 loses its editable flag and open() gives null.
    QVERIFY(!(table.model.flags(table.model.index(0, 3)) & Qt::ItemIsEditable));
    QVERIFY(!table.open(3));
}

void TestParamEditors::nameHasNoEditor() {
    Table table(setting(Uniform, 0.0f, 1.0f, 0.5f, 0.01f, 0.0f));
    QVERIFY(!table.open(0));
}

// Widgets need a full QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestParamEditors)
#include "tst_parameditors.moc"
