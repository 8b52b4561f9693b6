#pragma once
// The program set up for remote control: its settings, and its receiver connected from the OSC
// page as a user connects it.

#include "settings_ui/ApplicationSettingsUI.h"
#include "settings_ui/SettingsPageGrid.h"

#include "tests/support/RemoteControlSupport.h"
#include "tests/support/RunningApplication.h"

#include <map>
#include <memory>
#include <string>

namespace testsupport
{

// The dummy device, and the receiver's port on the loopback address.
inline std::map<juce::String, juce::String> remoteControlSections (int port)
{
    auto sections = jackDeviceSections();
    sections["OSCSetup"] = "<OSCSETUP PortNumber=\"" + juce::String (port) + "\" BindAddress=\"127.0.0.1\"/>";
    return sections;
}

// The window's pixels in the area differ from what they were before.
inline bool changedAt (XSession& x, unsigned long window, const juce::Image& before, juce::Rectangle<int> area)
{
    const auto now = x.capture (window);
    if (now.getBounds() != before.getBounds())
        return true;
    for (int row = area.getY(); row < area.getBottom(); ++row)
        for (int column = area.getX(); column < area.getRight(); ++column)
            if (now.getPixelAt (column, row) != before.getPixelAt (column, row))
                return true;
    return false;
}

// Where the settings panel puts the OSC page's Connect button in the default window, below the
// menu bar.
inline juce::Rectangle<int> oscConnectButton (XSession& x, unsigned long window)
{
    const int menuBar = x.boundsOf (window).getHeight() - 840;
    const auto overlay = ambrel::ApplicationSettingsUI::computeLayout (
        { 1344, 840, 1344, { 672.0f, 420.0f }, 1, ambrel::SettingsPageGrid::heightForTextOfAtLeast (14.0f) });
    const auto page = overlay.extraPages[0];
    return ambrel::SettingsPageGrid::forSize (page.getWidth(), page.getHeight())
        .button.translated (page.getX(), page.getY() + menuBar);
}

// The settings panel (Ctrl+,) and the OSC page's Connect button, clicked once the panel shows
// there; true once the receiver holds the port.
inline ::testing::AssertionResult connectFromOscPage (XSession& x, unsigned long window, int port)
{
    const auto button = oscConnectButton (x, window);
    const auto withoutPanel = x.capture (window);
    if (! pressKeys (window, "ctrl+comma"))
        return ::testing::AssertionFailure() << "Ctrl+, could not be typed";
    if (auto shown = waitMovingPointer (x, window, "the settings panel to show, after Ctrl+,",
                                        [&] { return changedAt (x, window, withoutPanel, button); });
        ! shown)
        return shown;
    if (! xdotool ({ "mousemove", "--window", std::to_string (window), std::to_string (button.getCentreX()),
                     std::to_string (button.getCentreY()), "click", "1" }))
        return ::testing::AssertionFailure() << "the Connect button could not be clicked";
    return waitMovingPointer (x, window, "the OSC receiver to connect, after its button was clicked",
                              [port] { return isUdpPortTaken (port); });
}

// The program in the client run mode on a machine of its own (dummy device, fresh HOME), with
// its receiver's port stored; started by start().
struct ClientModeProgram
{
    ClientModeProgram()
    {
        if (machine.isReady() && port > 0)
            writeSettingsSections (machine.settings(), remoteControlSections (port));
    }

    bool isReady() const { return machine.isReady() && port > 0; }

    // True once the main window shows.
    bool start()
    {
        parlune = std::make_unique<ApplicationProcess> (installation.program);
        window = machine.x.waitForWindow (mainWindowTitle);
        return window != 0;
    }

    Machine machine;
    const int port = freeUdpPort();
    RunModeInstallation installation { RunMode::client };
    std::unique_ptr<ApplicationProcess> parlune;
    unsigned long window = 0;
};

} // namespace testsupport
