#include "ui/startup/Startup.h"

#include "ui/MainDialog.h"
#include "ui/startup/OxlLanguageChooser.h"

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QTranslator>

namespace {
const char* const kSettingsFile = "oxl.ini";
const char* const kLanguageKey = "app/lang";
const char* const kDefaultCatalogue = ":/translations/oxl_en.qm";
} // namespace

int runOxlumen(QApplication& app) {
    QSettings settings(QString::fromLatin1(kSettingsFile), QSettings::IniFormat);
    const QString languageKey = QString::fromLatin1(kLanguageKey);

    // Built at every start; only shown while no language is stored.
    OxlLanguageChooser chooser;
    if (!settings.contains(languageKey) && chooser.exec() != 0) {
        const int chosen = chooser.languageBox->currentIndex();
        if (chosen >= 0 && chosen < chooser.qmFiles.size())
            settings.setValue(languageKey, chooser.qmFiles.at(chosen));
    }

    // A catalogue that cannot be loaded leaves the translator empty: the texts then show as written.
    auto* translator = new QTranslator(&app);
    translator->load(settings.value(languageKey, QString::fromLatin1(kDefaultCatalogue)).toString());
    app.installTranslator(translator);

    int result = 0;
    {
        MainDialog window(nullptr);
        window.show();
        result = app.exec();
    }
    // The window goes first, then the translator (which uninstalls itself); chooser and settings follow.
    delete translator;
    return result;
}
