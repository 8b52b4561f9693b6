#pragma once
// Pictures of widgets, panels and dialogs for people to look at: rendered off screen into
// build/screenshots/, in the skin's look-and-feel and a chosen UI language.

#include "services/LocalisationManager.h"
#include "ui/LookAndFeel_Zephyne.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace testsupport
{

// The UI languages pictures are made in, with the file-name suffix of each.
inline const char* const pictureLanguages[] = { "en", "ja" };

// Installs the translation table of one UI language for the scope; no table afterwards.
class ScopedUILanguage
{
public:
    explicit ScopedUILanguage (const juce::String& code) { LocalisationManager::getInstance()->setLanguage (code); }
    ~ScopedUILanguage() { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    ScopedUILanguage (const ScopedUILanguage&) = delete;
    ScopedUILanguage& operator= (const ScopedUILanguage&) = delete;
};

// The skin's look-and-feel as the default for the scope. Declare it before the components that
// use it, so they go first.
class ScopedSkinLookAndFeel
{
public:
    ScopedSkinLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~ScopedSkinLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    ScopedSkinLookAndFeel (const ScopedSkinLookAndFeel&) = delete;
    ScopedSkinLookAndFeel& operator= (const ScopedSkinLookAndFeel&) = delete;

    ambrel::LookAndFeel_Zephyne lookAndFeel;
};

inline juce::File screenshotFolder()
{
    auto folder = juce::File (PARLUNE_BINARY_DIR).getChildFile ("screenshots");
    folder.createDirectory();
    return folder;
}

// The component with its children as they would appear on screen, at one pixel per unit.
inline juce::Image renderComponent (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// True when every pixel has the same colour (a blank or failed rendering).
inline bool isOneFlatColour (const juce::Image& image)
{
    if (! image.isValid())
        return true;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto first = data.getPixelColour (0, 0);

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y) != first)
                return false;

    return true;
}

// True when both pictures have the same size and pixels.
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Writes the picture to build/screenshots/<name>.png.
inline void saveImage (const juce::Image& image, const juce::String& name)
{
    auto file = screenshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

// Renders the component to build/screenshots/<name>.png; returns the picture.
inline juce::Image savePicture (juce::Component& component, const juce::String& name)
{
    auto image = renderComponent (component);
    saveImage (image, name);
    return image;
}

} // namespace testsupport
