#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace platform
{

struct MenuFontInfo
{
    juce::String faceName;
    bool bold = false;
    bool italic = false;
    bool underlined = false;
};

class MenuFont
{
public:
    virtual ~MenuFont() = default;
    virtual MenuFontInfo getMenuFont() const = 0;
};

// The desktop has no single menu-font setting, and the font layer has no glyph fallback: a face
// without Japanese glyphs draws boxes for them. So the menu font is the first installed face of
// a few CJK families that also cover Latin, in plain style; without one, the face the font layer
// resolves for its default sans-serif.
class LinuxMenuFont final : public MenuFont
{
public:
    using FamilyLister = std::function<juce::StringArray()>;

    LinuxMenuFont();
    explicit LinuxMenuFont (FamilyLister installedFamilies);

    MenuFontInfo getMenuFont() const override;

    // In order of preference; only faces the font layer can load by family name count (it reads
    // .ttf and .otf files, not font collections).
    static const juce::StringArray& preferredFamilies();

private:
    FamilyLister installedFamilies;
};

const MenuFont& systemMenuFont();

} // namespace platform
