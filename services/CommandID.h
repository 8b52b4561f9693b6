#pragma once

// The command numbers shared by the menu bar, the keyboard shortcuts and OSC. A plain enum in
// its own scope, so the numbers pass straight to the framework's int command ids.
struct CommandID
{
    enum : int
    {
        selectModelOrder1 = 1,
        selectModelOrder2,
        selectModelOrder3,
        selectModelOrder4,
        selectModelOrder5,
        selectModelOrder6,
        selectModelOrder7,
        selectModelOrder8,
        selectModelOrder9,
        changeBypassOn = 10,
        changeMuteOn = 11,
        changeMuteOff = 12,
        changeMuteOnOff = 13,
        startStopRecording = 14,
        showSettingsUI = 15,
        showAbout = 16,
        showAcknowledgements = 17,
        openUserGuide = 18,
        openZephyneSite = 19,
        openEULA = 20,
        openPrivacyPolicy = 21,
        openGuidelineUsingCharacters = 22,
        checkUpdate = 23,
        exitApp = 24,
        noCommand = 25
    };

    static constexpr int first = selectModelOrder1;
    static constexpr int lastRegistered = exitApp;
};
