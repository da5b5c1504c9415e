#pragma once

#include <QString>

// Keeps loaded, for the rest of the process, the shared libraries that a plug-in library pulls in from
// outside its own folder (the system's C++, X11 or GL libraries), so that each fresh load of the plug-in
// maps and starts only its own code. The plug-in's library, and any it carries beside it, are still
// loaded and unloaded whole every time, so their state never passes from one load to the next.
class SharedDependencies {
public:
    // Loads the library once, keeps what it pulled in from elsewhere, and unloads it again; false when it
    // cannot be loaded (its own load then says why).
    static bool keep(const QString& library);
};
