#pragma once

#include "app/VersionTrackerDownload.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ambrel
{
class PropertiesFileManager;
class UpdateDialog;
}

namespace platform
{
class WebBrowser;
}

// Asks the update server whether a newer version exists, at start and from the menu, and shows
// the answer. Keeps no state beyond the skipped version in the settings and the one dialog
// showing. Message thread only; the download blocks it.
class UpdateChecker
{
public:
    static constexpr const char* defaultSkipVersion = "0.0.0";

    using MessageBox =
        std::function<void (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)>;

    // Answers 0 (use without update) or 1 (open the download page).
    using DialogRunner = std::function<int (ambrel::UpdateDialog& dialog)>;

    // What the check takes from the rest of the application; tests supply their own.
    struct Environment
    {
        juce::String address;                           // of the version-tracker document; empty: none configured
        juce::String language;                          // the UI language, which picks the release notes
        juce::String runningVersion;                    // of this build
        ambrel::PropertiesFileManager* store = nullptr; // null: the process-wide store
        platform::WebBrowser* browser = nullptr;        // null: the system's safe opener
        MessageBox showMessage;                         // empty: the framework's modal box
        DialogRunner runDialog;                         // empty: the dialog's own modal loop
        VersionTrackerDownload::Limits limits;
    };

    static Environment applicationEnvironment();

    // The build's address, unless the environment variable PARLUNE_UPDATE_URL is set.
    static juce::String getConfiguredAddress();

    // The whole check; returns when every box it showed has been closed.
    static void checkForUpdates (bool manual);
    static void checkForUpdates (bool manual, const Environment& environment);

    // The stored "SkipVersion"; defaultSkipVersion without a stored element.
    static juce::String getSkipVersion (ambrel::PropertiesFileManager& store);
    // Replaces the section; it reaches the file at the next save.
    static void setSkipVersion (ambrel::PropertiesFileManager& store, const juce::String& version);

    static bool isDialogShowing();
};
