/*
 * Turns a POSIX locale text into a language and a region. LinuxLocale reads the environment
 * through a reader that can be replaced, and systemLocale hands out one shared instance.
 */
#include "platform/Locale.h"

#include <cstdlib>

namespace platform
{

namespace
{
bool isLetters (const juce::String& text, int minLength, int maxLength)
{
    if (text.length() < minLength || text.length() > maxLength)
        return false;

    for (auto c : text)
        if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;

    return true;
}
}

LocaleInfo parsePosixLocale (const juce::String& text)
{
    // The modifier is cut first, then the codeset: "ja_JP.UTF-8@x" becomes "ja_JP".
    auto name = text.upToFirstOccurrenceOf ("@", false, false).upToFirstOccurrenceOf (".", false, false);

    if (name == "C" || name == "POSIX")
        return {};

    auto language = name.upToFirstOccurrenceOf ("_", false, false);
    // Empty when there is no underscore, leaving the region unset.
    auto region = name.fromFirstOccurrenceOf ("_", false, false);

    // Two or three letters: "en" passes, "english" gives an empty result.
    if (! isLetters (language, 2, 3))
        return {};

    LocaleInfo info;
    info.language = language.toLowerCase();

    // Regions are two letters or three digits ("es_419"); anything else is dropped, not guessed.
    if (isLetters (region, 2, 2))
        info.region = region.toUpperCase();
    else if (region.length() == 3 && region.containsOnly ("0123456789"))
        info.region = region;

    return info;
}

LinuxLocale::LinuxLocale()
    : LinuxLocale ([] (const char* name) { return juce::String::fromUTF8 (std::getenv (name)); })
{
}

LinuxLocale::LinuxLocale (EnvironmentReader reader)
    : readVariable (std::move (reader))
{
}

LocaleInfo LinuxLocale::getUserLocale() const
{
    // The first non-empty variable decides, even when it is unusable: LC_ALL=C gives an empty
    // result whatever LANG holds.
    for (auto* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        auto value = readVariable (variable);

        if (value.isNotEmpty())
            return parsePosixLocale (value);
    }

    return {};
}

const Locale& systemLocale()
{
    static const LinuxLocale locale;
    return locale;
}

} // namespace platform
