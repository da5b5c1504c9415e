#include "ui/startup/OxlLanguageChooser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>

namespace {
// Where the built-in catalogues live, and the entry that carries each catalogue's own language name
// (marked so that the catalogue tools keep it, though no widget shows it through tr()).
const char* const kCatalogueDir = ":/translations";
const char* const kCatalogueFilter = "*.qm";
const char* const kLanguageContext = "MainDialog";
const char* const kLanguageKey = QT_TRANSLATE_NOOP("MainDialog", "Language");
} // namespace

OxlLanguageChooser::OxlLanguageChooser(QWidget* parent) : QDialog(parent) {
    label = new QLabel(tr("Please choose your language:"), this);
    languageBox = new QComboBox(this);

    const QDir catalogues(QString::fromLatin1(kCatalogueDir));
    const QStringList names =
        catalogues.entryList(QStringList(QString::fromLatin1(kCatalogueFilter)), QDir::Files, QDir::Name);
    for (const QString& name : names)
        qmFiles << catalogues.filePath(name);

    for (const QString& path : qmFiles) {
        // A catalogue that fails to load or lacks the entry still gets its (empty) item, so the positions
        // match.
        QTranslator catalogue;
        QString language;
        if (catalogue.load(path))
            language = catalogue.translate(kLanguageContext, kLanguageKey);
        languageBox->addItem(language);
    }

    buttonBox = new QDialogButtonBox(this);
    okButton = buttonBox->addButton(tr("&Ok"), QDialogButtonBox::ActionRole);
    cancelButton = buttonBox->addButton(tr("&Cancel"), QDialogButtonBox::ActionRole);
    connect(okButton, &QPushButton::clicked, this, &OxlLanguageChooser::setLanguage);
    connect(cancelButton, &QPushButton::clicked, this, &OxlLanguageChooser::setCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(languageBox);
    layout->addWidget(buttonBox);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setWindowTitle(tr("Language Chooser"));
}

void OxlLanguageChooser::setLanguage() {
    done(QDialog::Accepted);
}

void OxlLanguageChooser::setCancel() {
    done(QDialog::Rejected);
}
