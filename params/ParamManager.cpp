// Placeholder until the parameter table lands.
#include "params/ParamManager.h"

#include "params/RandomGenerator.h"

ParamManager::ParamManager(QObject* parent) : QAbstractTableModel(parent), generator(new RandomGenerator(0)) {}
ParamManager::~ParamManager() { delete generator; }
int ParamManager::rowCount(const QModelIndex&) const { return params.size(); }
int ParamManager::columnCount(const QModelIndex&) const { return 4; }
QVariant ParamManager::data(const QModelIndex&, int) const { return {}; }
bool ParamManager::setData(const QModelIndex&, const QVariant&, int) { return false; }
QVariant ParamManager::headerData(int, Qt::Orientation, int) const { return {}; }
Qt::ItemFlags ParamManager::flags(const QModelIndex&) const { return Qt::ItemIsEnabled; }
void ParamManager::clear() { params.clear(); }
void ParamManager::resize(int count) { params.resize(count); emit layoutChanged(); }
void ParamManager::setParam(int row, const ParamSetting& setting) { params[row - 1] = setting; }
float ParamManager::drawValue(int index) { return params[index].val; }
void ParamManager::setRandomModeForAll(eRandomMode) {}
