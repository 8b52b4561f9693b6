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

// The settings panel (Ctrl+,) and the OSC page's Connect button, where the panel puts it in the
// default window below the menu bar; true once the receiver holds the port.
inline bool connectFromOscPage (XSession& x, unsigned long window, int port)
{
    if (! pressKeys (window, "ctrl+comma"))
        return false;

    const int menuBar = x.boundsOf (window).getHeight() - 840;
    const auto overlay = ambrel::ApplicationSettingsUI::computeLayout (1344, 840, 1344, { 672.0f, 420.0f }, 1, 92);
    const auto page = overlay.extraPages[0];
    const auto button = ambrel::SettingsPageGrid::forSize (page.getWidth(), page.getHeight())
                            .button.translated (page.getX(), page.getY() + menuBar);
    return xdotool ({ "mousemove", "--window", std::to_string (window), std::to_string (button.getCentreX()),
                      std::to_string (button.getCentreY()), "click", "1" })
           && waitMovingPointer (x, window, [port] { return isUdpPortTaken (port); });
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
