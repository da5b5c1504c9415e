// Placeholder until the VST list lands.
#include "vstlist/OxlXml.h"

#include <QWidget>

// The parent is also kept as a QWidget pointer, because QObject::parent() returns a plain QObject.
OxlXml::OxlXml(QWidget* parent) : QAbstractListModel(parent), parentWidget(parent), saved(false) {}
// The list owns the headers given to addVst(), so callers hand over objects made with new and do
// not delete them.
OxlXml::~OxlXml() { qDeleteAll(entries); }
int OxlXml::rowCount(const QModelIndex&) const { return entries.size(); }
QVariant OxlXml::data(const QModelIndex&, int) const { return {}; }
QVariant OxlXml::headerData(int, Qt::Orientation, int) const { return {}; }
void OxlXml::addVst(FxHeaderStruct* header) { entries.append(header); }
// Deletes before emptying, since an emptied list would leave qDeleteAll nothing to delete.
void OxlXml::clear() { qDeleteAll(entries); entries.clear(); }
bool OxlXml::isSaved() const { return saved; }
bool OxlXml::isEmpty() const { return entries.isEmpty(); }
void OxlXml::openFile(const char*) {}
void OxlXml::saveFile(const char*) {}
void OxlXml::loadVst(QModelIndex) {}
