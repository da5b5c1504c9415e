// Placeholder until the language chooser lands.
#include "app/OxlLanguageChooser.h"

// All the widget pointers start as null because nothing is built here yet.
OxlLanguageChooser::OxlLanguageChooser(QWidget* parent)
    : QDialog(parent), languageBox(nullptr), label(nullptr), buttonBox(nullptr), okButton(nullptr),
      cancelButton(nullptr)
{
}
// done() closes the dialog, and the code passed is the one exec() returns.
void OxlLanguageChooser::setLanguage() { done(QDialog::Accepted); }
void OxlLanguageChooser::setCancel() { done(QDialog::Rejected); }
