/*
 * Keeps one random setting per row and serves it both as an editable Qt table and as the source of
 * random draws. Cell edits arrive through setData, whole rows through setParam and commands for
 * the entire table through setRandomModeForAll; all of them write the same params list. drawPlan
 * groups its rows into runs that can be drawn alike, and drawNonUniform draws a single value.
 * Model indexes and draws count rows from 0, but setParam and param count from 1. The draws share
 * one generator, so their order affects the values that follow.
 */
#include "params/ParamManager.h"

#include "params/RandomGenerator.h"

#include <QIcon>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
constexpr int kColumnCount = 4;
constexpr int kNameColumn = 0;
constexpr int kModeColumn = 1;
// The last two columns change meaning with the row's mode: min and max for Uniform, mid and dev
// for Normal, val and a blank for Constant.
constexpr int kFirstValueColumn = 2;
constexpr int kSecondValueColumn = 3;

// A bell-shaped draw that keeps falling outside [0, 1] gives up after this many tries.
constexpr int kMaxNormalDraws = 100;

// What the global commands write; dev is the float nearest 0.1.
constexpr float kGlobalMin = 0.0f;
constexpr float kGlobalMax = 1.0f;
constexpr float kGlobalMid = 0.5f;
constexpr float kGlobalDev = 0.1f;
constexpr float kGlobalVal = 0.5f;
// The widest spread total random draws.
constexpr float kTotalRandomMaxDev = 0.2f;

// Total random rejects the raw draws above this one, so that each of the three modes keeps
// 32766 / 3 = 10922 raw values.
constexpr int kModeDrawLimit = 32765;
constexpr int kModeCount = 3;

constexpr char kNumberFormat = 'g';
// Six significant digits hide the float's rounding: 0.1f is shown as 0.1, not 0.100000001. Large
// values switch to an exponent, so 1234567 becomes 1.23457e+06.
constexpr int kNumberPrecision = 6;

QString number(float value) {
    return QString::number(double(value), kNumberFormat, kNumberPrecision);
}

// The number first, then the translated label in front of it.
QString labelled(const QString& label, float value) {
    QString text = number(value);
    text.insert(0, label);
    return text;
}

// The modes a row can hold. Total is a command that picks one of these for each row, so it is
// refused here.
bool isStoredMode(int mode) {
    return mode == Uniform || mode == Normal || mode == Constant;
}

// One word that no line can break: letters and digits of ASCII only.
bool isPlainName(const QString& name) {
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

// Equal numbers show equal texts; compared bit for bit, so that 0 and -0 count as different.
bool showSameNumbers(const ParamSetting& a, const ParamSetting& b) {
    // The numbers are gathered into arrays so that memcmp sees just these floats, without the name
    // or any padding of the struct.
    const float left[] = {a.min, a.max, a.mid, a.dev, a.val};
    const float right[] = {b.min, b.max, b.mid, b.dev, b.val};
    return a.mode == b.mode && std::memcmp(left, right, sizeof left) == 0;
}

} // namespace

ParamManager::ParamManager(QObject* parent) : ParamManager(timeOfDaySeed(), parent) {}

ParamManager::ParamManager(int seed, QObject* parent)
    : ParamManager(std::make_unique<RandomGenerator>(seed), parent) {}

// The other constructors end here; the model takes ownership of the generator.
ParamManager::ParamManager(std::unique_ptr<RandomGenerator> generator, QObject* parent)
    : QAbstractTableModel(parent), generator(std::move(generator)) {}

// Defaulted here, where RandomGenerator is a complete type, as unique_ptr needs for deleting it.
ParamManager::~ParamManager() = default;

// The starting values differ from those of the global commands: dev is 0.01 and val 0 here,
// against 0.1 and 0.5 there.
ParamSetting ParamManager::rebuildSetting(const QString& name) {
    ParamSetting row;
    row.name = name;
    row.mode = Uniform;
    row.min = 0.0f;
    row.max = 1.0f;
    row.mid = 0.5f;
    row.dev = 0.01f;
    row.val = 0.0f;
    return row;
}

int ParamManager::timeOfDaySeed() {
    // Seconds since midnight, 0 to 86399: 01:00:05 gives 3605. Two managers made within the same
    // second get the same seed.
    return QTime(0, 0, 0, 0).secsTo(QTime::currentTime());
}

int ParamManager::rowCount(const QModelIndex&) const {
    return params.size();
}

int ParamManager::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

// Guards the list accesses in data, setData and flags. It refuses indexes of another model and old
// indexes whose row has gone since they were made.
bool ParamManager::holdsRow(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && index.row() >= 0 && index.row() < params.size() &&
           index.column() >= 0 && index.column() < kColumnCount;
}

QVariant ParamManager::data(const QModelIndex& index, int role) const {
    if (!holdsRow(index))
        return QVariant();
    const ParamSetting& s = params.at(index.row());
    const int column = index.column();

    if (role == Qt::DisplayRole) {
        if (column == kNameColumn)
            return s.name;
        if (column == kModeColumn) {
            switch (s.mode) {
            case Uniform:
                return tr("uniform");
            case Normal:
                return tr("normal");
            case Constant:
                return tr("constant");
            default:
                return QVariant();
            }
        }
        if (column == kFirstValueColumn) {
            switch (s.mode) {
            case Uniform:
                return labelled(tr("min: "), s.min);
            case Normal:
                return labelled(tr("mid: "), s.mid);
            case Constant:
                return labelled(tr("val: "), s.val);
            default:
                return QVariant();
            }
        }
        switch (s.mode) {
        case Uniform:
            return labelled(tr("max: "), s.max);
        case Normal:
            return labelled(tr("dev: "), s.dev);
        case Constant:
            return QStringLiteral(" ");
        default:
            return QVariant();
        }
    }
    // From here on only the mode column has something to give; the value columns offer text and no
    // edit value.
    if (column != kModeColumn)
        return QVariant();
    if (role == Qt::DecorationRole) {
        // Must precede modeIcon, which uses the mode as an array position without checking it.
        if (!isStoredMode(s.mode))
            return QVariant();
        return modeIcon(s.mode);
    }
    // A plain number, the same form in which setData takes the mode back.
    if (role == Qt::EditRole)
        return int(s.mode);
    return QVariant();
}

const QIcon& ParamManager::modeIcon(eRandomMode mode) const {
    // Views ask for the icon of every row they measure; a fresh QIcon would decode its image each time.
    QIcon& icon = modeIcons[mode];
    if (icon.isNull()) {
        switch (mode) {
        case Uniform:
            icon = QIcon(QStringLiteral(":/images/uniform.png"));
            break;
        case Normal:
            icon = QIcon(QStringLiteral(":/images/normal.png"));
            break;
        default:
            icon = QIcon(QStringLiteral(":/images/constant.png"));
            break;
        }
    }
    return icon;
}

bool ParamManager::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !holdsRow(index))
        return false;
    ParamSetting& s = params[index.row()];
    const int column = index.column();

    if (column == kModeColumn) {
        const int m = value.toInt();
        // A number that is no stored mode leaves the row's mode unchanged.
        if (isStoredMode(m))
            s.mode = eRandomMode(m);
    } else if (column == kFirstValueColumn) {
        // The mode decides which field the cell writes. For Uniform with max 0.5, entering 0.7
        // stores 0.5, so min does not pass max.
        const double v = value.toDouble();
        switch (s.mode) {
        case Uniform:
            // A lower bound above the upper one stops at the upper one.
            s.min = v > double(s.max) ? s.max : float(v);
            break;
        case Normal:
            s.mid = float(v);
            break;
        case Constant:
            s.val = float(v);
            break;
        default:
            break;
        }
    } else if (column == kSecondValueColumn) {
        const double v = value.toDouble();
        switch (s.mode) {
        case Uniform:
            // The mirror case: with min 0.4, entering 0.1 stores 0.4.
            s.max = double(s.min) > v ? s.min : float(v);
            break;
        case Normal:
            s.dev = float(v);
            break;
        default:
            break;
        }
    }
    // The empty role list tells views that any role may have changed, which covers text, icon and
    // edit value together.
    emit dataChanged(index, index, {});
    return true;
}

QVariant ParamManager::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QStringLiteral("%1").arg(section + 1);
    switch (section) {
    case kNameColumn:
        return tr("name");
    case kModeColumn:
        return tr("random mode");
    case kFirstValueColumn:
        return tr("val 1");
    case kSecondValueColumn:
        return tr("val 2");
    default:
        return QString();
    }
}

Qt::ItemFlags ParamManager::flags(const QModelIndex& index) const {
    if (!holdsRow(index))
        return Qt::ItemIsEnabled;
    // The item model's own flags, without the table model's ItemNeverHasChildren.
    const Qt::ItemFlags base = QAbstractItemModel::flags(index);
    // The name column falls through to the default and stays read-only.
    switch (index.column()) {
    case kModeColumn:
    case kFirstValueColumn:
        return base | Qt::ItemIsEditable;
    case kSecondValueColumn:
        // A constant has one number; its second cell shows only a space.
        if (params.at(index.row()).mode == Constant)
            return base;
        return base | Qt::ItemIsEditable;
    default:
        return base;
    }
}

void ParamManager::clear() {
    params.clear();
}

void ParamManager::resize(int count) {
    // A negative count empties the table.
    const int size = qMax(0, count);
    emit layoutAboutToBeChanged();
    // Indexes kept by views for rows that go away must not outlive them.
    const QModelIndexList kept = persistentIndexList();
    // Going from 5 rows to 3 invalidates the kept indexes of rows 3 and 4 and leaves those of 0 to
    // 2 alone. This happens between the two layout signals, as Qt expects of persistent index
    // changes.
    for (const QModelIndex& index : kept)
        if (index.row() >= size)
            changePersistentIndex(index, QModelIndex());
    params.resize(size);
    emit layoutChanged();
}

// Rows count from 1: with 10 rows, 1 to 10 are accepted, and row 1 is stored at position 0. Other
// numbers are ignored. The setting is stored as given, without the min and max stop that setData
// applies.
void ParamManager::setParam(int row, const ParamSetting& setting) {
    if (row < 1 || row > params.size())
        return;
    const int i = row - 1;
    params[i] = setting;
    emit dataChanged(index(i, kNameColumn), index(i, kSecondValueColumn), {});
}

ParamSetting ParamManager::param(int row) const {
    // A row outside the table gives a default-constructed setting, which the caller cannot tell
    // from a stored one by a return code.
    if (row < 1 || row > params.size())
        return ParamSetting();
    return params.at(row - 1);
}

// The index counts from 0, and one outside the table gives 0 without touching the generator.
// Uniform rows are answered too, despite the name.
float ParamManager::drawNonUniform(int index) {
    if (index < 0 || index >= params.size())
        return 0.0f;
    // Read in place: a copy would copy the name on every draw.
    const ParamSetting& s = params.at(index);
    switch (s.mode) {
    case Uniform:
        return generator->uniform(s.min, s.max);
    case Normal:
        // Redraws instead of clamping, since clamping would pile values up at 0 and 1. Each try
        // advances the generator, so the number of tries shifts the later draws.
        for (int draw = 0; draw < kMaxNormalDraws; ++draw) {
            const float v = generator->normal(s.mid, s.dev);
            if (v >= 0.0f && v <= 1.0f)
                return v;
        }
        // Reached after 100 misses; mid is returned as stored, even if it lies outside the range
        // itself.
        return s.mid;
    default:
        // A constant uses no random number.
        return s.val;
    }
}

bool ParamManager::rowsLookAlike() const {
    if (params.isEmpty())
        return true;
    // Comparing with the first row is enough, because looking alike carries over from row to row.
    // An empty table counts as alike.
    const ParamSetting& first = params.at(0);
    const bool plainFirst = isPlainName(first.name);
    for (const ParamSetting& s : params) {
        if (!showSameNumbers(s, first))
            return false;
        // Different names pass only if both are plain: Cutoff and Res2 do, while Low Cut has a
        // space and must equal the first name exactly.
        if (s.name != first.name && !(plainFirst && isPlainName(s.name)))
            return false;
    }
    return true;
}

// Splits 0 to count into half-open runs without gaps. Take four rows, two Uniform with bounds 0
// and 1, then a Constant and a Normal, and a count of 6: the result is a uniform run 0 to 2 and a
// non-uniform run 2 to 6, which also takes in the two indexes beyond the table.
std::vector<ParamManager::DrawRun> ParamManager::drawPlan(int count) const {
    std::vector<DrawRun> plan;
    // Bounds are compared bit for bit, so that a run never joins rows whose draws could differ (0 and -0).
    const auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const auto add = [&plan, &sameBits](int begin, int end, bool uniform, float min, float max) {
        if (!plan.empty()) {
            DrawRun& last = plan.back();
            // Calls come in ascending order, each beginning where the last run ends, so joining
            // only has to move the end. Bounds matter for uniform runs alone.
            if (last.uniform == uniform &&
                (!uniform || (sameBits(last.min, min) && sameBits(last.max, max)))) {
                last.end = end;
                return;
            }
        }
        plan.push_back(DrawRun{begin, end, uniform, min, max});
    };
    // A negative count becomes 0 here and, failing the later test as well, gives an empty plan.
    const int inTable = std::max(0, std::min(count, params.size()));
    for (int i = 0; i < inTable; ++i) {
        const ParamSetting& s = params.at(i);
        if (s.mode == Uniform)
            add(i, i + 1, true, s.min, s.max);
        else
            add(i, i + 1, false, 0.0f, 0.0f);
    }
    // Indexes beyond the table draw nothing and give 0; one run however many a description claims.
    if (count > inTable)
        add(inTable, count, false, 0.0f, 0.0f);
    return plan;
}

eRandomMode ParamManager::drawMode() {
    // Values above the limit are drawn again, because keeping them would favour some modes. A raw
    // 7 gives 7 % 3 = 1. The cast requires the three stored modes to be numbered 0 to 2.
    int r = generator->raw();
    while (r > kModeDrawLimit)
        r = generator->raw();
    return eRandomMode(r % kModeCount);
}

void ParamManager::setRandomModeForAll(eRandomMode mode) {
    ParamSetting t;
    t.min = kGlobalMin;
    t.max = kGlobalMax;
    t.mid = kGlobalMid;
    t.dev = kGlobalDev;
    t.val = kGlobalVal;
    if (isStoredMode(mode))
        t.mode = mode;

    const int n = params.size();
    for (int i = 0; i < n; ++i) {
        // The mode and all five numbers are drawn for each row whatever its mode, in this fixed
        // order; changing the order would change the table a given seed produces.
        if (mode == Total) {
            t.mode = drawMode();
            t.min = generator->uniform(0.0f, 1.0f);
            // Drawn from min upwards so that the bounds stay in order: a min of 0.7 gives a max
            // from 0.7 to 1.
            t.max = generator->uniform(t.min, 1.0f);
            t.mid = generator->uniform(0.0f, 1.0f);
            t.dev = generator->uniform(0.0f, kTotalRandomMaxDev);
            t.val = generator->uniform(0.0f, 1.0f);
        }
        ParamSetting& row = params[i];
        // The name is moved into the template before the whole row is overwritten, so each row
        // keeps its own name.
        t.name = std::move(row.name);
        row = t;
    }
    // An empty table has no cell to report.
    if (n > 0)
        emit dataChanged(index(0, kNameColumn), index(n - 1, kSecondValueColumn), {});
}
