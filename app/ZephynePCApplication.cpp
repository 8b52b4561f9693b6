#include "app/ZephynePCApplication.h"

#include "app/BootLog.h"
#include "app/DiagnosticsDrain.h"
#include "app/MainWindow.h"
#include "app/UpdateChecker.h"
#include "platform/TerminationRequest.h"
#include "services/AppEnvironment.h"
#include "services/ErrorMessageManager.h"
#include "services/LocalisationManager.h"
#include "services/PropertiesFileManager.h"
#include "ui/LookAndFeel_Zephyne.h"

using ambrel::PropertiesFileManager;

ZephynePCApplication::ZephynePCApplication() = default;

ZephynePCApplication::~ZephynePCApplication()
{
    mainWindow.reset();
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    settingsFile.reset();
}

const juce::String ZephynePCApplication::getApplicationName() { return "Parlune"; }

const juce::String ZephynePCApplication::getApplicationVersion() { return PropertiesFileManager::getRunningVersion(); }

juce::File ZephynePCApplication::getSettingsFile() { return PropertiesFileManager::getDefaultSettingsFile(); }

void ZephynePCApplication::initialise (const juce::String&)
{
    diagnosticsDrain = std::make_unique<DiagnosticsDrain>();
    terminationRequest = std::make_unique<platform::TerminationRequest> ([this] { systemRequestedQuit(); });

    lookAndFeel = std::make_unique<ambrel::LookAndFeel_Zephyne>();
    lookAndFeel->setColourScheme (juce::LookAndFeel_V4::getDarkColourScheme());
    juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel.get());

    auto* environment = AppEnvironment::getInstance();
    environment->detectRunMode();
    LocalisationManager::getInstance()->setLanguage (environment->getUILanguage());

    // Built explicitly: the framework's default path on Linux is a dot-folder in the home folder.
    auto* store = PropertiesFileManager::getInstance();
    settingsFile = store->openPropertiesFile (getSettingsFile());
    store->setPropertiesFile (settingsFile.get());
    store->loadSettings();

    if (! store->confirmSettingsVersion())
        return;

    store->prepareMigrations();
    store->runMigrations();

    ambrel::ErrorMessageManager::getInstance();
    checkOperatingSystemVersion();
    UpdateChecker::checkForUpdates (false);

    mainWindow = std::make_unique<ambrel::MainWindow> (getApplicationName(), settingsFile.get());

    writeBootLog();
    store->saveSettings();
}

void ZephynePCApplication::shutdown()
{
    mainWindow.reset();

    AppEnvironment::deleteInstance();
    LocalisationManager::deleteInstance();
    ambrel::ErrorMessageManager::deleteInstance();

    if (auto* store = PropertiesFileManager::getInstance())
        store->saveSettings();

    PropertiesFileManager::deleteInstance();

    terminationRequest.reset();
    diagnosticsDrain.reset();
}

void ZephynePCApplication::systemRequestedQuit() { quit(); }

void ZephynePCApplication::suspended()
{
    if (auto* store = PropertiesFileManager::getInstance())
        store->saveSettings();
}
