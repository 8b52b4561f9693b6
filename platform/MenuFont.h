#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace platform
{

// One face in a font file: a collection holds several, at consecutive indexes.
struct FontFace
{
    juce::File file;
    int index = 0;

    bool isSet() const { return file != juce::File(); }
    bool operator== (const FontFace&) const = default;
};

struct MenuFontInfo
{
    juce::String faceName;
    bool bold = false;
    bool italic = false;
    bool underlined = false;

    // Where the face and the bold face of its family are loaded from (loadFontFace); unset when
    // the face is known by name only, and the bold one unset when the family has no bold face.
    FontFace face;
    FontFace boldFace;
};

class MenuFont
{
public:
    virtual ~MenuFont() = default;

    // The face for text in the UI language (an ISO 639 code).
    virtual MenuFontInfo getMenuFont (const juce::String& language) const = 0;
};

// An installed face as the desktop's font configuration lists it.
struct InstalledFace
{
    juce::String family;
    juce::String style;
    FontFace face;
};

// The desktop has no single menu-font setting, and the font layer has no glyph fallback: a face
// without Japanese glyphs draws boxes for them. So the menu font is a face of the first installed
// CJK family that also covers Latin, in plain style, loaded from its file (the font layer finds no
// face inside a collection by name); without one, the face the font layer resolves for its default
// sans-serif.
class LinuxMenuFont final : public MenuFont
{
public:
    using FaceLister = std::function<std::vector<InstalledFace>()>;

    LinuxMenuFont();
    explicit LinuxMenuFont (FaceLister installedFaces);

    MenuFontInfo getMenuFont (const juce::String& language) const override;

    // In order of preference for the language. Chinese takes the simplified-Chinese shapes of the
    // unified ideographs, every other language the Japanese ones.
    static juce::StringArray preferredFamilies (const juce::String& language);

    // Every face that fontconfig knows, once per family and style name it gives.
    static std::vector<InstalledFace> listInstalledFaces();

private:
    FaceLister installedFaces;
};

const MenuFont& systemMenuFont();

} // namespace platform
