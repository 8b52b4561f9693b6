#include "app/ZephynePCApplication.h"

#include "app/BootLog.h"
#include "app/DiagnosticsDrain.h"
#include "app/MainWindow.h"
#include "app/UpdateChecker.h"
#include "audio/DeviceScansAhead.h"
#include "platform/HomeFolder.h"
#include "platform/TerminationRequest.h"
#include "services/AppEnvironment.h"
#include "services/ErrorMessageManager.h"
#include "services/LocalisationManager.h"
#include "services/PropertiesFileManager.h"
#include "ui/BackGroundUI.h"
#include "ui/LookAndFeel_Zephyne.h"
#include "ui/PanelLayout.h"
#include "ui/PngDecodesAhead.h"
#include "ui/WindowSizes.h"

#include <cstdio>
#include <cstdlib>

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

bool ZephynePCApplication::canRunHere()
{
    const auto refuse = [] (const juce::String& reason)
    {
        std::fputs (("Parlune: " + reason + "\n").toRawUTF8(), stderr);
        std::fflush (stderr);
        return false;
    };

    juce::String problem;
    if (! platform::settleHomeFolder (problem))
        return refuse (problem + "; the settings need a home folder.");

    // Checked before anything shows: an alert without a display ends the process. Without
    // DISPLAY the framework would try display :0, which may be another session's screen.
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == '\0')
        return refuse ("no display: DISPLAY is not set. Start Parlune in a graphical session.");

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return refuse ("no display: \"" + juce::String::fromUTF8 (display)
                       + "\" names no X server that answers. Start Parlune in a graphical session.");

    return true;
}

void ZephynePCApplication::initialise (const juce::String&)
{
    // First, while the program has no other thread: the framework's desktop, made here, may start
    // a child process (to ask for the desktop's theme) that allocates between fork and exec. Forked
    // while another thread held an allocator's lock (the sanitizers' does not guard fork), the
    // child spins for ever instead.
    if (! canRunHere())
    {
        setApplicationReturnValue (1);
        quit();
        return;
    }

    diagnosticsDrain = std::make_unique<DiagnosticsDrain>();
    terminationRequest = std::make_unique<platform::TerminationRequest> ([this] { systemRequestedQuit(); });

    // Listing the audio devices takes a while (JACK's first client reads the server's whole port
    // table): it runs on worker threads beside the rest of start-up, until the audio service takes
    // the list. Only now, as a second instance or a start without a display ends before.
    deviceScans = std::make_unique<ambrel::DeviceScansAhead>();

    startingUp = true;
    startUp();
    finishStartUp();
}

void ZephynePCApplication::startUp()
{
    // The skin's pictures decode on worker threads while the typeface loads, the settings are read
    // and the window is made, and the device the settings name is made beside the devices' list.
    ambrel::PngDecodesAhead decodes;
    // The background first, for the window's first size: its decode is the longest single piece
    // of start-up work. The rest of the large pictures start once the window has its size.
    ambrel::BackGroundUI::decodeAhead (decodes, { getDefaultWindowWidth(), getDefaultWindowHeight() });
    ambrel::decodeSmallPicturesAhead (decodes);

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

    if (const auto* deviceSetup = store->getSection (
            PropertiesFileManager::getSectionName (PropertiesFileManager::AudioDeviceSetup)))
        ambrel::DeviceScansAhead::createStoredDeviceAhead (*deviceSetup);

    ambrel::ErrorMessageManager::getInstance();
    checkOperatingSystemVersion();
    UpdateChecker::checkForUpdates (false);

    mainWindow = std::make_unique<ambrel::MainWindow> (getApplicationName(), settingsFile.get());

    writeBootLog();
    store->saveSettings();
}

void ZephynePCApplication::finishStartUp()
{
    startingUp = false;

    if (quitAfterStartUp)
        quit();
}

void ZephynePCApplication::shutdown()
{
    mainWindow.reset();
    deviceScans.reset();

    AppEnvironment::deleteInstance();
    LocalisationManager::deleteInstance();
    ambrel::ErrorMessageManager::deleteInstance();

    if (auto* store = PropertiesFileManager::getInstance())
        store->saveSettings();

    PropertiesFileManager::deleteInstance();

    terminationRequest.reset();
    diagnosticsDrain.reset();
}

void ZephynePCApplication::systemRequestedQuit()
{
    if (! startingUp)
    {
        quit();
        return;
    }

    if (! quitAfterStartUp)
    {
        std::fputs ("Parlune: quitting once start-up has finished.\n", stderr);
        std::fflush (stderr);
    }

    quitAfterStartUp = true;
}

void ZephynePCApplication::suspended()
{
    if (auto* store = PropertiesFileManager::getInstance())
        store->saveSettings();
}
