#pragma once

#include "params/ParamSetting.h"

#include <QAbstractTableModel>
#include <QVector>

class RandomGenerator;

// The parameter table: one random setting per plug-in parameter, and the per-parameter draw.
class ParamManager : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ParamManager(QObject* parent = nullptr);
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
    float drawValue(int index);
    void setRandomModeForAll(eRandomMode mode);

private:
    QVector<ParamSetting> params;
    RandomGenerator* generator;
};
