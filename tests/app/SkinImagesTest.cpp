/*
 * Checks the embedded skin images in BinaryData's resource table. listedImages mirrors the table's
 * first entries, in order and with their pixel sizes. decode runs the same PNG decoding the skin
 * uses. The tests check the order and sizes, that each mask is white on transparent and not blank,
 * and that each nine-slice image's file name agrees with its pixels: fixed corners, and edges and
 * a centre that stay constant where they stretch.
 */
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "BinaryData.h"
#include "ui/DownscaledPng.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace
{
// Holds one expected resource: its file name and its decoded width and height in pixels.
struct ListedImage
{
    const char* fileName;
    int width, height;
};

// The skin images in table order, with their pixel sizes.
const ListedImage listedImages[] = {
    { "app_logo.png", 590, 180 },
    { "button_large_default_slice9_l52_t52_r53_b53.png", 105, 105 },
    { "button_small_default_slice9_l20_t20_r24_b24.png", 43, 43 },
    { "button_small_selected_slice9_l20_t20_r24_b24.png", 43, 43 },
    { "checkmark_check.png", 66, 66 },
    { "checkmark_uncheck.png", 66, 66 },
    { "ducking_flat.png", 443, 245 },
    { "ducking_reactor_dot.png", 32, 32 },
    { "ducking_reactor_ripple.png", 192, 106 },
    { "ducking_strong.png", 443, 245 },
    { "ducking_weak.png", 443, 245 },
    { "hairline_slice9_l1_t1_r3_b3.png", 4, 4 },
    { "hud_panel_slice9_l205_t190_r225_b240.png", 431, 431 },
    { "knob_guide.png", 256, 256 },
    { "knob_wheel.png", 256, 256 },
    { "knob_wheel_current_point_base_center.png", 256, 256 },
    { "level_meter_max_gradient.png", 151, 530 },
    { "level_meter_scale_guide.png", 151, 530 },
    { "signalflow_bypass_off_1of4.png", 2154, 792 },
    { "signalflow_bypass_off_2of4.png", 2154, 792 },
    { "signalflow_bypass_off_3of4.png", 2154, 792 },
    { "signalflow_bypass_off_4of4.png", 2154, 792 },
    { "signalflow_bypass_on_1of4.png", 2154, 792 },
    { "signalflow_bypass_on_2of4.png", 2154, 792 },
    { "signalflow_bypass_on_3of4.png", 2154, 792 },
    { "signalflow_bypass_on_4of4.png", 2154, 792 },
    { "signalflow_shared.png", 925, 790 },
    { "slider_thumb_default.png", 80, 80 },
    { "slider_thumb_hover.png", 80, 80 },
    { "slider_thumb_pressed.png", 80, 80 },
    { "space_annotation_line.png", 461, 317 },
    { "space_size_ring.png", 455, 98 },
    { "space_type_a.png", 256, 256 },
    { "space_type_b.png", 256, 256 },
    { "space_type_c.png", 256, 256 },
    { "space_type_d.png", 256, 256 },
    { "space_type_e.png", 256, 256 },
    { "space_type_f.png", 256, 256 },
    { "symbol_image_placeholder.png", 208, 209 },
    { "symbol_keylock.png", 84, 84 },
    { "symbol_mic.png", 123, 231 },
    { "symbol_open_combo_box.png", 63, 36 },
    { "symbol_settings.png", 190, 190 },
    { "symbol_signal.png", 260, 260 },
    { "icon_parlune_master_20190328_1024x1024-64.png", 64, 64 },
    { "ASIO-compatible-logo-Steinberg-TM-BW-wo-text.png", 474, 301 },
    { "ZephynePC_GUI_Main_Sample_Bg.png", 2880, 1800 },
};

// Images drawn in their own colours rather than as one-colour masks.
bool isColoured (const std::string& fileName)
{
    // rfind with start 0 is a starts-with test. Two prefixes and two exact names are exempt from
    // the white-mask check.
    return fileName.rfind ("slider_thumb_", 0) == 0 || fileName == "level_meter_max_gradient.png"
           || fileName.rfind ("icon_", 0) == 0 || fileName == "ZephynePC_GUI_Main_Sample_Bg.png";
}

// Decodes the resource at position index of namedResourceList, or returns an invalid image when
// the name finds no data.
juce::Image decode (int index)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[index], size);
    if (data == nullptr)
        return {};
    return ambrel::decodePngWhole (data, (size_t) size); // as the skin decodes them
}

// Linear search of the resource file names; returns -1 when the name is absent.
int indexOf (const char* fileName)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (std::string (fileName) == BinaryData::resourceFileNames[i])
            return i;
    return -1;
}

// Compares the full ARGB value exactly, with no tolerance.
bool samePixel (juce::Colour a, juce::Colour b) { return a.getARGB() == b.getARGB(); }
} // namespace

TEST (SkinImages, ListedFirstInTableOrderAndDecodeAtTheirSize)
{
    // The table may hold more than the listed images, but never fewer.
    ASSERT_GE (BinaryData::namedResourceListSize, (int) std::size (listedImages));
    for (int i = 0; i < (int) std::size (listedImages); ++i)
    {
        const auto& listed = listedImages[i];
        SCOPED_TRACE (listed.fileName);
        EXPECT_STREQ (BinaryData::resourceFileNames[i], listed.fileName);

        const auto image = decode (i);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), listed.width);
        EXPECT_EQ (image.getHeight(), listed.height);
    }
    // The entry right after the listed images must be "en.tra", so the listed images are exactly
    // the table's leading run.
    EXPECT_STREQ (BinaryData::resourceFileNames[std::size (listedImages)], "en.tra");
}

TEST (SkinImages, MasksAreWhiteOnTransparentAndNeverBlank)
{
    for (int i = 0; i < (int) std::size (listedImages); ++i)
    {
        const std::string fileName = listedImages[i].fileName;
        SCOPED_TRACE (fileName);
        const auto image = decode (i);
        ASSERT_TRUE (image.isValid());

        // Only the background is checked to be opaque; the mask checks below do not apply to it.
        if (fileName == "ZephynePC_GUI_Main_Sample_Bg.png")
        {
            EXPECT_FALSE (image.hasAlphaChannel()); // the background is opaque
            continue;
        }
        ASSERT_TRUE (image.hasAlphaChannel());

        // Every other pixel in each direction is sampled. drawn counts any nonzero alpha. offWhite
        // counts pixels at least half opaque with any channel below 245.
        int drawn = 0, clear = 0, offWhite = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getAlpha() == 0)
                    ++clear;
                else
                    ++drawn;
                if (c.getAlpha() >= 128 && (c.getRed() < 245 || c.getGreen() < 245 || c.getBlue() < 245))
                    ++offWhite;
            }
        EXPECT_GT (drawn, 0);
        // Hairline images are only required to draw something; they need not have a clear sampled
        // pixel.
        if (fileName.rfind ("hairline_", 0) != 0)
        {
            EXPECT_GT (clear, 0);
        }
        // Coloured images keep their own colours, so only masks must be white.
        if (! isColoured (fileName))
        {
            EXPECT_EQ (offWhite, 0);
        }
    }
}

// A nine-slice image carries its insets in its name; the edges and the centre are stretched, so
// they must not change along the stretch direction, and each corner holds a visible border.
TEST (SkinImages, NineSliceNamesAgreeWithTheirInsets)
{
    struct Case
    {
        const char* fileName;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        { "button_small_default_slice9_l20_t20_r24_b24.png", 20, 20, 24, 24 },
        { "button_small_selected_slice9_l20_t20_r24_b24.png", 20, 20, 24, 24 },
        { "hud_panel_slice9_l205_t190_r225_b240.png", 205, 190, 225, 240 },
        { "button_large_default_slice9_l52_t52_r53_b53.png", 52, 52, 53, 53 },
        { "hairline_slice9_l1_t1_r3_b3.png", 1, 1, 3, 3 },
    };

    // Every resource with "_slice9" in its name must appear in cases, so adding a nine-slice image
    // without a case fails here.
    int nineSliceCount = 0;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String (BinaryData::resourceFileNames[i]).contains ("_slice9"))
            ++nineSliceCount;
    EXPECT_EQ (nineSliceCount, (int) std::size (cases));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const juce::String name (c.fileName);
        // For "hairline_slice9_l1_t1_r3_b3.png" this takes the text between "_slice9" and ".png",
        // "_l1_t1_r3_b3", which must match the case's numbers.
        const auto insets =
            name.fromLastOccurrenceOf ("_slice9", false, false).upToLastOccurrenceOf (".png", false, false);
        EXPECT_EQ (insets, "_l" + juce::String (c.left) + "_t" + juce::String (c.top) + "_r" + juce::String (c.right)
                               + "_b" + juce::String (c.bottom));

        const int index = indexOf (c.fileName);
        ASSERT_GE (index, 0);
        const auto image = decode (index);
        ASSERT_TRUE (image.isValid());
        const int w = image.getWidth(), h = image.getHeight();
        // Right and bottom are coordinates, not widths: the hairline's stretched span is [1, 3) in
        // a 4-pixel image.
        ASSERT_TRUE (c.left <= c.right && c.right <= w && c.top <= c.bottom && c.bottom <= h);

        // Top and bottom edges: every row constant from left to right inside [left, right).
        for (int y : { 0, c.top / 2, c.top - 1, c.bottom, h - 1 })
            for (int x = c.left + 1; x < c.right; ++x)
                EXPECT_TRUE (samePixel (image.getPixelAt (x, y), image.getPixelAt (c.left, y))) << x << "," << y;
        // Left and right edges: every column constant from top to bottom inside [top, bottom).
        for (int x : { 0, c.left / 2, c.left - 1, c.right, w - 1 })
            for (int y = c.top + 1; y < c.bottom; ++y)
                EXPECT_TRUE (samePixel (image.getPixelAt (x, y), image.getPixelAt (x, c.top))) << x << "," << y;
        // Centre: one value.
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x)
                EXPECT_TRUE (samePixel (image.getPixelAt (x, y), image.getPixelAt (c.left, c.top))) << x << "," << y;

        // Each corner patch shows something opaque: the border is visible.
        const juce::Rectangle<int> corners[] = { { 0, 0, c.left, c.top },
                                                 { c.right, 0, w - c.right, c.top },
                                                 { 0, c.bottom, c.left, h - c.bottom },
                                                 { c.right, c.bottom, w - c.right, h - c.bottom } };
        // The far corners are w − right by h − bottom; for the panel that is 431 − 225 = 206 by
        // 431 − 240 = 191.
        for (const auto& corner : corners)
        {
            int maxAlpha = 0;
            for (int y = corner.getY(); y < corner.getBottom(); ++y)
                for (int x = corner.getX(); x < corner.getRight(); ++x)
                    maxAlpha = std::max (maxAlpha, (int) image.getPixelAt (x, y).getAlpha());
            // Some pixel in each corner has alpha of at least 200.
            EXPECT_GE (maxAlpha, 200) << corner.toString();
        }
    }
}
