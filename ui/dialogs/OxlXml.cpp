#include "ui/dialogs/OxlXml.h"

#include "preset/DirectWriteFallback.h"
#include "vstlist/OxlListFile.h"

#include <QFile>
#include <QMessageBox>
#include <QSaveFile>
#include <QWidget>

OxlXml::OxlXml(QWidget* parent) : QAbstractListModel(parent), parentWidget(parent), saved(false) {}

OxlXml::~OxlXml() {
    qDeleteAll(entries);
}

int OxlXml::rowCount(const QModelIndex&) const {
    return entries.size();
}

QVariant OxlXml::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= entries.size() || role != Qt::DisplayRole)
        return QVariant();
    return entries.at(index.row())->name;
}

QVariant OxlXml::headerData(int, Qt::Orientation, int) const {
    return QVariant();
}

void OxlXml::addVst(FxHeaderStruct* header) {
    // A null entry would have nothing to show or send.
    if (!header)
        return;
    beginResetModel();
    entries.append(header);
    endResetModel();
    saved = false;
}

void OxlXml::clear() {
    beginResetModel();
    qDeleteAll(entries);
    entries.clear();
    endResetModel();
    saved = false;
}

bool OxlXml::isSaved() const {
    return saved;
}

bool OxlXml::isEmpty() const {
    return entries.isEmpty();
}

void OxlXml::openFile(const char* fileName) {
    const QString name = QString::fromLocal8Bit(fileName);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        QMessageBox::critical(parentWidget, tr("Opening VST List"), tr("Could not open the file: ") + name);
        return;
    }
    const QByteArray bytes = file.readAll();
    // A read that fails half way must not pass for a shorter list.
    if (file.error() != QFileDevice::NoError) {
        QMessageBox::critical(parentWidget, tr("Opening VST List"), tr("Could not open the file: ") + name);
        return;
    }
    file.close();

    const OxlListFile::ParseResult result = OxlListFile::parse(bytes);
    if (result.status != OxlListFile::Status::Ok) {
        QMessageBox::critical(parentWidget, tr("Opening VST List"),
                              tr("The file is not a valid oxl file: ") + name);
        return;
    }

    QList<FxHeaderStruct*> read;
    read.reserve(result.entries.size());
    for (const FxHeaderStruct& entry : result.entries)
        read.append(new FxHeaderStruct(entry));
    // The view learns of the new entries before the box below runs its event loop and repaints.
    beginResetModel();
    qDeleteAll(entries);
    entries = read;
    endResetModel();
    saved = true;

    if (result.foreignNodes)
        QMessageBox::information(parentWidget, tr("Opening VST List"),
                                 tr("Error detected in the file: ") + name);
}

void OxlXml::saveFile(const char* fileName) {
    const QString name = QString::fromLocal8Bit(fileName);
    const QByteArray bytes = OxlListFile::serialize(entries);
    // The old list is replaced only by a complete new one (in place only beside a folder the user cannot
    // write). flush() is checked on its own because commit() lets a short write through.
    QSaveFile file(name);
    allowDirectWriteBesideLockedFolder(file);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit()) {
        QMessageBox::critical(parentWidget, tr("Saving VST List"), tr("Error opening file: ") + name);
        return;
    }
    saved = true;
}

void OxlXml::loadVst(QModelIndex index) {
    if (index.row() < 0 || index.row() >= entries.size())
        return;
    emit validHeader(entries.at(index.row()));
}
