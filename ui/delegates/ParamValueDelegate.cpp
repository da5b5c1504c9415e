/*
 * Edits a number cell with a spin box limited to 0 to 1. The view calls createEditor, then
 * setEditorData to fill the box from the displayed text, and setModelData to store the result. The
 * casts to QDoubleSpinBox rely on createEditor making no other kind of editor.
 */
#include "ui/delegates/ParamValueDelegate.h"

#include <QDoubleSpinBox>

namespace {
constexpr double kEditorMinimum = 0.0;
constexpr double kEditorMaximum = 1.0;
constexpr double kEditorStep = 0.1;
} // namespace

ParamValueDelegate::ParamValueDelegate(QObject* parent) : QItemDelegate(parent) {}

QWidget* ParamValueDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex&) const {
    // No number of decimals is set, so the box rounds to Qt's default of two.
    auto* editor = new QDoubleSpinBox(parent);
    editor->setRange(kEditorMinimum, kEditorMaximum);
    editor->setSingleStep(kEditorStep);
    editor->installEventFilter(const_cast<ParamValueDelegate*>(this));
    return editor;
}

void ParamValueDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // The cell shows a label and the number ("min: 0.25"); the number is what follows the last colon.
    const QString text = index.model()->data(index, Qt::DisplayRole).toString();
    const QString number = text.split(QLatin1Char(':'), Qt::KeepEmptyParts, Qt::CaseSensitive).last();
    const float start = float(number.toDouble());
    static_cast<QDoubleSpinBox*>(editor)->setValue(double(start));
}

void ParamValueDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    auto* spinBox = static_cast<QDoubleSpinBox*>(editor);
    // Takes over typed text that the box has not yet turned into its value.
    spinBox->interpretText();
    model->setData(index, QVariant(float(spinBox->value())), Qt::EditRole);
}

void ParamValueDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex&) const {
    editor->setGeometry(option.rect);
}
