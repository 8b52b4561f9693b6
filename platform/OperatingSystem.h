#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace platform
{

struct OsVersion
{
    int major = 0;
    int minor = 0;
    int build = 0;

    bool operator== (const OsVersion&) const = default;
};

// The oldest kernel the application supports.
inline constexpr OsVersion minimumSupportedVersion { 4, 0, 0 };

class OperatingSystem
{
public:
    virtual ~OperatingSystem() = default;
    // Empty when the version cannot be obtained.
    virtual std::optional<OsVersion> getVersion() const = 0;
};

// A kernel release such as "6.1.0-18-amd64": leading digits of the first three dot-separated parts.
std::optional<OsVersion> parseKernelRelease (const juce::String& release);

class LinuxOperatingSystem final : public OperatingSystem
{
public:
    using ReleaseReader = std::function<std::optional<juce::String>()>;

    LinuxOperatingSystem();
    explicit LinuxOperatingSystem (ReleaseReader reader);

    std::optional<OsVersion> getVersion() const override;

private:
    ReleaseReader readRelease;
};

const OperatingSystem& systemOperatingSystem();

} // namespace platform
