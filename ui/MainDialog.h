#pragma once

#include "generate/PresetGenerator.h"
#include "params/ParamSetting.h"
#include "preset/FxHeaderStruct.h"
#include "preset/PresetReader.h"
#include "texts/WindowTexts.h"

#include <QMainWindow>
#include <QString>

class FileTypeDialog;
class FxHeader;
class OxlXml;
class ParamManager;
class ParamValueDelegate;
class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QIODevice;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QSettings;
class QTableView;
class QToolBar;
class RandomModeDelegate;
class VstPluginHost;

// The program's one window: owns the program's state and ties the subsystems together.
class MainDialog : public QMainWindow {
    Q_OBJECT
    friend class MainDialogTestAccess;

public:
    explicit MainDialog(QWidget* parent = nullptr);
    ~MainDialog() override;

    // Preset writers; each writes a whole file to an open device and reports whether every byte went out.
    // The chunk bank also gives false, writing nothing, when the plug-in has no program to fill.
    bool WriteProgram(QIODevice* device, int number);
    bool WriteProgramChunk(QIODevice* device, int number);
    bool WriteBank(QIODevice* device, int count);
    bool WriteBankChunk(QIODevice* device, int count);

    bool LoadVstPlugin(QString fileName);

    using Message = WindowTexts::Message;

signals:
    void validHeader(FxHeaderStruct* data);

public slots:
    void GeneratePreset();
    void ShowLabelHeader(FxHeaderStruct* data);
    void UpdateParamList(bool isHeaderValid);
    void OpenVstList();
    void SaveVstList();
    void NewVstList();
    void ShowCopyright();
    void ImportParamFromVstOrPreset();
    void LoadParamFromVst(QString fileName);
    void OpenPreset(QString fileName);
    void SetGlobalRandomMethod(eRandomMode method);
    void SetGlobalRandomMethodUniform();
    void SetGlobalRandomMethodNormal();
    void SetGlobalRandomMethodConstant();
    void SetGlobalRandomMethodTotal();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void connectColumnResize();
    // A chosen or dropped file: a plug-in library is imported, anything else is read as a preset.
    void importFile(const QString& fileName);
    // Asks before an unsaved, non-empty list is lost; true when it may go (discarded, or really saved).
    bool listMayBeReplaced(const QString& title, const QString& question);
    // The chunk bank writer with the progress bar following it; tells a refused bank from a failed write.
    // With held, counts the programs the written bank gives back when loaded into the plug-in.
    PresetGenerator::Result writeBankChunkReporting(QIODevice* device, int count, int* held = nullptr);

    QPushButton* generateButton;
    QToolBar* importToolBar;
    QToolBar* vstListToolBar;
    QToolBar* randomToolBar;
    QLabel* headerLabel;
    QListView* vstListView;
    QProgressBar* progressBar;
    FxHeader* fxHeader;
    OxlXml* vstList;
    VstPluginHost* vstHost;
    FileTypeDialog* fileTypeDialog;
    QTableView* paramTable;
    ParamManager* paramManager;
    ParamValueDelegate* paramValueDelegate;
    RandomModeDelegate* randomModeDelegate;
    QSettings* settings;
    QString dirOxl;
    QString dirVst;
    QString dirPatch;
    QString translatorName;

    QAction* importAction;
    QAction* generateAction;
    QAction* newListAction;
    QAction* openListAction;
    QAction* saveListAction;
    QAction* uniformAction;
    QAction* normalAction;
    QAction* constantAction;
    QAction* totalRandomAction;
    QAction* aboutAction;
    QAction* aboutQtAction;
    QMenu* randomMenu;
    // Connection 23; a table rebuild holds it back so the columns are resized once, not once per row.
    QMetaObject::Connection columnResize;
};
