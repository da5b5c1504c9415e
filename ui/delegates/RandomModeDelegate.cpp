/*
 * Edits a mode cell with a combo box whose item index is the stored number. createEditor fills the
 * list, setEditorData selects the item for the cell's number, and setModelData writes the selected
 * index back, so both directions depend on the order of the items.
 */
#include "ui/delegates/RandomModeDelegate.h"

#include <QComboBox>
#include <QIcon>

RandomModeDelegate::RandomModeDelegate(QObject* parent) : QItemDelegate(parent) {}

QWidget* RandomModeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex&) const {
    // Item i is the mode of value i.
    auto* editor = new QComboBox(parent);
    // Reordering these items would change the meaning of stored numbers: choosing constant writes
    // 2, and a cell holding 2 shows constant again.
    editor->addItem(QIcon(QStringLiteral(":/images/uniform.png")), tr("uniform"));
    editor->addItem(QIcon(QStringLiteral(":/images/normal.png")), tr("normal"));
    editor->addItem(QIcon(QStringLiteral(":/images/constant.png")), tr("constant"));
    editor->installEventFilter(const_cast<RandomModeDelegate*>(this));
    return editor;
}

void RandomModeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // A cell without a number converts to 0 and selects uniform.
    static_cast<QComboBox*>(editor)->setCurrentIndex(index.model()->data(index, Qt::EditRole).toInt());
}

void RandomModeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    model->setData(index, QVariant(static_cast<QComboBox*>(editor)->currentIndex()), Qt::EditRole);
}

void RandomModeDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
    editor->setGeometry(option.rect);
}
