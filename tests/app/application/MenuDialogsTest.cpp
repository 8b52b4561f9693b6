// Dialogs opened from the menu bar of the program itself, under a display without a window
// manager: the window behind a dialog no longer shows the menu the item was chosen from.
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/RunningApplication.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <algorithm>
#include <vector>

using namespace testsupport;

namespace
{
void saveScreenPicture (const juce::Image& image, const juce::String& name)
{
    auto file = screenshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// The area of the screen as a screenshot tool takes it: what is drawn there, whatever window drew
// it; the picture is as large as the screen, the rest of it black.
juce::Image screenArea (XSession& x, juce::Rectangle<int> area)
{
    const auto root = DefaultRootWindow (x.get());
    const auto all = x.boundsOf (root);
    juce::Image result (juce::Image::RGB, all.getWidth(), all.getHeight(), true);
    area = area.getIntersection (all);
    auto* image = XGetImage (x.get(), root, area.getX(), area.getY(), (unsigned int) area.getWidth(),
                             (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto value = XGetPixel (image, x, y);
            pixels.setPixelColour (area.getX() + x, area.getY() + y,
                                   juce::Colour ((juce::uint8) ((value >> 16) & 0xff),
                                                 (juce::uint8) ((value >> 8) & 0xff), (juce::uint8) (value & 0xff)));
        }
    XDestroyImage (image);
    return result;
}

// The viewable top-level windows other than the given ones: the program's menus and dialogs.
std::vector<unsigned long> otherWindows (XSession& x, const std::vector<unsigned long>& known)
{
    std::vector<unsigned long> found;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (x.get(), DefaultRootWindow (x.get()), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            if (x.isViewable (children[i]) && std::find (known.begin(), known.end(), children[i]) == known.end())
                found.push_back (children[i]);
        XFree (children);
    }
    return found;
}

// Pixels of the area that differ between the two screens, leaving out those inside `skip`.
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, juce::Rectangle<int> skip)
{
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! skip.contains (x, y) && a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++differing;
    return differing;
}

bool pressKey (const char* name) { return xdotool ({ "key", "--clearmodifiers", name }); }

struct MenuItem
{
    const char* name;                // of the pictures
    int menuX;                       // where the menu's title lies in the bar, from the window's left
    std::vector<const char*> keys;   // that lead from the opened menu to the item and choose it
    std::string dialogTitle;
    const char* closeKey;
};
} // namespace

TEST (MenuDialogs, TheWindowBehindADialogChosenFromAMenuNoLongerShowsTheMenu)
{
    Machine machine ("1920x1080", false);
    ASSERT_TRUE (machine.isReady());

    ApplicationProcess parlune;
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << parlune.output();
    const auto bounds = machine.x.boundsOf (window);
    const auto screen = [&] (XSession& x) { return screenArea (x, bounds); };

    // The start's own check found this version current; the one from the menu finds a newer one.
    ASSERT_TRUE (waitUntil ("the start's update check", [&] { return machine.server.wasAsked ("version_tracker.xml"); }));
    machine.server.serve ("version_tracker.xml",
                          trackerDocument ("1.3.0", "1.0.0",
                                           { { "en", "Faster start-up.", "https://example.com/info",
                                               "https://example.com/download" } }));

    const MenuItem items[] {
        { "about", 10, { "Right", "Up", "Return" }, "About Parlune", "Return" },
        { "acknowledgements", 10, { "Right", "Up", "Up", "Return" }, "Acknowledgements", "Return" },
        { "check-update", 10, { "Down", "Return" }, "Version Confirmation", "Escape" },
    };

    for (const auto& item : items)
    {
        SCOPED_TRACE (item.name);

        // The window as it stands, painted and still.
        juce::Image before;
        ASSERT_TRUE (waitMovingPointer (machine.x, window, "the main window painted and still",
                                        [&]
                                        {
                                            auto now = screen (machine.x);
                                            const bool still = before.isValid() && samePixels (before, now)
                                                               && ! isOneFlatColour (now.getClippedImage (bounds));
                                            before = now;
                                            return still;
                                        }))
            << parlune.output();

        // Opens the menu, and leads to the item while the pointer rests outside the menus.
        ASSERT_TRUE (focus (window));
        ASSERT_TRUE (xdotool ({ "mousemove", "--window", std::to_string (window), std::to_string (item.menuX), "10",
                                "click", "1" }));
        ASSERT_TRUE (xdotool ({ "mousemove", "0", std::to_string (bounds.getBottom() + 4) }));
        ASSERT_TRUE (waitUntil ("the menu", [&] { return ! otherWindows (machine.x, { window }).empty(); }))
            << parlune.output();

        for (size_t i = 0; i + 1 < item.keys.size(); ++i)
        {
            const auto shown = screen (machine.x);
            ASSERT_TRUE (pressKey (item.keys[i]));
            ASSERT_TRUE (waitUntil (std::string ("the menu to answer ") + item.keys[i],
                                    [&] { return ! samePixels (shown, screen (machine.x)); }))
                << parlune.output();
        }

        juce::Rectangle<int> menuArea;
        for (auto menu : otherWindows (machine.x, { window }))
            menuArea = menuArea.getUnion (machine.x.boundsOf (menu));
        const auto withMenu = screen (machine.x);
        ASSERT_FALSE (menuArea.isEmpty());
        saveScreenPicture (withMenu.getClippedImage (bounds), "menu-open-" + juce::String (item.name));

        // Chosen: from here on the pointer stays where it is, as a user's hand may.
        ASSERT_TRUE (pressKey (item.keys.back()));
        const auto dialog = machine.x.waitForWindow (item.dialogTitle, generousMs);
        ASSERT_NE (dialog, 0u) << parlune.output();
        const auto dialogArea = machine.x.boundsOf (dialog);

        // Whatever the dialog does not cover of the window comes back as it was before the menu.
        const auto menuBelowTheBar =
            menuArea.getIntersection (bounds.withTrimmedTop (juce::LookAndFeel_V4().getDefaultMenuBarHeight()));
        juce::Image after;
        const bool restored = waitUntil (
            "the window where the menu was as before the menu opened",
            [&]
            {
                after = screen (machine.x);
                return differingPixels (before, after, menuBelowTheBar, dialogArea) == 0;
            },
            10000, [] { std::this_thread::sleep_for (std::chrono::milliseconds (50)); });
        saveScreenPicture (after.getClippedImage (bounds.getUnion (dialogArea)), "menu-dialog-" + juce::String (item.name));
        EXPECT_TRUE (restored) << differingPixels (before, after, menuBelowTheBar, dialogArea) << " pixels of "
                               << menuBelowTheBar.toString() << " still differ";

        ASSERT_TRUE (pressKeys (dialog, item.closeKey));
        ASSERT_TRUE (waitMovingPointer (machine.x, window, "the dialog closed",
                                        [&] { return machine.x.findWindow (item.dialogTitle) == 0; }))
            << parlune.output();
    }

    parlune.signal (SIGTERM);
    EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
}
