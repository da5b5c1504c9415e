/*
 * Asks whether to write a program or a bank, and how many programs the bank gets. The whole answer
 * travels as the dialog's result code: ProcessOk passes 0 for a program or the count for a bank,
 * ProcessCancel passes -1. The count starts at 10, so it cannot be mistaken for either of the
 * other two.
 */
#include "ui/dialogs/FileTypeDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {
constexpr int kProgramResult = 0;
constexpr int kCancelResult = -1;
constexpr int kMinPrograms = 10;
constexpr int kMaxPrograms = 1000;
constexpr int kProgramStep = 10;
} // namespace

FileTypeDialog::FileTypeDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("File Type"));

    groupBox = new QGroupBox(tr("File Type"), this);
    countLabel = new QLabel(tr("Number of programs:"), groupBox);
    count = new QSpinBox(groupBox);
    // Both radio buttons have groupBox as parent, which makes them exclude each other.
    programChoice = new QRadioButton(tr("program preset file (.fxp)"), groupBox);
    bankChoice = new QRadioButton(tr("bank preset file (.fxb)"), groupBox);
    nextButton = new QPushButton(tr("&Next"), groupBox);
    cancelButton = new QPushButton(tr("&Cancel"), groupBox);

    auto* groupLayout = new QGridLayout(groupBox);
    groupLayout->addWidget(programChoice, 0, 0);
    groupLayout->addWidget(bankChoice, 1, 0);
    groupLayout->addWidget(countLabel, 2, 0);
    groupLayout->addWidget(count, 2, 1);

    auto* dialogLayout = new QGridLayout(this);
    dialogLayout->addWidget(groupBox, 0, 0, 1, 2);
    dialogLayout->addWidget(nextButton, 1, 0);
    dialogLayout->addWidget(cancelButton, 1, 1);
    dialogLayout->setSizeConstraint(QLayout::SetFixedSize);

    // This runs before the connections below, so no signal reaches the count. It needs none:
    // widgets start enabled, which fits a checked bank choice.
    bankChoice->setChecked(true);

    count->setRange(kMinPrograms, kMaxPrograms);
    // The step applies to the arrows only; a typed 15 is accepted as it is.
    count->setSingleStep(kProgramStep);
    count->setValue(kMinPrograms);
    // A text below the range (typed 5) would otherwise leave the previous count standing unseen.
    count->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);

    // The count means something only for a bank.
    connect(bankChoice, &QRadioButton::toggled, count, &QWidget::setEnabled);
    connect(bankChoice, &QRadioButton::toggled, countLabel, &QWidget::setEnabled);

    connect(nextButton, &QPushButton::clicked, this, &FileTypeDialog::ProcessOk);
    connect(cancelButton, &QPushButton::clicked, this, &FileTypeDialog::ProcessCancel);
}

void FileTypeDialog::ProcessOk() {
    // The box shows the count that is handed back, also when the text was never confirmed in it.
    count->interpretText();
    // A typed 5 has become 10 by now. With the program choice the count is ignored.
    done(bankChoice->isChecked() ? count->value() : kProgramResult);
}

void FileTypeDialog::ProcessCancel() {
    done(kCancelResult);
}
