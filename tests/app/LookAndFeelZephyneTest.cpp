/*
 * Checks the skin's look-and-feel on real widgets. Each test paints a widget into a transparent
 * ARGB image and samples its pixels, or calls the layout and font methods directly. Several
 * results depend on the component ID: fonts, button frames and hidden labels follow marker strings
 * in the ID, and those markers are case-sensitive. Sizes in a host window scale with its height,
 * with 840 pixels as scale 1. The scaled-image cache and the typeface lookup are tested on their
 * own; the typeface test swaps the AppEnvironment singleton for each case.
 */
#include "ui/LookAndFeel_Zephyne.h"

#include "services/AppEnvironment.h"

#include "tests/support/StandInUIHost.h"
#include "tests/support/WidgetPictures.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <cmath>

using ambrel::LookAndFeel_Zephyne;

namespace
{
class LookAndFeelZephyne : public testing::Test
{
protected:
    testsupport::ScopedSkinLookAndFeel skin;
    LookAndFeel_Zephyne& lnf = skin.lookAndFeel;

    // The image starts fully transparent, so any pixel with alpha above 0 was painted by the
    // component.
    juce::Image paintOnTransparent (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        c.paintEntireComponent (g, true);
        return image;
    }
};

// Only red, green and blue are compared, each within the tolerance. Alpha is ignored, so callers
// check opacity on their own.
bool isNear (juce::Colour a, juce::Colour b, int tolerance = 24)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
}

TEST_F (LookAndFeelZephyne, FontHeights)
{
    struct Case
    {
        const char* componentID;
        int height;
        float comboFont;
    };
    // The plain rule caps at 16: height 30 gives 0.85 x 30 = 25.5, cut to 16, while height 10
    // gives 8.5. The drop-down marker raises it to at least 16: height 60 gives 30, height 20
    // gives 16. A HideLabel ID forces 0.1, even without the skin's prefix.
    const Case comboCases[] = {
        { "", 30, 16.0f }, // min (16, 0.85 x height)
        { "", 10, 8.5f },
        { "ZPHStyle_SpaceTypeDropDown", 20, 16.0f }, // max (16, 0.5 x height)
        { "ZPHStyle_SpaceTypeDropDown", 60, 30.0f },
        { "ZPHStyle_VoiceModelComboBox_HideLabel", 60, 0.1f }, // hidden text wins over the skin
        { "Plain_HideLabel", 60, 0.1f },
        { "zphstyle_lower_case", 60, 16.0f }, // markers are case-sensitive
    };
    for (const auto& c : comboCases)
    {
        juce::ComboBox box;
        box.setComponentID (c.componentID);
        box.setSize (200, c.height);
        EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), c.comboFont) << c.componentID << " " << c.height;
    }

    // Short buttons get 16, while a 100-pixel button gets 40.
    const std::pair<int, float> buttonCases[] = { { 20, 16.0f }, { 40, 16.0f }, { 100, 40.0f } };
    for (auto [height, font] : buttonCases)
    {
        juce::TextButton button;
        EXPECT_FLOAT_EQ (lnf.getTextButtonFont (button, height).getHeight(), font) << height;
    }
}

TEST_F (LookAndFeelZephyne, KnobPointsFromMinus140ToPlus140Degrees)
{
    const int size = 200;
    const float centre = size / 2.0f;
    const auto white = juce::Colours::white, cyan = juce::Colour (0xff51ede5);

    // Angles are measured clockwise from straight up: 0 degrees is the top and +90 is the right,
    // hence +sin for x and -cos for y.
    auto at = [&] (const juce::Image& image, float radius, float degrees)
    {
        const float a = juce::degreesToRadians (degrees);
        return image.getPixelAt ((int) std::lround (centre + radius * std::sin (a)),
                                 (int) std::lround (centre - radius * std::cos (a)));
    };

    struct Case
    {
        double value;
        float degrees;
    };
    // Values 0 to 100 span 280 degrees, starting at -140. For example, 25 gives -140 + 0.25 x 280
    // = -70.
    for (const auto c : { Case { 0, -140 }, Case { 25, -70 }, Case { 50, 0 }, Case { 75, 70 }, Case { 100, 140 } })
    {
        SCOPED_TRACE (c.value);
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setRange (0, 100);
        knob.setValue (c.value, juce::dontSendNotification);
        knob.setSize (size, size);
        const auto image = paintOnTransparent (knob);

        // The pointer: a white stroke between about 0.17 and 0.30 of the size from the centre.
        EXPECT_TRUE (isNear (at (image, 0.235f * size, c.degrees), white))
            << at (image, 0.235f * size, c.degrees).toString();
        // The same radius a quarter turn either side must be empty, which shows the pointer is a
        // narrow stroke and not a ring.
        EXPECT_EQ (at (image, 0.235f * size, c.degrees + 90).getAlpha(), 0);
        EXPECT_EQ (at (image, 0.235f * size, c.degrees - 90).getAlpha(), 0);

        // The value arc: cyan at radius 0.45 from -140 degrees up to the pointer, nothing beyond.
        if (c.degrees > -130)
        {
            // This samples midway between the arc's start and the pointer. At value 75 that is (70
            // - 140) / 2 = -35, which must be cyan. The guards skip cases where that span is under
            // 10 degrees.
            EXPECT_TRUE (isNear (at (image, 0.45f * size, (c.degrees - 140) / 2), cyan));
        }
        if (c.degrees < 130)
        {
            // This samples midway between the pointer and +140. At value 25 that is (-70 + 140) /
            // 2 = 35, past the value, so it must not be cyan.
            EXPECT_FALSE (isNear (at (image, 0.45f * size, (c.degrees + 140) / 2), cyan));
        }
    }
}

TEST_F (LookAndFeelZephyne, LinearSliderTrackAndThumb)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0, 100);
    slider.setSize (200, 30);

    // The thumb radius equals the slider's thickness: 30 here and 40 for the vertical one. The
    // track is inset by half of it at each end: 30 / 2 = 15 gives x 15 to 185 (width 170), and 40
    // / 2 = 20 gives y 20 to 280 (height 260).
    EXPECT_EQ (lnf.getSliderThumbRadius (slider), 30);
    EXPECT_EQ (lnf.getSliderLayout (slider).sliderBounds, juce::Rectangle<int> (15, 0, 170, 30));

    slider.setValue (100, juce::dontSendNotification);
    const auto image = paintOnTransparent (slider);
    // The value track (a 7.5-pixel band in the slider's middle) runs from x 15; left of it is
    // nothing, since the track ends flat.
    int band = 0;
    // This counts the rows at x 60 that show the track colour almost opaque; the 7.5-pixel band
    // should give about 7.
    for (int y = 0; y < 30; ++y)
        if (isNear (image.getPixelAt (60, y), juce::Colour (0xff26f79c), 8)
            && image.getPixelAt (60, y).getAlpha() > 200)
            ++band;
    EXPECT_NEAR (band, 7, 1);
    EXPECT_EQ (image.getPixelAt (5, 15).getAlpha(), 0);

    juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    vertical.setSize (40, 300);
    EXPECT_EQ (lnf.getSliderThumbRadius (vertical), 40);
    EXPECT_EQ (lnf.getSliderLayout (vertical).sliderBounds, juce::Rectangle<int> (0, 20, 40, 260));

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setSize (80, 80);
    // A rotary knob keeps its whole bounds: no thumb inset applies.
    EXPECT_EQ (lnf.getSliderLayout (knob).sliderBounds, knob.getLocalBounds());
}

TEST_F (LookAndFeelZephyne, ButtonBackgroundsByComponentID)
{
    struct Case
    {
        const char* componentID;
        juce::Colour buttonColour;
        bool expectFrame;
    };
    // The cases expect a frame only for the plain mute style. A transparent colour draws no frame,
    // and the Transparent_ prefix draws none even with an opaque colour.
    const Case cases[] = {
        { "ZPHStyle_MuteButton", juce::Colour (0xfffe5454), true },
        { "ZPHStyle_VoiceModelComboBox_ShowLabel", juce::Colour (0x00000000), false },
        { "Transparent_PupackSlotButton", juce::Colour (0xfffe5454), false },
    };

    testsupport::StandInUIHost host;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.componentID);
        juce::TextButton button ("MUTE");
        button.setComponentID (c.componentID);
        button.setColour (juce::TextButton::buttonColourId, c.buttonColour);
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        host.addAndMakeVisible (button);
        button.setSize (160, 60);
        const auto image = paintOnTransparent (button);

        // The frame's left edge, halfway down; the text is always there.
        auto edge = image.getPixelAt (0, 30);
        // The most opaque of the first five columns is taken, so an anti-aliased or inset edge
        // still counts as the frame.
        for (int x = 1; x < 5; ++x)
            if (image.getPixelAt (x, 30).getAlpha() > edge.getAlpha())
                edge = image.getPixelAt (x, 30);
        if (c.expectFrame)
            EXPECT_TRUE (isNear (edge, c.buttonColour) && edge.getAlpha() > 100) << edge.toString();
        else
            EXPECT_EQ (edge.getAlpha(), 0);

        int textPixels = 0;
        for (int y = 20; y < 40; ++y)
            for (int x = 40; x < 120; ++x)
                if (isNear (image.getPixelAt (x, y), juce::Colours::white) && image.getPixelAt (x, y).getAlpha() > 200)
                    ++textPixels;
        EXPECT_GT (textPixels, 20);
        // Removing the button leaves the host empty for the next case.
        host.removeChildComponent (&button);
    }
}

TEST_F (LookAndFeelZephyne, DropDownArrowAndTrackScaleWithTheWindow)
{
    // In the default window of a 1920 x 1080 display (840 high) the arrow's zone is 20 pixels
    // wide and ends 20 from the right edge, and the widest slider track is 12; at other window
    // heights both scale as the skin's images do: the arrow stays centred 30 x scale from the
    // right and its width follows the scale.
    struct Case
    {
        int windowHeight;
        float scale;
        int trackWidth;
    };

    float arrowWidthAtReference = 0.0f;
    // At 665 pixels the scale is about 0.79. The track is 12 x 0.79, about 9.5, expected as 10,
    // and the arrow's centre is at 400 - 30 x 0.79, about 376.
    for (const auto c : { Case { 840, 1.0f, 12 }, Case { 1680, 2.0f, 24 }, Case { 665, 665.0f / 840.0f, 10 } })
    {
        SCOPED_TRACE (c.windowHeight);
        testsupport::StandInUIHost host (c.windowHeight);

        juce::ComboBox box;
        box.setComponentID ("ZPHStyle_SpaceTypeDropDown");
        // With the button colour transparent, the box of pixels above alpha 128 should be the red
        // arrow's own.
        box.setColour (juce::ComboBox::buttonColourId, juce::Colours::transparentBlack);
        box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffff0000));
        host.addAndMakeVisible (box);
        box.setSize (400, 60);

        // The arrow keeps its proportions, so it fills its zone's width.
        const auto image = paintOnTransparent (box);
        int left = image.getWidth(), right = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 128)
                {
                    left = std::min (left, x);
                    right = std::max (right, x + 1);
                }
        ASSERT_GT (right, left);
        EXPECT_NEAR ((left + right) / 2.0f, 400.0f - 30.0f * c.scale, 1.0f);
        // The width at 840 is recorded in the first case, so the 840 case must stay first in the
        // list.
        if (c.windowHeight == 840)
            arrowWidthAtReference = (float) (right - left);
        EXPECT_NEAR ((float) (right - left), arrowWidthAtReference * c.scale, 1.5f);

        // A tall vertical slider's track: its width at the thickest.
        juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        host.addAndMakeVisible (slider);
        slider.setSize (200, 400);
        slider.setValue (slider.getMinimum(), juce::dontSendNotification);
        const auto track = paintOnTransparent (slider);
        int trackPixels = 0;
        for (int x = 0; x < track.getWidth(); ++x)
            if (track.getPixelAt (x, 100).getAlpha() > 128)
                ++trackPixels;
        EXPECT_NEAR (trackPixels, c.trackWidth, 1);
    }
}

TEST_F (LookAndFeelZephyne, PopupMenuColours)
{
    juce::Image image (juce::Image::ARGB, 200, 60, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    lnf.drawPopupMenuBackground (g, 200, 60);
    // The top-left pixel is the menu's dark outline; a point inside, near the top, shows the fill.
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xff030407));
    EXPECT_EQ (image.getPixelAt (100, 5), juce::Colour (0xff212b46));

    // A highlighted item fills its row, but the outline at x 0 must survive.
    lnf.drawPopupMenuItem (g, { 0, 30, 200, 30 }, false, true, true, false, false, "Item", {}, nullptr, nullptr);
    EXPECT_EQ (image.getPixelAt (195, 45), juce::Colour (0xff4ab4e4));
    EXPECT_EQ (image.getPixelAt (0, 45), juce::Colour (0xff030407)); // the outline stays

    // Not highlighted: the stock drawing, no fill.
    lnf.drawPopupMenuItem (g, { 0, 0, 200, 30 }, false, true, false, false, false, "Item", {}, nullptr, nullptr);
    EXPECT_EQ (image.getPixelAt (195, 15), juce::Colour (0xff212b46));
}

TEST_F (LookAndFeelZephyne, ScaledImagesAreKeptPerScale)
{
    auto& cache = lnf.getScaledImageCache();
    const auto source = juce::ImageCache::getFromMemory (
        BinaryData::button_small_default_slice9_l20_t20_r24_b24_png,
        BinaryData::button_small_default_slice9_l20_t20_r24_b24_pngSize);
    const ambrel::Slice9::Insets insets { 20, 20, 24, 24 };

    // The same source, insets and scale return the same pixel data, and a different scale gives a
    // new image.
    const auto first = cache.get (source, insets, 0.5f);
    const auto again = cache.get (source, insets, 0.5f);
    const auto other = cache.get (source, insets, 840.0f / 1800.0f);

    EXPECT_EQ (first.image.getWidth(), 21);
    // Equal pixel-data pointers show that the cached image was returned, not scaled again.
    EXPECT_EQ (first.image.getPixelData(), again.image.getPixelData());
    EXPECT_EQ (other.image.getWidth(), 20);
    EXPECT_NE (other.image.getPixelData(), first.image.getPixelData());
}

TEST_F (LookAndFeelZephyne, ScaledImageOfAFreedSourceIsNotHandedToItsSuccessor)
{
    // A source that goes and another made right after it may get the same pixel memory.
    auto& cache = lnf.getScaledImageCache();
    const ambrel::Slice9::Insets insets { 20, 20, 24, 24 };
    const auto scaledFill = [&] (juce::Colour colour)
    {
        // Each source is freed when the lambda returns, and the next may reuse its memory. So the
        // second call must still give blue: the cache must not pick a source by its memory alone.
        juce::Image source (juce::Image::ARGB, 88, 88, false, juce::SoftwareImageType());
        source.clear (source.getBounds(), colour);
        return cache.get (source, insets, 0.5f).image.getPixelAt (10, 10);
    };

    EXPECT_EQ (scaledFill (juce::Colours::red), juce::Colours::red);
    EXPECT_EQ (scaledFill (juce::Colours::blue), juce::Colours::blue);
}

TEST (LookAndFeelZephyneTypeface, BoldTextTakesTheBoldFace)
{
    const juce::File dejaVu ("/usr/share/fonts/truetype/dejavu");
    // The test needs the DejaVu font files on disk and is skipped without them.
    if (! dejaVu.getChildFile ("DejaVuSans-Bold.ttf").existsAsFile())
        GTEST_SKIP() << "fonts-dejavu-core is not installed";

    // Reports the given font faces as the menu font and a ja-JP user locale, and hands both roles
    // to AppEnvironment.
    struct FacesOnFile final : platform::MenuFont, platform::Locale
    {
        platform::MenuFontInfo info;
        platform::MenuFontInfo getMenuFont (const juce::String&) const override { return info; }
        platform::LocaleInfo getUserLocale() const override { return { "ja", "JP" }; }
    };

    struct Case
    {
        const char* name;
        bool withBoldFace;
        const char* boldStyle;
    };
    const Case cases[] = { { "family with a bold face", true, "Bold" }, { "family without", false, "Book" } };

    for (const auto& c : cases)
    {
        FacesOnFile faces;
        faces.info.faceName = "DejaVu Sans";
        faces.info.face = { dejaVu.getChildFile ("DejaVuSans.ttf"), 0 };
        if (c.withBoldFace)
            faces.info.boldFace = { dejaVu.getChildFile ("DejaVuSans-Bold.ttf"), 0 };

        // A fresh environment for each case makes the look-and-feel see that case's faces. The
        // inner braces destroy the look-and-feel before the environment it read is deleted.
        AppEnvironment::deleteInstance();
        AppEnvironment::createInstance ({ &faces, &faces, {}, {} });
        {
            LookAndFeel_Zephyne lnf;
            auto resolve = [&lnf] (const juce::Font& font)
            {
                auto typeface = lnf.getTypefaceForFont (font);
                return typeface->getName() + "/" + typeface->getStyle();
            };

            // Plain text takes the regular face. Bold uses the given bold face when there is one
            // and otherwise the regular face, italic or not, while other families keep their own
            // bold.
            EXPECT_EQ (resolve (juce::Font (16.0f)), "DejaVu Sans/Book") << c.name;
            EXPECT_EQ (resolve (juce::Font (16.0f, juce::Font::bold)), juce::String ("DejaVu Sans/") + c.boldStyle)
                << c.name;
            EXPECT_EQ (resolve (juce::Font (16.0f, juce::Font::bold | juce::Font::italic)),
                       juce::String ("DejaVu Sans/") + c.boldStyle)
                << c.name;
            EXPECT_EQ (resolve (juce::Font ("DejaVu Serif", 16.0f, juce::Font::bold)), "DejaVu Serif/Bold")
                << c.name << ": other families keep their own faces";
        }
        AppEnvironment::deleteInstance();
    }
}
