/*
 * Sets one random method for all parameters at once, after a confirmation. The four functions
 * without arguments only choose the mode and leave the question and the change to
 * SetGlobalRandomMethod.
 */
#include "ui/MainDialog.h"

#include "params/ParamManager.h"

#include <QMessageBox>
#include <QTableView>

void MainDialog::SetGlobalRandomMethod(eRandomMode method) {
    const auto answer = QMessageBox::question(this, tr("Setting a random method"),
                                              tr("If you change the random method of all parameters, your "
                                                 "old settings will be lost.\nDo you want to "
                                                 "continue?"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    // Anything but a clear Yes, including closing the box, keeps the individual settings.
    if (answer != QMessageBox::Yes)
        return;
    paramManager->setRandomModeForAll(method);
    // The cells may show other texts now, so the column widths are measured again.
    paramTable->resizeColumnsToContents();
}

void MainDialog::SetGlobalRandomMethodUniform() {
    SetGlobalRandomMethod(Uniform);
}

void MainDialog::SetGlobalRandomMethodNormal() {
    SetGlobalRandomMethod(Normal);
}

void MainDialog::SetGlobalRandomMethodConstant() {
    SetGlobalRandomMethod(Constant);
}

void MainDialog::SetGlobalRandomMethodTotal() {
    SetGlobalRandomMethod(Total);
}
