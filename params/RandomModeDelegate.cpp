// Placeholder until the editors land.
#include "params/RandomModeDelegate.h"

// Leaves the choice of editor widget to QItemDelegate and fits it to the cell's rectangle. Its
// empty data overrides stand in for the base class's transfer in both directions between editor
// and model.
RandomModeDelegate::RandomModeDelegate(QObject* parent) : QItemDelegate(parent) {}
QWidget* RandomModeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QItemDelegate::createEditor(parent, option, index);
}
void RandomModeDelegate::setEditorData(QWidget*, const QModelIndex&) const {}
void RandomModeDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}
void RandomModeDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
