#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;

// Asks once, at the first start, which built-in catalogue to use.
class OxlLanguageChooser : public QDialog {
    Q_OBJECT
public:
    explicit OxlLanguageChooser(QWidget* parent = nullptr);

    QComboBox* languageBox;
    QStringList qmFiles;

public slots:
    void setLanguage();
    void setCancel();

private:
    QLabel* label;
    QDialogButtonBox* buttonBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
};
