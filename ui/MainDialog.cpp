/*
 * Builds the main window and wires it together: a parameter table in the centre, a dock with the
 * plug-in list and header label, and menus and toolbars that share the same actions. A plug-in
 * description arrives through validHeader, from this window or from the list, and goes to fxHeader
 * and to the label. The headerIsValid signal of fxHeader then switches the generating and random
 * controls and refreshes the parameter list. The constructor creates the objects first, connects
 * them next and feeds in an empty description last, an order the start state depends on.
 */
#include "ui/MainDialog.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "texts/AppVersion.h"
#include "ui/DefaultDirectories.h"
#include "ui/delegates/ParamValueDelegate.h"
#include "ui/delegates/RandomModeDelegate.h"
#include "ui/dialogs/FileTypeDialog.h"
#include "ui/dialogs/OxlXml.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QToolBar>

namespace {
const QSize kGenerateButtonIconSize(32, 32);
const QSize kDockToolBarIconSize(16, 16);
const QSize kInitialWindowSize(700, 500);
constexpr int kDockMarginLeft = 11;
constexpr int kDockMarginTop = 0;
constexpr int kDockMarginRight = 11;
constexpr int kDockMarginBottom = 11;
} // namespace

MainDialog::MainDialog(QWidget* parent) : QMainWindow(parent) {
    // "Language" must exist in every catalogue for the chooser; the window itself only needs the credit.
    tr("Language");
    translatorName = tr("Translator");

    generateAction =
        new QAction(QIcon(QStringLiteral(":/images/generate.png")), tr("&Generate a preset file!"), this);
    generateButton =
        new QPushButton(QIcon(QStringLiteral(":/images/generate.png")), tr("&Generate a preset file!"), this);
    generateButton->setIconSize(kGenerateButtonIconSize);

    headerLabel = new QLabel(tr("No header loaded"));

    auto* centralPanel = new QWidget(this);
    auto* tablePanel = new QWidget(centralPanel);
    // The central panel is only a first parent: the dock takes this widget over in setWidget
    // below.
    auto* dockContent = new QWidget(centralPanel);
    auto* centralLayout = new QHBoxLayout(centralPanel);
    auto* tableLayout = new QVBoxLayout(tablePanel);
    auto* dockLayout = new QVBoxLayout(dockContent);
    progressBar = new QProgressBar(tablePanel);
    vstListView = new QListView;

    // The host gets no parent here, like paramManager and fxHeader below, so the destructor has to
    // delete it.
    vstHost = new VstPluginHost;
    fileTypeDialog = new FileTypeDialog(this);
    paramTable = new QTableView(this);
    paramManager = new ParamManager;
    paramValueDelegate = new ParamValueDelegate(this);
    randomModeDelegate = new RandomModeDelegate(this);

    // A view owns neither its model nor its delegates. The delegates are children of the window,
    // while the model is deleted by hand.
    paramTable->setModel(paramManager);
    paramTable->setItemDelegateForColumn(1, randomModeDelegate);
    // Columns 2 and 3 share one delegate object, so any state kept in it would be shared by both
    // columns.
    paramTable->setItemDelegateForColumn(2, paramValueDelegate);
    paramTable->setItemDelegateForColumn(3, paramValueDelegate);
    // With every trigger on, a single click or a move of the current cell is enough to open an
    // editor.
    paramTable->setEditTriggers(QAbstractItemView::AllEditTriggers);

    // A relative file name is resolved against the working directory, so starting the program
    // elsewhere reads another settings file. A missing key gives the second argument of value(),
    // which for path/oxl is an empty string.
    settings = new QSettings(QStringLiteral("oxl.ini"), QSettings::IniFormat, this);
    dirVst = settings->value(QStringLiteral("path/vst"), defaultVstDirectory()).toString();
    dirOxl = settings->value(QStringLiteral("path/oxl"), QString()).toString();
    dirPatch = settings->value(QStringLiteral("path/patch"), defaultPatchDirectory()).toString();

    vstList = new OxlXml(this);
    vstListView->setModel(vstList);

    fxHeader = new FxHeader;

    // This toolbar goes into the dock's layout and not through addToolBar, so it stays with the
    // list it acts on.
    vstListToolBar = new QToolBar(tr("VST List"));
    dockLayout->setContentsMargins(kDockMarginLeft, kDockMarginTop, kDockMarginRight, kDockMarginBottom);
    dockLayout->addWidget(vstListToolBar);
    dockLayout->addWidget(vstListView);
    dockLayout->addWidget(headerLabel);
    dockLayout->addWidget(generateButton);

    tableLayout->addWidget(paramTable);
    tableLayout->addWidget(progressBar);
    centralLayout->addWidget(tablePanel);
    setCentralWidget(centralPanel);

    auto* dock = new QDockWidget(tr("VST List"), this);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // Movable alone leaves out closing and floating, so the user can't lose the list; it can only
    // change between the left and right sides.
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setWidget(dockContent);
    addDockWidget(Qt::LeftDockWidgetArea, dock);

    importAction = new QAction(QIcon(QStringLiteral(":/images/import.png")),
                               tr("Import informations about &VST Plugin"), this);
    QMenu* vstMenu = menuBar()->addMenu(tr("&VST"));
    vstMenu->addAction(importAction);
    vstMenu->addAction(generateAction);

    openListAction = new QAction(QIcon(QStringLiteral(":/images/open.png")), tr("&Open VST List..."), this);
    saveListAction = new QAction(QIcon(QStringLiteral(":/images/save.png")), tr("&Save VST List..."), this);
    newListAction = new QAction(QIcon(QStringLiteral(":/images/new.png")), tr("&New VST List"), this);
    QMenu* listMenu = menuBar()->addMenu(tr("&VST List"));
    listMenu->addAction(newListAction);
    listMenu->addAction(openListAction);
    listMenu->addAction(saveListAction);

    uniformAction = new QAction(QIcon(QStringLiteral(":/images/uniform.png")),
                                tr("Set &uniform random method to all parameters"), this);
    normalAction = new QAction(QIcon(QStringLiteral(":/images/normal.png")),
                               tr("Set &normal random method to all parameters"), this);
    constantAction = new QAction(QIcon(QStringLiteral(":/images/constant.png")),
                                 tr("Set &constant values to all parameters"), this);
    totalRandomAction =
        new QAction(QIcon(QStringLiteral(":/images/total_random.png")), tr("Set &total random values"), this);
    // The menu is a member because headerIsValid enables and disables it as a whole. The other
    // menus stay local, as nothing refers to them later.
    randomMenu = menuBar()->addMenu(tr("&Random methods"));
    randomMenu->addAction(uniformAction);
    randomMenu->addAction(normalAction);
    randomMenu->addAction(constantAction);
    randomMenu->addAction(totalRandomAction);

    aboutAction = new QAction(QIcon(QStringLiteral(":/images/oxl.png")), tr("&About Oxlumen"), this);
    aboutQtAction = new QAction(tr("About &Qt"), this);
    QMenu* aboutMenu = menuBar()->addMenu(tr("&About"));
    aboutMenu->addAction(aboutAction);
    aboutMenu->addAction(aboutQtAction);

    vstListToolBar->addAction(newListAction);
    vstListToolBar->addAction(openListAction);
    vstListToolBar->addAction(saveListAction);
    vstListToolBar->setIconSize(kDockToolBarIconSize);

    importToolBar = addToolBar(tr("Import VST"));
    importToolBar->addAction(importAction);
    importToolBar->addAction(generateAction);

    randomToolBar = addToolBar(tr("Random methods"));
    randomToolBar->addAction(uniformAction);
    randomToolBar->addAction(normalAction);
    randomToolBar->addAction(constantAction);
    randomToolBar->addAction(totalRandomAction);

    connect(generateButton, &QPushButton::clicked, this, &MainDialog::GeneratePreset);
    connect(generateAction, &QAction::triggered, this, &MainDialog::GeneratePreset);
    // Direct connections run in the order they are made, so fxHeader receives a description before
    // the label shows it. The list's signal below keeps the same order.
    connect(this, &MainDialog::validHeader, fxHeader, &FxHeader::receiveParameters);
    connect(this, &MainDialog::validHeader, this, &MainDialog::ShowLabelHeader);
    connect(vstList, &OxlXml::validHeader, fxHeader, &FxHeader::receiveParameters);
    connect(vstList, &OxlXml::validHeader, this, &MainDialog::ShowLabelHeader);
    // The signal's argument becomes the enabled state of the button, menu, toolbar and action.
    // UpdateParamList is connected last, so it runs after these controls have switched.
    connect(fxHeader, &FxHeader::headerIsValid, generateButton, &QWidget::setEnabled);
    connect(fxHeader, &FxHeader::headerIsValid, randomMenu, &QWidget::setEnabled);
    connect(fxHeader, &FxHeader::headerIsValid, randomToolBar, &QWidget::setEnabled);
    connect(fxHeader, &FxHeader::headerIsValid, generateAction, &QAction::setEnabled);
    connect(fxHeader, &FxHeader::headerIsValid, this, &MainDialog::UpdateParamList);
    connect(vstListView, &QAbstractItemView::doubleClicked, vstList, &OxlXml::loadVst);
    connect(aboutAction, &QAction::triggered, this, &MainDialog::ShowCopyright);
    connect(aboutQtAction, &QAction::triggered, qApp, &QApplication::aboutQt);
    connect(openListAction, &QAction::triggered, this, &MainDialog::OpenVstList);
    connect(saveListAction, &QAction::triggered, this, &MainDialog::SaveVstList);
    connect(newListAction, &QAction::triggered, this, &MainDialog::NewVstList);
    connect(importAction, &QAction::triggered, this, &MainDialog::ImportParamFromVstOrPreset);
    connect(uniformAction, &QAction::triggered, this, &MainDialog::SetGlobalRandomMethodUniform);
    connect(normalAction, &QAction::triggered, this, &MainDialog::SetGlobalRandomMethodNormal);
    connect(constantAction, &QAction::triggered, this, &MainDialog::SetGlobalRandomMethodConstant);
    connect(totalRandomAction, &QAction::triggered, this, &MainDialog::SetGlobalRandomMethodTotal);
    connectColumnResize();

    generateButton->setEnabled(false);
    setWindowTitle(tr("Oxlumen V") + AppVersion::instance()->fullVersionString());
    resize(kInitialWindowSize);
    setWindowIcon(QIcon(QStringLiteral(":/images/oxl_icon.png")));

    // The empty description takes the same path as a real one, so the start state needs no code of
    // its own. This has to follow the connections above, or a headerIsValid raised here would
    // reach none of the controls.
    FxHeaderStruct empty = emptyDescription;
    fxHeader->receiveParameters(&empty);
    ShowLabelHeader(&empty);

    // Qt delivers drag and drop events only to widgets that accept drops, and the default is off.
    setAcceptDrops(true);
}

// Some of these objects have a parent and some don't. Deleting a child here is sound because it
// leaves its parent's list at once, so the base destructor doesn't delete it again. The two models
// go before their views, which Qt allows: a view whose model is destroyed falls back to an empty
// one. Objects not named here, such as settings and the table, go with the window.
MainDialog::~MainDialog() {
    delete fxHeader;
    delete vstList;
    delete vstHost;
    delete fileTypeDialog;
    delete paramManager;
    delete vstListToolBar;
    delete randomToolBar;
    delete importToolBar;
    delete generateButton;
    delete headerLabel;
    delete vstListView;
    delete progressBar;
}

void MainDialog::connectColumnResize() {
    // Each dataChanged measures the columns again, which costs more as the table grows. The kept
    // handle makes it possible to disconnect just this link and call the method again later;
    // calling it twice without disconnecting would resize twice per change.
    columnResize = connect(paramManager, &QAbstractItemModel::dataChanged, paramTable,
                           &QTableView::resizeColumnsToContents);
}
