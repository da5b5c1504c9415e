// Placeholder until the preset writers and reader land.
#include "ui/MainDialog.h"

bool MainDialog::WriteProgram(QIODevice*, int) {
    return false;
}
bool MainDialog::WriteProgramChunk(QIODevice*, int) {
    return false;
}
bool MainDialog::WriteBank(QIODevice*, int) {
    return false;
}
bool MainDialog::WriteBankChunk(QIODevice*, int) {
    return false;
}
void MainDialog::OpenPreset(QString) {}
