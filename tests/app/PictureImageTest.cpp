// Package pictures become framework images through the program's own decoder: the image must hold
// what a reference decoder sees, in the framework's layout (RGB when opaque, else premultiplied
// ARGB), or every picture shows wrong colours while each decoded row is right.

#include "services/PictureImage.h"

#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

TEST (PictureImage, PicturesBecomeImagesAsTheReferenceSeesThem)
{
    // Each case names the picture kind, the alpha pattern drawn, the arguments for the converter
    // and the pixel format the decoder must pick.
    const struct
    {
        const char* what;
        Alpha alpha;
        std::vector<std::string> convertOptions;
        juce::Image::PixelFormat format;
    } cases[] = {
        { "RGB", Alpha::opaque, { "PNG24:out.png" }, juce::Image::RGB },
        { "RGBA with an alpha ramp", Alpha::ramp, { "PNG32:out.png" }, juce::Image::ARGB },
        { "palette with transparent entries", Alpha::holes, { "PNG8:out.png" }, juce::Image::ARGB },
        { "JPEG CMYK", Alpha::opaque, { "-colorspace", "CMYK", "out.jpg" }, juce::Image::RGB },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        constexpr int width = 37, height = 23;
        const auto bytes = convertPicture (patternPixels (width, height, c.alpha), c.convertOptions);
        ASSERT_FALSE (bytes.empty()) << "convert did not make the picture";
        // The reference gives four bytes per pixel in R, G, B, A order, so a 37 by 23 picture
        // holds 3404 bytes.
        const auto reference = referencePixels (bytes);
        ASSERT_EQ (reference.size(), (size_t) width * height * 4);

        // Decodes with an empty third argument.
        const auto image = ambrel::decodePictureImage (bytes.data(), bytes.size(), {});
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getFormat(), c.format);
        ASSERT_EQ (image.getWidth(), width);
        ASSERT_EQ (image.getHeight(), height);

        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto* want = reference.data() + ((size_t) y * width + (size_t) x) * 4;
                juce::PixelARGB expected;
                // setARGB takes alpha first, so the reference's fourth byte goes first.
                // Premultiplying matches the framework's ARGB layout; for an opaque pixel, alpha
                // 255, it changes nothing.
                expected.setARGB (want[3], want[0], want[1], want[2]);
                expected.premultiply();

                juce::PixelARGB got;
                // ARGB pixels are read as stored; RGB pixels are widened to PixelARGB with full
                // alpha, so both compare against the same expected value.
                if (c.format == juce::Image::ARGB)
                    got = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                else
                    got.set (*reinterpret_cast<const juce::PixelRGB*> (pixels.getPixelPointer (x, y)));

                // Every mismatch is counted, but only the first three are reported, so a wholly
                // wrong image does not flood the output; the count is checked after the loops.
                if (got.getNativeARGB() != expected.getNativeARGB() && wrong++ < 3)
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got.getNativeARGB() << " for "
                                  << expected.getNativeARGB();
            }
        EXPECT_EQ (wrong, 0);
    }
}
