#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Asks program or bank, and how many programs; the answer is the result code (-1, 0, or 10 to 1000).
class FileTypeDialog : public QDialog {
    Q_OBJECT
public:
    explicit FileTypeDialog(QWidget* parent = nullptr);

public slots:
    void ProcessOk();
    void ProcessCancel();

private:
    QGroupBox* groupBox;
    QRadioButton* programChoice;
    QRadioButton* bankChoice;
    QLabel* countLabel;
    QSpinBox* count;
    QPushButton* nextButton;
    QPushButton* cancelButton;
};
