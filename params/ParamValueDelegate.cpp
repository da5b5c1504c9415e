// Placeholder until the editors land.
#include "params/ParamValueDelegate.h"

// Creates cell editors through QItemDelegate and places each over its cell's whole rectangle. The
// two data overrides replace the base class's copying between editor and model with empty bodies.
ParamValueDelegate::ParamValueDelegate(QObject* parent) : QItemDelegate(parent) {}
QWidget* ParamValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QItemDelegate::createEditor(parent, option, index);
}
void ParamValueDelegate::setEditorData(QWidget*, const QModelIndex&) const {}
void ParamValueDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}
void ParamValueDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
