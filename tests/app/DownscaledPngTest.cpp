// Pictures decoded straight to a smaller size: every output pixel the average of the source area
// it covers, premultiplied, whatever the ratio.
#include "ui/DownscaledPng.h"

#include "tests/support/TestPictures.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Encodes the image as PNG bytes in memory, so each test feeds the decoder a real file rather than
// a ready image.
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Builds the source picture pixel by pixel. The alpha flag decides whether the written PNG carries
// an alpha channel, which the decoder's output format then follows: opaque sources come back as
// RGB, transparent ones as ARGB.
juce::Image paint (int width, int height, bool alpha, const std::function<juce::Colour (int, int)>& colourAt)
{
    juce::Image image (alpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, colourAt (x, y));
    return image;
}

// Decodes into ARGB unless told otherwise; the tests below check that an opaque source still comes
// back as RGB despite this default.
juce::Image decode (const juce::MemoryBlock& png, int width, int height,
                    juce::Image::PixelFormat format = juce::Image::ARGB)
{
    return ambrel::decodePngAtSize (png.getData(), png.getSize(), width, height, format);
}
} // namespace

TEST (DownscaledPng, AveragesTheAreaEachPixelCovers)
{
    // Stripes one source pixel wide: a whole ratio averages pairs, a broken one shares the
    // pixels on the borders between output pixels.
    const auto stripes = pngOf (paint (12, 6, false, [] (int x, int) { return x % 2 == 0 ? juce::Colours::white : juce::Colours::black; }));
    // A 9-pixel row with 3 white pixels, so ratios of 9/4, 9/6 and 9/2 put output borders inside
    // or on source pixels.
    const auto halves = pngOf (paint (9, 9, false, [] (int x, int) { return x < 3 ? juce::Colours::white : juce::Colours::black; }));

    struct Case
    {
        const char* name;
        const juce::MemoryBlock& png;
        int width, height;
        int x;
        int expectedGrey;
    };
    const Case cases[] = {
        { "pairs of stripes", stripes, 6, 3, 2, 128 },
        { "stripes at a ratio of 12 / 5", stripes, 5, 3, 0, 149 }, // 0 .. 2.4: white 1 + 0.4 of 2.4
        { "the border pixel shared", halves, 4, 4, 1, 85 },        // 2.25 .. 4.5: white 0.75 of 2.25
        { "a border on a pixel's edge", halves, 6, 6, 2, 0 },      // 3 .. 4.5: all black
        { "two thirds at a ratio of 9 / 2", halves, 2, 2, 0, 170 }, // 0 .. 4.5: white 3 of 4.5
    };

    for (const auto& c : cases)
    {
        const auto image = decode (c.png, c.width, c.height);
        ASSERT_EQ (image.getWidth(), c.width) << c.name;
        ASSERT_EQ (image.getHeight(), c.height) << c.name;
        // The stripes are painted without alpha, so the requested ARGB format is dropped for RGB.
        EXPECT_EQ (image.getFormat(), juce::Image::RGB) << c.name << ": an opaque picture needs no alpha";
        // Every row of a vertical-stripe picture is the same, so each row at the chosen column
        // must give the same grey within rounding.
        for (int y = 0; y < c.height; ++y)
            EXPECT_NEAR (image.getPixelAt (c.x, y).getRed(), c.expectedGrey, 1) << c.name << " row " << y;
    }
}

TEST (DownscaledPng, TransparencyIsAveragedPremultiplied)
{
    // Opaque red beside fully transparent green: the green must not bleed into the result.
    const auto png = pngOf (paint (8, 8, true, [] (int x, int) { return x < 4 ? juce::Colours::red : juce::Colours::green.withAlpha (0.0f); }));

    // At 8 to 2, each output pixel covers 4 columns, all red or all transparent, so nothing mixes.
    const auto colour = decode (png, 2, 2);
    ASSERT_EQ (colour.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (colour.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (colour.getPixelAt (1, 1).getAlpha(), 0);

    // At 8 to 1, half the area is opaque red: alpha averages to 128. The transparent half adds
    // zero colour because it is premultiplied, so dividing by alpha gives back full red and no
    // green.
    const auto mixed = decode (png, 1, 1);
    EXPECT_NEAR (mixed.getPixelAt (0, 0).getAlpha(), 128, 1);
    EXPECT_NEAR (mixed.getPixelAt (0, 0).getRed(), 255, 2) << "unpremultiplied: still red";
    EXPECT_EQ (mixed.getPixelAt (0, 0).getGreen(), 0);

    // At 8 to 4, each mask pixel covers 2 source columns; pixel 1 covers columns 2 to 4 (opaque)
    // and pixel 2 covers columns 4 to 6 (transparent).
    const auto mask = decode (png, 4, 4, juce::Image::SingleChannel);
    ASSERT_EQ (mask.getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ (mask.getPixelAt (1, 2).getAlpha(), 255);
    EXPECT_EQ (mask.getPixelAt (2, 2).getAlpha(), 0);

    // An opaque picture asked for as a mask is all alpha.
    const auto opaque = pngOf (paint (8, 8, false, [] (int, int) { return juce::Colours::black; }));
    EXPECT_EQ (decode (opaque, 3, 3, juce::Image::SingleChannel).getPixelAt (1, 1).getAlpha(), 255);
}

TEST (DownscaledPng, SizesAtOrAboveTheSourceAndBadData)
{
    const auto png = pngOf (paint (10, 4, true, [] (int x, int) { return x < 5 ? juce::Colours::blue : juce::Colours::yellow; }));
    EXPECT_EQ (ambrel::pictureSize (png.getData(), png.getSize()), juce::Rectangle<int> (0, 0, 10, 4));

    const auto same = decode (png, 10, 4);
    EXPECT_EQ (same.getPixelAt (2, 1), juce::Colours::blue);
    EXPECT_EQ (same.getPixelAt (7, 1), juce::Colours::yellow);
    // At double size, output column 3 maps back inside source column 1, which is blue.
    const auto larger = decode (png, 20, 8);
    EXPECT_EQ (larger.getBounds(), juce::Rectangle<int> (0, 0, 20, 8));
    EXPECT_EQ (larger.getPixelAt (3, 3), juce::Colours::blue);

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        int width, height;
    };
    // The last 20 bytes are dropped, so the header still reads but the data cannot finish.
    juce::MemoryBlock cut (png.getData(), png.getSize() - 20);
    const char text[] = "not a picture at all, not even close to one";
    // Each case must give an invalid image: bytes that are not a PNG, a truncated PNG, a zero
    // width, or no data at all.
    const Case cases[] = {
        { "no PNG", juce::MemoryBlock (text, sizeof (text)), 2, 2 },
        { "cut short", cut, 5, 2 },
        { "empty size", png, 0, 2 },
        { "nothing", juce::MemoryBlock(), 2, 2 },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (decode (c.data, c.width, c.height).isValid()) << c.name;
}

// An interlaced picture is read by the same row reduction as a plain one: the two forms of one
// picture give the same pixels at every size below the source's.
TEST (DownscaledPng, InterlacedPicturesReduceAsTheirPlainForm)
{
    // A 45 x 30 source with a varying alpha, so both the colour and the mask reductions see
    // non-trivial values.
    const auto pixels = testsupport::patternPixels (45, 30, testsupport::Alpha::ramp);
    const auto plain = testsupport::convertPicture (pixels, { "PNG32:out.png" });
    const auto interlaced = testsupport::convertPicture (pixels, { "-interlace", "PNG", "PNG32:out.png" });
    ASSERT_FALSE (plain.empty() || interlaced.empty()) << "convert did not make the pictures";
    // Identical bytes would mean the interlaced path was never exercised.
    ASSERT_NE (plain, interlaced);

    // Each size is below 45 x 30 on both axes and gives uneven ratios, including a single-row
    // output.
    for (const auto& [width, height] : { std::pair { 20, 13 }, std::pair { 7, 29 }, std::pair { 44, 1 } })
        for (const auto format : { juce::Image::ARGB, juce::Image::SingleChannel })
        {
            SCOPED_TRACE (std::to_string (width) + " x " + std::to_string (height));
            const auto fromPlain = ambrel::decodePngAtSize (plain.data(), plain.size(), width, height, format);
            const auto fromInterlaced = ambrel::decodePngAtSize (interlaced.data(), interlaced.size(), width, height, format);
            ASSERT_TRUE (fromPlain.isValid());
            EXPECT_TRUE (testsupport::samePixels (fromPlain, fromInterlaced));
        }
}
