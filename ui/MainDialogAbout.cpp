// Placeholder until the About box lands.
#include "ui/MainDialog.h"

void MainDialog::ShowCopyright() {}
