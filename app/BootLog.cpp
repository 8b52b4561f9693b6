/*
 * Records each start as a BOOTLOG element in the settings store, and warns when the operating
 * system is older than the platform's minimum. BootLogSources supplies the clock, locale and
 * operating system, either from the system or from substitutes. createBootLogRecord reads them
 * into attributes, and writeBootLog puts the record in the BootLog section without saving it. The
 * system check compares only major and minor versions and shows its warning through a given box or
 * the framework's modal one.
 */
#include "app/BootLog.h"

#include "ParluneConfig.h"
#include "services/PropertiesFileManager.h"
#include "services/VersionStringToNumber.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The conversion engine ships with the application and carries its version.
const char* const engineVersion = PARLUNE_VERSION_STRING;

// Builds dotted text so that the minimum goes through the same versionStringToNumber as any other
// version text.
juce::String minimumVersionText()
{
    const auto& v = platform::minimumSupportedVersion;
    return juce::String (v.major) + "." + juce::String (v.minor) + "." + juce::String (v.build);
}
}

BootLogSources BootLogSources::system()
{
    BootLogSources sources;
    sources.clock = [] { return juce::Time::currentTimeMillis(); };
    sources.locale = &platform::systemLocale();
    sources.operatingSystem = &platform::systemOperatingSystem();
    return sources;
}

// Separates the parts with spaces, unlike the dotted minimum: version 10, 15, 7 gives "10 15 7".
juce::String getOperatingSystemVersionString (const platform::OperatingSystem& os)
{
    if (auto version = os.getVersion())
        return juce::String (version->major) + " " + juce::String (version->minor) + " "
               + juce::String (version->build);

    return {};
}

bool isOperatingSystemDeprecated (const std::optional<platform::OsVersion>& version)
{
    if (! version)
        return false;

    // The build number is not compared.
    const auto number = (std::int64_t) version->major * 1000000 + (std::int64_t) version->minor * 1000;
    // For an OS 10.15 the left side is 10000000 + 15000 = 10015000, whatever its build.
    return number < ambrel::versionStringToNumber (minimumVersionText());
}

void checkOperatingSystemVersion (const platform::OperatingSystem& os, const SystemWarningBox& showWarning)
{
    if (! isOperatingSystemDeprecated (os.getVersion()))
        return;

    const auto title = TRANS ("MSG_Deprecated");
    const auto message = TRANS ("MSG_DeprecatedSystem");
    const auto button = TRANS ("General_Close");

    // An empty showWarning falls back to the framework's blocking warning box.
    if (showWarning)
        showWarning (title, message, button);
    else
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, title, message, button);
}

std::unique_ptr<juce::XmlElement> createBootLogRecord (const BootLogSources& sources)
{
    // Precondition: locale, operatingSystem and clock are all set, as system() sets them; each one
    // is used without a check.
    auto locale = sources.locale->getUserLocale();

    auto record = std::make_unique<juce::XmlElement> ("BOOTLOG");
    record->setAttribute ("ApplicationVersion", ambrel::PropertiesFileManager::getRunningVersion());
    record->setAttribute ("UnixTimeMillis", juce::String (sources.clock()));
    // Empty locale parts fall back to US and en, so both attributes always carry text.
    record->setAttribute ("Region", locale.region.isNotEmpty() ? locale.region : juce::String ("US"));
    record->setAttribute ("Language", locale.language.isNotEmpty() ? locale.language : juce::String ("en"));
    record->setAttribute ("OperatingSystemVersion", getOperatingSystemVersionString (*sources.operatingSystem));
    record->setAttribute ("LarynthVersion", engineVersion);
    return record;
}

void writeBootLog (ambrel::PropertiesFileManager& store, const BootLogSources& sources)
{
    store.setSection (ambrel::PropertiesFileManager::getSectionName (ambrel::PropertiesFileManager::BootLog),
                      createBootLogRecord (sources));
}

void writeBootLog()
{
    // Without a store instance nothing is written.
    if (auto* store = ambrel::PropertiesFileManager::getInstance())
        writeBootLog (*store);
}
