/*
 * Tests the nine-slice helpers and widget. scaleSlice9Image resizes an image together with its
 * insets. composeNineSlice draws an image into a size in the Graphics' current colour, keeping
 * corners fixed while edges and centre stretch. The Slice9 widget draws in its overlay colour at
 * its host's scale, and getUIScaleFactor finds the nearest host up the parent chain. A fixture
 * with a different alpha in each of its nine regions lets every destination pixel be traced back
 * to its source region.
 */
#include "ui/Slice9.h"

#include "tests/support/StandInUIHost.h"
#include "tests/support/WidgetPictures.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

using ambrel::Slice9;

namespace
{
// A 7 x 7 image in nine regions of different alpha: borders 2 left, 2 right, 2 top, 3 bottom;
// centre 3 x 2. Insets L 2, T 2, R 5, B 4.
const Slice9::Insets fixtureInsets { 2, 2, 5, 4 };

// Returns 0 below low, 1 in [low, high) and 2 from high on; for example regionOf (5, 2, 5) is 2.
int regionOf (int v, int low, int high) { return v < low ? 0 : (v < high ? 1 : 2); }
// Gives alphas from 30 at the top-left region to 230 at the bottom-right, 25 apart, so a tolerance
// of 4 cannot confuse two regions.
juce::uint8 regionAlpha (int column, int row) { return (juce::uint8) (30 + 25 * (3 * row + column)); }

juce::Image fixture()
{
    juce::Image image (juce::Image::ARGB, 7, 7, true, juce::SoftwareImageType());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixelAt (x, y,
                              juce::Colours::white.withAlpha (regionAlpha (regionOf (x, 2, 5), regionOf (y, 2, 4))));
    return image;
}

juce::Image compose (const juce::Image& image, Slice9::Insets insets, int width, int height, juce::Colour colour)
{
    juce::Image target (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (target);
    g.setColour (colour);
    // composeNineSlice draws in the colour set on g just before.
    composeNineSlice (g, image, insets, width, height);
    return target;
}

bool isTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
}

TEST (Slice9Scaling, ImageAndInsetsScaleTogether)
{
    struct Case
    {
        const char* name;
        int width, height;
        Slice9::Insets insets;
        float scale;
        int scaledWidth, scaledHeight;
        Slice9::Insets scaledInsets;
    };
    // The expected values agree with flooring: 43 × 0.467 gives 20, and 20 × 0.467 gives 9. The
    // right and bottom insets keep the scaled far border, for example 20 − floor (19 × 0.467) =
    // 12, and at 0.5, 21 − floor (19 × 0.5) = 12.
    const float windowScale = 840.0f / 1800.0f;
    const Case cases[] = {
        { "small button at 0.5", 43, 43, { 20, 20, 24, 24 }, 0.5f, 21, 21, { 10, 10, 12, 12 } },
        { "small button in the default window", 43, 43, { 20, 20, 24, 24 }, windowScale, 20, 20, { 9, 9, 12, 12 } },
        { "panel at 0.5", 431, 431, { 205, 190, 225, 240 }, 0.5f, 215, 215, { 102, 95, 112, 120 } },
        { "large button at 1.5", 105, 105, { 52, 52, 53, 53 }, 1.5f, 157, 157, { 78, 78, 79, 79 } },
        // 4 x scale is not above 4: the outputs stay as they were.
        { "hairline at 1.0", 4, 4, { 1, 1, 3, 3 }, 1.0f, 9, 9, { 7, 7, 7, 7 } },
        { "hairline in the default window", 4, 4, { 1, 1, 3, 3 }, windowScale, 9, 9, { 7, 7, 7, 7 } },
        { "missing image", 0, 0, { 1, 1, 3, 3 }, 2.0f, 9, 9, { 7, 7, 7, 7 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::Image source = c.width > 0 ? juce::Image (juce::Image::ARGB, c.width, c.height, true)
                                               : juce::Image();
        // The output image and insets are pre-filled with 9 x 9 and 7s, so a case that leaves them
        // alone is visible.
        juce::Image output (juce::Image::ARGB, 9, 9, true);
        Slice9::Insets outputInsets { 7, 7, 7, 7 };

        scaleSlice9Image (source, c.insets, c.scale, output, outputInsets);

        EXPECT_EQ (output.getWidth(), c.scaledWidth);
        EXPECT_EQ (output.getHeight(), c.scaledHeight);
        EXPECT_TRUE (outputInsets == c.scaledInsets)
            << outputInsets.left << " " << outputInsets.top << " " << outputInsets.right << " " << outputInsets.bottom;
    }
}

TEST (Slice9Composition, CornersKeepTheirSizeEdgesAndCentreStretch)
{
    const auto colour = juce::Colour (0xfffe5454);
    // Stretches the 7 x 7 fixture to 15 x 12. The right and bottom borders are 7 − 5 = 2 and 7 − 4
    // = 3 wide, so they sit at columns 13 and up and rows 9 and up.
    const auto image = compose (fixture(), fixtureInsets, 15, 12, colour);

    // Destination regions: columns 0-1, 2-12, 13-14; rows 0-1, 2-8, 9-11.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 15; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const int expected = regionAlpha (regionOf (x, 2, 13), regionOf (y, 2, 9));
            // Regions differ by 25; two premultiplied draws may round a few steps off.
            ASSERT_NEAR (pixel.getAlpha(), expected, 4) << x << ", " << y;
            if (expected >= 100) // fainter pixels lose colour precision to premultiplication
            {
                EXPECT_NEAR (pixel.getRed(), colour.getRed(), 3) << x << ", " << y;
                EXPECT_NEAR (pixel.getGreen(), colour.getGreen(), 3) << x << ", " << y;
            }
        }
}

TEST (Slice9Composition, UnfittingInsetsStretchTheWholeImage)
{
    // 3 x 3 is smaller than the corners: one stretched piece, in the same colour.
    const auto image = compose (fixture(), fixtureInsets, 3, 3, juce::Colours::red);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            EXPECT_GT (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
            EXPECT_EQ (image.getPixelAt (x, y).getGreen(), 0) << x << ", " << y;
        }

    // A missing image draws nothing.
    EXPECT_TRUE (isTransparent (compose ({}, fixtureInsets, 10, 10, juce::Colours::red)));
}

TEST (Slice9Composition, HairlineTwoPixelsHighIsTopAndBottomRowOnly)
{
    const auto hairline = juce::ImageCache::getFromMemory (BinaryData::hairline_slice9_l1_t1_r3_b3_png,
                                                           BinaryData::hairline_slice9_l1_t1_r3_b3_pngSize);
    // At height 2 only the one-pixel top band and the 4 − 3 = 1 pixel bottom band remain, with no
    // centre row. Alpha 255 everywhere shows both bands are fully opaque along the whole width.
    const auto image = compose (hairline, { 1, 1, 3, 3 }, 20, 2, juce::Colours::white);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;
}

TEST (Slice9Widget, DrawsInItsOverlayColourAtTheHostsScale)
{
    const auto panel = juce::ImageCache::getFromMemory (BinaryData::hud_panel_slice9_l205_t190_r225_b240_png,
                                                        BinaryData::hud_panel_slice9_l205_t190_r225_b240_pngSize);
    testsupport::StandInUIHost host;
    host.setSize (300, 400);
    Slice9 frame;
    frame.setImage (panel, { 205, 190, 225, 240 });
    host.addAndMakeVisible (frame);
    frame.setBounds (host.getLocalBounds());

    // Never given a colour: nothing visible.
    EXPECT_TRUE (isTransparent (testsupport::renderComponent (frame)));

    frame.setOverlayColour (juce::Colour (0xff4ab4e4));
    frame.repaint();
    const auto image = testsupport::renderComponent (frame);

    int drawn = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (auto p = image.getPixelAt (x, y); p.getAlpha() > 200)
            {
                ++drawn;
                // 0xe4 and 0x4a are the blue and red bytes of the overlay colour set above. Only
                // pixels above alpha 200 are checked, where premultiplication keeps the colour
                // precise.
                EXPECT_NEAR (p.getBlue(), 0xe4, 3);
                EXPECT_NEAR (p.getRed(), 0x4a, 3);
            }
    EXPECT_GT (drawn, 0);

    // The top edge's outline lies 10 source pixels below the edge: scaled by the host, it moves
    // up with the scale.
    auto strongestRow = [] (const juce::Image& picture)
    {
        int row = 0;
        for (int y = 0; y < 30; ++y)
            if (picture.getPixelAt (150, y).getAlpha() > picture.getPixelAt (150, row).getAlpha())
                row = y;
        return row;
    };
    // A host built with 1800 gives its children a factor of 1800 / 1800 = 1, as the last test
    // shows, so this render is unscaled.
    testsupport::StandInUIHost fullSizeHost (1800);
    fullSizeHost.setSize (300, 400);
    Slice9 fullSize;
    fullSize.setImage (panel, { 205, 190, 225, 240 });
    fullSize.setOverlayColour (juce::Colour (0xff4ab4e4));
    fullSizeHost.addAndMakeVisible (fullSize);
    fullSize.setBounds (fullSizeHost.getLocalBounds());

    const int unscaledRow = strongestRow (testsupport::renderComponent (fullSize));
    EXPECT_NEAR (unscaledRow, 10, 2);
    // With the unscaled row at 10, the expected row is 10 × 840 / 1800 = 4 after integer division,
    // within 1.
    EXPECT_NEAR (strongestRow (image), unscaledRow * 840 / 1800, 1);
}

TEST (UIScaleFactor, ComesFromTheNearestHost)
{
    juce::Component loose;
    // A component with no host above it gets a factor of 1.
    EXPECT_FLOAT_EQ (getUIScaleFactor (loose), 1.0f);

    testsupport::StandInUIHost outer (1800), inner (840);
    juce::Component child, grandchild, besideInner;
    outer.addChildComponent (inner);
    outer.addChildComponent (besideInner);
    inner.addChildComponent (child);
    child.addChildComponent (grandchild);

    // Both the child and the grandchild take the factor of the nearest host, inner, not outer.
    EXPECT_FLOAT_EQ (getUIScaleFactor (child), 840.0f / 1800.0f);
    EXPECT_FLOAT_EQ (getUIScaleFactor (grandchild), 840.0f / 1800.0f);
    // besideInner has only outer above it, whose factor is 1800 / 1800 = 1.
    EXPECT_FLOAT_EQ (getUIScaleFactor (besideInner), 1.0f);
    // The host's own scale comes from a host above it, not from itself.
    EXPECT_FLOAT_EQ (getUIScaleFactor (inner), 1.0f);
    EXPECT_FLOAT_EQ (getUIScaleFactor (outer), 1.0f);
}
