#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace platform
{

// Language (ISO 639) and region (ISO 3166) of the user's locale; empty when unknown.
struct LocaleInfo
{
    juce::String language;
    juce::String region;

    bool operator== (const LocaleInfo&) const = default;
};

class Locale
{
public:
    virtual ~Locale() = default;
    virtual LocaleInfo getUserLocale() const = 0;
};

// "ll_CC.codeset@modifier"; "C", "POSIX", empty or malformed texts give an empty result.
LocaleInfo parsePosixLocale (const juce::String& text);

// Reads the first non-empty of LC_ALL, LC_MESSAGES and LANG.
class LinuxLocale final : public Locale
{
public:
    using EnvironmentReader = std::function<juce::String (const char* name)>;

    LinuxLocale();
    explicit LinuxLocale (EnvironmentReader reader);

    LocaleInfo getUserLocale() const override;

private:
    EnvironmentReader readVariable;
};

const Locale& systemLocale();

} // namespace platform
