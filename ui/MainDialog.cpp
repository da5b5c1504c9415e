// Placeholder until the window lands.
#include "ui/MainDialog.h"

#include "host/VstPluginHost.h"
#include "params/ParamManager.h"
#include "preset/FxHeader.h"
#include "vstlist/OxlXml.h"

MainDialog::MainDialog(QWidget* parent)
    : QMainWindow(parent), fxHeader(new FxHeader), vstList(new OxlXml(this)), vstHost(new VstPluginHost),
      paramManager(new ParamManager)
{
}

MainDialog::~MainDialog()
{
    delete fxHeader;
    delete vstHost;
    delete paramManager;
}
