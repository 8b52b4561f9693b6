#pragma once

#include <juce_graphics/juce_graphics.h>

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

// The desktop has no single menu-font setting, so the face the framework itself resolves
// for its default sans-serif stands in, in plain style.
class LinuxMenuFont final : public MenuFont
{
public:
    MenuFontInfo getMenuFont() const override;
};

const MenuFont& systemMenuFont();

} // namespace platform
