/*
 * Reads the kernel release through uname and parses it into a version; the reader can be replaced,
 * and systemOperatingSystem hands out one shared instance.
 */
#include "platform/OperatingSystem.h"

#include <sys/utsname.h>

namespace platform
{

namespace
{
std::optional<int> leadingNumber (const juce::String& part)
{
    // Counts only the leading digits, so "0-18-amd64" gives 0.
    int digits = 0;
    while (digits < part.length() && juce::CharacterFunctions::isDigit (part[digits]))
        ++digits;

    // More than nine digits cannot be a real version part and would overflow.
    if (digits == 0 || digits > 9)
        return std::nullopt;

    return part.substring (0, digits).getIntValue();
}
}

std::optional<OsVersion> parseKernelRelease (const juce::String& release)
{
    // Parts beyond those present come back as empty strings, which then count as 0.
    auto parts = juce::StringArray::fromTokens (release, ".", "");

    // "6.1.0-18-amd64" gives 6.1.0; "5" gives 5.0.0; a release that does not start with a digit
    // gives nothing.
    auto major = leadingNumber (parts[0]);
    if (! major)
        return std::nullopt;

    OsVersion version;
    version.major = *major;
    version.minor = leadingNumber (parts[1]).value_or (0);
    version.build = leadingNumber (parts[2]).value_or (0);
    return version;
}

LinuxOperatingSystem::LinuxOperatingSystem()
    : LinuxOperatingSystem (
        []() -> std::optional<juce::String>
        {
            struct utsname names
            {
            };
            // Failure of uname gives an empty version rather than a guess.
            if (uname (&names) != 0)
                return std::nullopt;
            return juce::String::fromUTF8 (names.release);
        })
{
}

LinuxOperatingSystem::LinuxOperatingSystem (ReleaseReader reader)
    : readRelease (std::move (reader))
{
}

std::optional<OsVersion> LinuxOperatingSystem::getVersion() const
{
    if (auto release = readRelease())
        return parseKernelRelease (*release);

    return std::nullopt;
}

const OperatingSystem& systemOperatingSystem()
{
    static const LinuxOperatingSystem os;
    return os;
}

} // namespace platform
