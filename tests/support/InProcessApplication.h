#pragma once
// What the application object sets up before it makes the main window, for tests that make the
// window in their own process: a fresh HOME with the settings file, the skin's look-and-feel,
// the English texts and the chosen run mode. Everything is taken down again, singletons too.

#include "services/AppEnvironment.h"
#include "services/ErrorMessageManager.h"
#include "services/LocalisationManager.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/ScopedHome.h"
#include "tests/support/WidgetPictures.h"

#include <memory>

namespace testsupport
{

class InProcessApplication
{
public:
    explicit InProcessApplication (RunMode mode = RunMode::normal)
    {
        // The run mode comes from marker files beside the executable; here, beside nothing.
        markers = home.folder.getChildFile ("executable");
        markers.createDirectory();
        if (mode == RunMode::client)
            markers.getChildFile ("Mclient._st").create();
        if (mode == RunMode::develop)
            markers.getChildFile ("Mdev._st").create();

        auto platform = AppEnvironment::systemPlatform();
        platform.applicationFolder = markers;
        platform.executableFolder = markers;
        AppEnvironment::deleteInstance();
        AppEnvironment::createInstance (platform)->detectRunMode();

        settings = std::make_unique<juce::PropertiesFile> (ambrel::PropertiesFileManager::getDefaultSettingsFile(),
                                                           ambrel::PropertiesFileManager::getSettingsFileOptions());
        store().setPropertiesFile (settings.get());
        store().loadSettings();
    }

    ~InProcessApplication()
    {
        AppEnvironment::deleteInstance();
        ambrel::ErrorMessageManager::deleteInstance();
        ambrel::PropertiesFileManager::deleteInstance();
        LocalisationManager::deleteInstance();
    }

    InProcessApplication (const InProcessApplication&) = delete;
    InProcessApplication& operator= (const InProcessApplication&) = delete;

    static ambrel::PropertiesFileManager& store() { return *ambrel::PropertiesFileManager::getInstance(); }

    ScopedHome home;
    juce::File markers;
    ScopedSkinLookAndFeel lookAndFeel;
    ScopedUILanguage language { "en" };
    std::unique_ptr<juce::PropertiesFile> settings;
};

} // namespace testsupport
