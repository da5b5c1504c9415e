// Placeholder until the dialog lands.
#include "preset/FileTypeDialog.h"

// Starts with null widget pointers and closes with result 0 from ProcessOk or -1 from
// ProcessCancel.
FileTypeDialog::FileTypeDialog(QWidget* parent)
    : QDialog(parent), groupBox(nullptr), programChoice(nullptr), bankChoice(nullptr), countLabel(nullptr),
      count(nullptr), nextButton(nullptr), cancelButton(nullptr)
{
}
void FileTypeDialog::ProcessOk() { done(0); }
void FileTypeDialog::ProcessCancel() { done(-1); }
