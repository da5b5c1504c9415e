/*
 * Declares the item delegate that a view calls to create, fill, read back and place a combo box
 * over a cell.
 */
#pragma once

#include <QItemDelegate>

// Edits a parameter's random method with a drop-down list.
class RandomModeDelegate : public QItemDelegate {
    Q_OBJECT
public:
    explicit RandomModeDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // Stores the chosen item's index, not its translated text, so the data does not depend on the
    // language.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};
