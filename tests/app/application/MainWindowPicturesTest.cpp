// Pictures of the main window as the program shows it, for people to look at: in each run mode
// and UI language with speech on the dummy device moving the meters and the first voice model
// chosen, on a 3840 x 2160 screen, and at the smallest size the window allows.
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/RunningApplication.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace testsupport;

namespace
{
void savePng (const juce::Image& image, const juce::String& name)
{
    auto file = screenshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// The same pixels below the menu bar, where the pointer that the waits move lights nothing up.
bool sameBelowTheMenuBar (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
    const auto rowBytes = (size_t) (first.width * first.pixelStride);
    for (int y = juce::LookAndFeel_V4().getDefaultMenuBarHeight(); y < first.height; ++y)
        if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), rowBytes) != 0)
            return false;
    return true;
}

struct Shot
{
    RunMode mode;
    const char* language;
    const char* locale;
    std::string screen;
    juce::String name;
    juce::Point<int> resizeTo; // none when empty
};

// Starts the program as the shot asks, lets it run with speech playing and the first model
// chosen, and saves what its window shows once its meters move.
void takePicture (const Shot& shot)
{
    Machine machine (shot.screen, true, shot.locale);
    ASSERT_TRUE (machine.isReady());
    writeSettingsSections (machine.settings(), jackDeviceSections());
    RunModeInstallation installation (shot.mode);

    ApplicationProcess parlune (installation.program);
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << parlune.output();

    SoundIntoTheProgram speech;
    ASSERT_TRUE (speech.connect()) << parlune.output();
    ASSERT_TRUE (pressKeys (window, "ctrl+1"));

    if (! shot.resizeTo.isOrigin())
        ASSERT_TRUE (xdotool ({ "windowsize", "--sync", std::to_string (window), std::to_string (shot.resizeTo.x),
                                std::to_string (shot.resizeTo.y) }));

    // Painted, and the meters moving: three captures in a row each differ from the one before, so
    // a single repaint (of the resize, say) does not count.
    juce::Image picture;
    int changes = 0;
    ASSERT_TRUE (waitMovingPointer (machine.x, window, "the window painted and its meters moving",
                                    [&]
                                    {
                                        auto now = machine.x.capture (window);
                                        const bool changed = picture.isValid() && ! isOneFlatColour (now)
                                                             && ! sameBelowTheMenuBar (picture, now);
                                        changes = changed ? changes + 1 : 0;
                                        picture = now;
                                        return changes >= 3;
                                    }))
        << parlune.output();
    savePng (picture, shot.name);

    parlune.signal (SIGTERM);
    EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
}
} // namespace

TEST (MainWindowPictures, EachRunModeAndLanguageWithMetersMoving)
{
    const std::pair<RunMode, const char*> modes[] = { { RunMode::normal, "normal" },
                                                      { RunMode::client, "client" },
                                                      { RunMode::develop, "develop" } };
    const std::pair<const char*, const char*> languages[] = { { "en", "en_US.UTF-8" },
                                                              { "ja", "ja_JP.UTF-8" },
                                                              { "zh", "zh_CN.UTF-8" } };

    for (const auto& [mode, modeName] : modes)
        for (const auto& [language, locale] : languages)
        {
            SCOPED_TRACE (juce::String (modeName) + " " + language);
            takePicture (
                { mode, language, locale, "1920x1080", juce::String ("main-") + modeName + "-" + language, {} });
        }
}

TEST (MainWindowPictures, OnA3840By2160ScreenAndAtTheSmallestSize)
{
    takePicture ({ RunMode::normal, "en", "en_US.UTF-8", "3840x2160", "main-3840x2160", {} });

    // The smallest content on a 1920 x 1080 screen is 1065 x 665, below the menu bar.
    const int menuBar = juce::LookAndFeel_V4().getDefaultMenuBarHeight();
    takePicture ({ RunMode::normal, "en", "en_US.UTF-8", "1920x1080", "main-minimum", { 1065, 665 + menuBar } });
}
