#pragma once

#include "services/AppEnvironment.h"
#include "services/CommandID.h"
#include "services/CommandSink.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

namespace platform
{
class WebBrowser;
}

namespace ambrel
{

class PupackSelectorViewModel;
class UIHost;
class ZephyneAudioService;

// Runs the numbered commands of the menu bar, the keyboard shortcuts and OSC. The first target
// of the application's command manager; the OSC receiver calls it as its command sink. Keeps no
// state of its own. Message thread only.
class ZephyneCommandInvoker : public juce::ApplicationCommandTarget, public CommandSink
{
public:
    // What the invoker takes from the rest of the application; tests supply their own.
    struct Environment
    {
        RunMode runMode = RunMode::normal;
        platform::WebBrowser* browser = nullptr;           // null: the system's safe opener
        std::function<void (bool manual)> checkForUpdates; // empty: UpdateChecker
        std::function<void()> quit;                        // empty: the application's quit
        // Empty: a warning box that does not wait for its answer.
        std::function<void (const juce::String& title, const juce::String& message)> warn;
    };

    static Environment applicationEnvironment();

    // Tells the user, from then on, of every take that ends without them.
    ZephyneCommandInvoker (ZephyneAudioService& audioService, PupackSelectorViewModel& selector, UIHost& ui,
                           Environment environment = applicationEnvironment());
    ~ZephyneCommandInvoker() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    bool performCommand (int commandID) override { return perform (InvocationInfo (commandID)); }

    void selectModelByOrder (int number);

    // The translation key of the address that commands 18 to 22 open, else empty.
    static const char* webPageKeyFor (int commandID);

    // The warnings shown when a take cannot start in the folder, and when the take in the file
    // stopped without the user: their titles and their texts.
    static std::pair<juce::String, juce::String> recordingFailedTexts (const juce::File& folder);
    static std::pair<juce::String, juce::String> recordingStoppedTexts (const juce::File& take);

private:
    void toggleMute();
    void startOrStopRecording();
    void launchURL (const char* addressKey);

    ZephyneAudioService& audioService;
    PupackSelectorViewModel& selector;
    UIHost& ui;
    Environment environment;

    JUCE_DECLARE_NON_COPYABLE (ZephyneCommandInvoker)
};

} // namespace ambrel
