#pragma once

#include <QItemDelegate>

// Edits the two numbers of a parameter's random method with a spin box from 0 to 1.
class ParamValueDelegate : public QItemDelegate {
    Q_OBJECT
public:
    explicit ParamValueDelegate(QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};
