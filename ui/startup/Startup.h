#pragma once

class QApplication;

// Everything the program does between creating its application object and returning from main():
// settings, the first-start language question, the translator, the window and the event loop.
// Returns the event loop's value.
int runOxlumen(QApplication& app);
