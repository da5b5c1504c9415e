#pragma once

#include <QString>

// Starting directories for the file dialogs until the user has chosen one.
QString defaultVstDirectory();
QString defaultPatchDirectory();
