#include "platform/MenuFont.h"

namespace platform
{

LinuxMenuFont::LinuxMenuFont()
    : LinuxMenuFont ([] { return juce::Font::findAllTypefaceNames(); })
{
}

LinuxMenuFont::LinuxMenuFont (FamilyLister lister)
    : installedFamilies (std::move (lister))
{
}

const juce::StringArray& LinuxMenuFont::preferredFamilies()
{
    // Debian: fonts-noto-cjk ships collections only, which the font layer does not read by
    // name; fonts-ipafont-gothic ships plain faces (proportional first).
    static const juce::StringArray families { "Noto Sans CJK JP", "IPAPGothic", "IPAGothic" };
    return families;
}

MenuFontInfo LinuxMenuFont::getMenuFont() const
{
    MenuFontInfo info;

    const auto installed = installedFamilies();
    for (const auto& family : preferredFamilies())
        if (installed.contains (family))
            return { family };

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
