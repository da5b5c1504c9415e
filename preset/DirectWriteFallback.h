#pragma once

class QSaveFile;

// A QSaveFile replaces its target through a temporary file beside it, which a folder the user cannot write
// refuses, although the file itself may be writable. For that case only (the folder is not writable, the
// file exists and is), the file is allowed to be written in place; everywhere else the replacement stays
// atomic. Call before open().
void allowDirectWriteBesideLockedFolder(QSaveFile& file);
