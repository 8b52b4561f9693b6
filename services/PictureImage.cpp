/*
 * Decodes picture bytes row by row through orvik::PictureRows and copies each row into a framework
 * image. It returns an invalid image when the bytes do not open or when any row fails to read.
 */
#include "services/PictureImage.h"

#include <vector>

namespace ambrel
{

juce::Image decodePictureImage (const void* data, std::size_t size, const orvik::PictureRows::Options& options)
{
    auto rows = orvik::PictureRows::open (data, size, options);
    if (rows == nullptr)
        return {};

    const bool alpha = rows->hasAlpha();
    const int width = rows->getWidth(), channels = rows->getChannels();
    juce::Image image (alpha ? juce::Image::ARGB : juce::Image::RGB, width, rows->getHeight(), false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    std::vector<unsigned char> row (rows->getRowBytes());

    for (int y = 0; y < rows->getHeight(); ++y)
    {
        // A failed row discards the partly filled image, so the caller never gets half a picture.
        if (! rows->readRow (row.data()))
            return {};

        const unsigned char* in = row.data();
        for (int x = 0; x < width; ++x, in += channels)
        {
            auto* out = pixels.getPixelPointer (x, y);
            if (alpha)
            {
                auto* p = reinterpret_cast<juce::PixelARGB*> (out);
                // Each pixel takes channels bytes, read as red, green, blue, then alpha; setARGB
                // wants alpha first, and the ARGB image is stored premultiplied, so premultiply
                // follows.
                p->setARGB (in[3], in[0], in[1], in[2]);
                p->premultiply();
            }
            else
            {
                reinterpret_cast<juce::PixelRGB*> (out)->setARGB (255, in[0], in[1], in[2]);
            }
        }
    }
    return image;
}

} // namespace ambrel
