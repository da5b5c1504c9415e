#pragma once

#include "params/ParamSetting.h"
#include "params/RandomGenerator.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QVector>

#include <array>
#include <memory>
#include <vector>

// The parameter table: one random setting per plug-in parameter, and the per-parameter draw.
class ParamManager : public QAbstractTableModel {
    Q_OBJECT
public:
    // Seeded with the seconds since local midnight.
    explicit ParamManager(QObject* parent = nullptr);
    // Seeded with the given integer, so that a run can be repeated.
    explicit ParamManager(int seed, QObject* parent = nullptr);
    // Draws from the given generator, which the model takes over.
    explicit ParamManager(std::unique_ptr<RandomGenerator> generator, QObject* parent = nullptr);
    ~ParamManager() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void clear();
    void resize(int count);
    void setParam(int row, const ParamSetting& setting);
    // The setting of row (counted from 1, as for setParam); a default setting outside the table.
    ParamSetting param(int row) const;
    // A fresh value for parameter index (0-based) by its setting; 0.0 outside the table.
    float drawValue(int index) {
        // Uniform rows inline: the writers draw once per parameter and program, millions of times a bank.
        if (index >= 0 && index < params.size()) {
            const ParamSetting& s = params.at(index);
            if (s.mode == Uniform)
                return generator->uniform(s.min, s.max);
        }
        return drawNonUniform(index);
    }
    // A stretch of parameters [begin, end) drawn alike: uniform between the same two bounds, or one by one.
    struct DrawRun {
        int begin;
        int end;
        bool uniform;
        float min;
        float max;
    };
    // How parameters 0 .. count-1 are drawn, cut into runs once for the many programs of a bank. It holds
    // while the settings do not change.
    std::vector<DrawRun> drawPlan(int count) const;
    // Fresh values for the parameters of plan, handed to store(index, value) in index order: the same values,
    // from the same draws in the same order, as calls of drawValue with indexes 0 to count-1.
    template <typename Store> void drawValues(const std::vector<DrawRun>& plan, Store&& store);
    void setRandomModeForAll(eRandomMode mode);
    // Whether every row shows what row 0 shows, except for a name made of ASCII letters and digits where row
    // 0's name is one too: such rows are all one line of one font, so a view can size them by measuring one.
    bool rowsLookAlike() const;

    // The whole seconds from local midnight to now, 0..86399: the seed of a normal run.
    static int timeOfDaySeed();
    // What every row holds when the table is rebuilt for a plug-in: uniform 0 to 1, mid 0.5, dev 0.01, val 0.
    static ParamSetting rebuildSetting(const QString& name);

private:
    bool holdsRow(const QModelIndex& index) const;
    eRandomMode drawMode();
    float drawNonUniform(int index);
    const QIcon& modeIcon(eRandomMode mode) const;

    QVector<ParamSetting> params;
    std::unique_ptr<RandomGenerator> generator;
    // One icon per stored mode, made on first use.
    mutable std::array<QIcon, Constant + 1> modeIcons;
};

template <typename Store> void ParamManager::drawValues(const std::vector<DrawRun>& plan, Store&& store) {
    if (generator->isScripted()) {
        for (const DrawRun& run : plan) {
            for (int i = run.begin; i < run.end; ++i)
                store(i, drawValue(i));
        }
        return;
    }
    const float* fractions = RandomGenerator::fractions();
    for (const DrawRun& run : plan) {
        if (!run.uniform) {
            for (int i = run.begin; i < run.end; ++i)
                store(i, drawNonUniform(i));
            continue;
        }
        // The generator is copied into a register for the run, and fractions are looked up, not divided.
        RandomGenerator::BuiltIn raw = generator->builtIn();
        for (int i = run.begin; i < run.end; ++i)
            store(i, RandomGenerator::uniformFromFraction(fractions[raw.next()], run.min, run.max));
        generator->setBuiltIn(raw);
    }
}
