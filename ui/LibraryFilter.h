#pragma once

#include <QString>

// The name filters of a file dialog that offers plug-in libraries, made to show this system's libraries in
// the filter the dialog opens on: where libraries are .so, the first filter's "*.dll" (of the translated
// text, so the catalogues keep their entries) becomes "*.so *.dll". On Windows the filters stay as they are.
QString withLocalLibraries(const QString& filters);
