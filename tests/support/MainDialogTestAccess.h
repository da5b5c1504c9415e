/*
 * Wraps a reference to a main window and hands its inner objects to tests. Each accessor looks at
 * the window's member when called, so a pointer the window replaces is seen on the next call.
 * Nothing here takes ownership.
 */
#pragma once

#include "params/ParamManager.h"
#include "ui/MainDialog.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QToolBar>

// Reaches the window's members for assertions that no widget shows (the host, the current description).
class MainDialogTestAccess {
public:
    // Keeps a reference only, so the window must outlive this object.
    explicit MainDialogTestAccess(MainDialog& window) : w(window) {}

    VstPluginHost* host() const { return w.vstHost; }
    FxHeader* header() const { return w.fxHeader; }
    OxlXml* list() const { return w.vstList; }
    ParamManager* params() const { return w.paramManager; }
    QTableView* table() const { return w.paramTable; }
    QListView* listView() const { return w.vstListView; }
    QLabel* label() const { return w.headerLabel; }
    QPushButton* generateButton() const { return w.generateButton; }
    QProgressBar* progressBar() const { return w.progressBar; }
    QToolBar* importToolBar() const { return w.importToolBar; }
    QToolBar* listToolBar() const { return w.vstListToolBar; }
    QToolBar* randomToolBar() const { return w.randomToolBar; }
    QMenu* randomMenu() const { return w.randomMenu; }
    QAction* generateAction() const { return w.generateAction; }
    // Returned by reference, so a test can also set the window's directory through it; the same
    // holds for the next two.
    QString& dirVst() const { return w.dirVst; }
    QString& dirOxl() const { return w.dirOxl; }
    QString& dirPatch() const { return w.dirPatch; }
    // A copy: a test can read the name but not change it here.
    QString translatorName() const { return w.translatorName; }
    // The parameter table's first column, as the window shows it.
    QStringList paramNames() const {
        QStringList names;
        // Goes through the model's index and data, where no role means the display role, so the
        // names are the displayed text.
        for (int r = 0; r < w.paramManager->rowCount(); ++r)
            names << w.paramManager->index(r, 0).data().toString();
        return names;
    }

private:
    MainDialog& w;
};
