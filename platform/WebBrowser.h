#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform
{

inline constexpr int maximumWebAddressLength = 2048;

// Absolute http or https address with a host, at most 2048 characters, and none of the
// characters a shell or a desktop launcher could read as syntax.
bool isAllowedWebAddress (const juce::String& address);

class WebBrowser
{
public:
    virtual ~WebBrowser() = default;
    // False when the address is refused or the browser could not be started.
    virtual bool openWebPage (const juce::String& address) = 0;
};

// Starts "xdg-open <address>" from an argument list; no shell is involved.
class LinuxWebBrowser final : public WebBrowser
{
public:
    using Launcher = std::function<bool (const juce::StringArray& arguments)>;

    LinuxWebBrowser();
    explicit LinuxWebBrowser (Launcher launcher);

    bool openWebPage (const juce::String& address) override;

private:
    Launcher launch;
};

// Spawns the program named by arguments[0] (searched on PATH) and does not wait for it.
bool spawnDetached (const juce::StringArray& arguments);

WebBrowser& systemWebBrowser();

} // namespace platform
