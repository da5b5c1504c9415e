// Placeholder until the random-method commands land.
#include "ui/MainDialog.h"

void MainDialog::SetGlobalRandomMethod(eRandomMode) {}
void MainDialog::SetGlobalRandomMethodUniform() {}
void MainDialog::SetGlobalRandomMethodNormal() {}
void MainDialog::SetGlobalRandomMethodConstant() {}
void MainDialog::SetGlobalRandomMethodTotal() {}
