#pragma once

#include "platform/Locale.h"
#include "platform/OperatingSystem.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

namespace ambrel
{
class PropertiesFileManager;
}

// Where the boot log and the system check get their facts; tests substitute their own.
struct BootLogSources
{
    std::function<juce::int64()> clock; // milliseconds since 1970-01-01 UTC
    const platform::Locale* locale = nullptr;
    const platform::OperatingSystem* operatingSystem = nullptr;

    static BootLogSources system();
};

// "major minor build", or the empty text when the version is unknown.
juce::String getOperatingSystemVersionString (const platform::OperatingSystem& os = platform::systemOperatingSystem());

// Older than the minimum supported kernel; an unknown version is not deprecated.
bool isOperatingSystemDeprecated (const std::optional<platform::OsVersion>& version);

// Shows the warning (title, message, button) when the system is too old.
using SystemWarningBox =
    std::function<void (const juce::String& title, const juce::String& message, const juce::String& button)>;

void checkOperatingSystemVersion (const platform::OperatingSystem& os = platform::systemOperatingSystem(),
                                  const SystemWarningBox& showWarning = nullptr);

// The BOOTLOG element of this start.
std::unique_ptr<juce::XmlElement> createBootLogRecord (const BootLogSources& sources);

// Replaces the "BootLog" section with a record of this start; the caller saves.
void writeBootLog (ambrel::PropertiesFileManager& store, const BootLogSources& sources = BootLogSources::system());
void writeBootLog();
