// Placeholder until the generation command lands.
#include "ui/MainDialog.h"

void MainDialog::GeneratePreset() {}
