#include "platform/MenuFont.h"

namespace platform
{

MenuFontInfo LinuxMenuFont::getMenuFont() const
{
    MenuFontInfo info;

    // Asked of the font layer directly, not the look-and-feel, which may already have
    // replaced the default sans-serif with the UI typeface.
    juce::Font request (juce::Font::getDefaultSansSerifFontName(), 24.0f, juce::Font::plain);

    if (auto typeface = juce::Font::getDefaultTypefaceForFont (request))
        info.faceName = typeface->getName();

    if (info.faceName.isEmpty())
        info.faceName = juce::Font::getDefaultSansSerifFontName();

    return info;
}

const MenuFont& systemMenuFont()
{
    static const LinuxMenuFont font;
    return font;
}

} // namespace platform
