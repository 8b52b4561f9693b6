#include "platform/MenuFont.h"

#include <fontconfig/fontconfig.h>

namespace platform
{

namespace
{
const InstalledFace* findFace (const std::vector<InstalledFace>& faces, const juce::String& family,
                               std::initializer_list<const char*> styles)
{
    for (auto* style : styles)
        for (auto& face : faces)
            if (face.family == family && face.style == style)
                return &face;

    return nullptr;
}
}

LinuxMenuFont::LinuxMenuFont()
    : LinuxMenuFont (&LinuxMenuFont::listInstalledFaces)
{
}

LinuxMenuFont::LinuxMenuFont (FaceLister lister)
    : installedFaces (std::move (lister))
{
}

juce::StringArray LinuxMenuFont::preferredFamilies (const juce::String& language)
{
    // Debian: fonts-noto-cjk (collections), else fonts-ipafont-gothic (proportional first).
    return { language == "zh" ? "Noto Sans CJK SC" : "Noto Sans CJK JP", "IPAPGothic", "IPAGothic" };
}

MenuFontInfo LinuxMenuFont::getMenuFont (const juce::String& language) const
{
    MenuFontInfo info;

    const auto installed = installedFaces();
    for (const auto& family : preferredFamilies (language))
    {
        // Medium is the weight the UI is drawn in where it is installed (fonts-noto-cjk-extra).
        if (auto* plain = findFace (installed, family, { "Medium", "Regular" }))
        {
            info.faceName = family;
            info.face = plain->face;

            if (auto* bold = findFace (installed, family, { "Bold" }))
                info.boldFace = bold->face;

            return info;
        }
    }

    // Asked of the font layer directly, not the look-and-feel, which may already have
    // replaced the default sans-serif with the UI typeface.
    juce::Font request (juce::Font::getDefaultSansSerifFontName(), 24.0f, juce::Font::plain);

    if (auto typeface = juce::Font::getDefaultTypefaceForFont (request))
        info.faceName = typeface->getName();

    if (info.faceName.isEmpty())
        info.faceName = juce::Font::getDefaultSansSerifFontName();

    return info;
}

std::vector<InstalledFace> LinuxMenuFont::listInstalledFaces()
{
    std::vector<InstalledFace> faces;

    auto* pattern = FcPatternCreate();
    auto* objects = FcObjectSetBuild (FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, nullptr);
    auto* fonts = (pattern != nullptr && objects != nullptr) ? FcFontList (nullptr, pattern, objects) : nullptr;

    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i)
    {
        auto* font = fonts->fonts[i];
        FcChar8* file = nullptr;
        int index = 0;

        if (FcPatternGetString (font, FC_FILE, 0, &file) != FcResultMatch)
            continue;

        FcPatternGetInteger (font, FC_INDEX, 0, &index);

        // The upper bits number the named instances of a variable font; only its default counts.
        if ((index >> 16) != 0)
            continue;

        const FontFace face { juce::File (juce::String::fromUTF8 ((const char*) file)), index };

        // Families and styles may be given in several languages; every pairing is listed.
        FcChar8* family = nullptr;
        for (int f = 0; FcPatternGetString (font, FC_FAMILY, f, &family) == FcResultMatch; ++f)
        {
            FcChar8* style = nullptr;
            for (int s = 0; FcPatternGetString (font, FC_STYLE, s, &style) == FcResultMatch; ++s)
                faces.push_back ({ juce::String::fromUTF8 ((const char*) family),
                                   juce::String::fromUTF8 ((const char*) style), face });
        }
    }

    if (fonts != nullptr)
        FcFontSetDestroy (fonts);
    if (objects != nullptr)
        FcObjectSetDestroy (objects);
    if (pattern != nullptr)
        FcPatternDestroy (pattern);

    return faces;
}

const MenuFont& systemMenuFont()
{
    static const LinuxMenuFont font;
    return font;
}

} // namespace platform
