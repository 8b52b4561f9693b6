/*
 * Maps command IDs to their names, default keys and actions, for the command manager and for OSC.
 * A single table gives each command's name and shortcut, and getCommandInfo looks entries up
 * there. perform dispatches first by the range of model-order IDs, then through the web-page keys,
 * then through a switch. The constructor fills any dependency the Environment leaves empty with
 * the application's default. It also installs the audio service's interruption callback, which the
 * destructor clears.
 */
#include "app/ZephyneCommandInvoker.h"

#include "app/UpdateChecker.h"
#include "audio/ZephyneAudioService.h"
#include "platform/WebBrowser.h"
#include "services/PupackSelectorViewModel.h"
#include "ui/AboutDialog.h"
#include "ui/OSSCreditsDialog.h"
#include "ui/UIHost.h"
#include "ui/WebPageOpening.h"

namespace ambrel
{

namespace
{
// translated decides whether name goes through TRANS or is shown as it is.
struct CommandEntry
{
    int id;
    const char* name;
    bool translated;
    int keyCode; // 0: no default key
    int modifiers;
};

constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

// Names of 1 to 15 are shown as they are; those of 16 to 24 are translation keys.
const CommandEntry commandTable[] {
    { CommandID::selectModelOrder1, "Select Model Order 1", false, '1', ctrl },
    { CommandID::selectModelOrder2, "Select Model Order 2", false, '2', ctrl },
    { CommandID::selectModelOrder3, "Select Model Order 3", false, '3', ctrl },
    { CommandID::selectModelOrder4, "Select Model Order 4", false, '4', ctrl },
    { CommandID::selectModelOrder5, "Select Model Order 5", false, '5', ctrl },
    { CommandID::selectModelOrder6, "Select Model Order 6", false, '6', ctrl },
    { CommandID::selectModelOrder7, "Select Model Order 7", false, '7', ctrl },
    { CommandID::selectModelOrder8, "Select Model Order 8", false, '8', ctrl },
    { CommandID::selectModelOrder9, "Select Model Order 9", false, '9', ctrl },
    { CommandID::changeBypassOn, "Change Bypass On", false, '0', ctrl },
    { CommandID::changeMuteOn, "Change Mute On", false, 0, 0 },
    { CommandID::changeMuteOff, "Change Mute Off", false, 0, 0 },
    { CommandID::changeMuteOnOff, "Change Mute On/Off", false, juce::KeyPress::spaceKey, 0 },
    { CommandID::startStopRecording, "Start/Stop Recording", false, 'r', ctrl },
    { CommandID::showSettingsUI, "Show Settings UI", false, ',', ctrl },
    { CommandID::showAbout, "MENUw_AboutApp", true, 0, 0 },
    { CommandID::showAcknowledgements, "MENUc_Acknowledgements", true, 0, 0 },
    { CommandID::openUserGuide, "Link_UserGuide", true, 0, 0 },
    { CommandID::openZephyneSite, "Link_Zephyne", true, 0, 0 },
    { CommandID::openEULA, "Link_EULA", true, 0, 0 },
    { CommandID::openPrivacyPolicy, "Link_PrivacyPolicy", true, 0, 0 },
    { CommandID::openGuidelineUsingCharacters, "Link_GuidelineUsingCharacters", true, 0, 0 },
    { CommandID::checkUpdate, "MENUw_CheckUpdate", true, 0, 0 },
    { CommandID::exitApp, "MENUw_ExitApp", true, juce::KeyPress::F4Key, juce::ModifierKeys::altModifier },
};

// A linear search of the table; it returns null for any ID the table lacks.
const CommandEntry* findEntry (int id)
{
    for (const auto& entry : commandTable)
        if (entry.id == id)
            return &entry;

    return nullptr;
}
}

ZephyneCommandInvoker::Environment ZephyneCommandInvoker::applicationEnvironment()
{
    Environment environment;
    environment.runMode = AppEnvironment::getInstance()->getRunMode();
    return environment;
}

ZephyneCommandInvoker::ZephyneCommandInvoker (ZephyneAudioService& service, PupackSelectorViewModel& selection,
                                              UIHost& host, Environment env)
    : audioService (service)
    , selector (selection)
    , ui (host)
    , environment (std::move (env))
{
    // Filling the defaults here lets every later use call the browser and the functions without
    // checking them.
    if (environment.browser == nullptr)
        environment.browser = &platform::systemWebBrowser();

    if (! environment.checkForUpdates)
        environment.checkForUpdates = [] (bool manual) { UpdateChecker::checkForUpdates (manual); };

    if (! environment.quit)
        environment.quit = [] { juce::JUCEApplicationBase::quit(); };

    if (! environment.warn)
        environment.warn = [] (const juce::String& title, const juce::String& message)
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message,
                                                    TRANS ("General_OK"));
        };

    // The callback captures this, which is why the destructor resets it before the invoker goes
    // away.
    audioService.onRecordingInterrupted = [this] (const juce::File& take)
    {
        const auto [title, message] = recordingStoppedTexts (take);
        environment.warn (title, message);
    };
}

ZephyneCommandInvoker::~ZephyneCommandInvoker() { audioService.onRecordingInterrupted = nullptr; }

void ZephyneCommandInvoker::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (const auto& entry : commandTable)
        commands.add (entry.id);
}

void ZephyneCommandInvoker::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const auto* entry = findEntry (commandID);
    if (entry == nullptr)
        return;

    // The short description and the category are left empty, and no flags are set.
    result.setInfo (entry->translated ? TRANS (entry->name) : juce::String (entry->name), {}, {}, 0);

    // A help page this build has no address for is shown, but greyed out.
    if (const auto* key = webPageKeyFor (commandID))
        result.setActive (canOpenWebPage (webPageAddressFor (key)));

    // A keyCode of 0 means the command has no default key, so no keypress is added.
    if (entry->keyCode != 0)
        result.addDefaultKeypress (entry->keyCode, juce::ModifierKeys (entry->modifiers));
}

// Returns null for commands that open no page. getCommandInfo uses this both to find the web-page
// commands and to grey out those this build has no address for.
const char* ZephyneCommandInvoker::webPageKeyFor (int commandID)
{
    switch (commandID)
    {
        case CommandID::openUserGuide: return "URL_UserGuideWinECStore";
        case CommandID::openZephyneSite: return "URL_Zephyne";
        case CommandID::openEULA: return "URL_EULA";
        case CommandID::openPrivacyPolicy: return "URL_PrivacyPolicy";
        case CommandID::openGuidelineUsingCharacters: return "URL_GuidelineUsingCharacters";
        default: return nullptr;
    }
}

bool ZephyneCommandInvoker::perform (const InvocationInfo& info)
{
    const int id = info.commandID;

    // IDs outside the command range return false, meaning not handled.
    if (id < CommandID::first || id > CommandID::noCommand)
        return false;

    if (id >= CommandID::selectModelOrder1 && id <= CommandID::selectModelOrder9)
    {
        // Relies on the nine model-order IDs being consecutive, as the range test above does.
        // selectModelOrder3 is two above selectModelOrder1, so it selects number 3.
        selectModelByOrder (id - CommandID::selectModelOrder1 + 1);
        return true;
    }

    // Web-page commands never reach the switch below; each opens its translated address.
    if (const auto* key = webPageKeyFor (id))
    {
        launchURL (key);
        return true;
    }

    switch (id)
    {
        case CommandID::changeBypassOn: audioService.setLarynthBypassed (true); break;
        case CommandID::changeMuteOn: audioService.setMute (true); break;
        case CommandID::changeMuteOff: audioService.setMute (false); break;
        case CommandID::changeMuteOnOff: toggleMute(); break;
        case CommandID::startStopRecording: startOrStopRecording(); break;
        case CommandID::showSettingsUI: ui.showSettings (! ui.isSettingsShown()); break;
        case CommandID::showAbout: showAboutDialog(); break;
        case CommandID::showAcknowledgements: showOSSCreditsDialog(); break;

        case CommandID::checkUpdate:
            // While an update dialog already shows, the command does nothing, so no second check
            // or dialog starts.
            if (! UpdateChecker::isDialogShowing())
                environment.checkForUpdates (true);
            break;

        case CommandID::exitApp: environment.quit(); break;
        default: break;
    }

    // Any ID in the range counts as handled, even one the switch ignores.
    return true;
}

void ZephyneCommandInvoker::selectModelByOrder (int number) { selector.selectModelByOrder (number); }

void ZephyneCommandInvoker::toggleMute()
{
    // Voice and background are set together, so the background follows the voice.
    audioService.toggleMute();
}

void ZephyneCommandInvoker::startOrStopRecording()
{
    // Recording runs only in develop mode; in any other mode the command does nothing at all.
    if (environment.runMode != RunMode::develop)
        return;

    if (audioService.isRecording())
    {
        audioService.stopRecording();
        return;
    }

    // Silence here would leave the user believing a take is being recorded.
    if (! audioService.startRecording())
    {
        const auto [title, message] = recordingFailedTexts (audioService.getRecordingDirectory());
        environment.warn (title, message);
    }
}

namespace
{
std::pair<juce::String, juce::String> textsNaming (const char* titleKey, const char* messageKey, const juce::File& file)
{
    // Every "%s" in the translated message becomes the full path of the folder or the take.
    return { TRANS (titleKey), TRANS (messageKey).replace ("%s", file.getFullPathName()) };
}
} // namespace

std::pair<juce::String, juce::String> ZephyneCommandInvoker::recordingFailedTexts (const juce::File& folder)
{
    return textsNaming ("Recording_ErrTitle_CanNotStart", "Recording_ErrMsg_CanNotStart", folder);
}

std::pair<juce::String, juce::String> ZephyneCommandInvoker::recordingStoppedTexts (const juce::File& take)
{
    return textsNaming ("Recording_ErrTitle_Stopped", "Recording_ErrMsg_Stopped", take);
}

void ZephyneCommandInvoker::launchURL (const char* addressKey)
{
    // The opener refuses anything but a plain web address and never involves a shell.
    openWebPageOrTell (*environment.browser, webPageAddressFor (addressKey));
}

} // namespace ambrel
