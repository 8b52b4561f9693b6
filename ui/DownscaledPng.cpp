#include "ui/DownscaledPng.h"

#include "package/ImageHeader.h"
#include "services/PictureImage.h"

#include <cmath>
#include <vector>

namespace ambrel
{

namespace
{
// The source pixels one output pixel covers along one axis, with the shares of the two it covers
// in part; the output is smaller, so each covers more than one.
struct Span
{
    int first = 0, last = 0;
    float firstWeight = 1.0f, lastWeight = 1.0f;
};

std::vector<Span> spansAlong (int sourceLength, int outputLength)
{
    std::vector<Span> spans ((std::size_t) outputLength);
    const double step = (double) sourceLength / (double) outputLength;
    for (int i = 0; i < outputLength; ++i)
    {
        const double from = i * step, to = (i + 1) * step;
        auto& span = spans[(std::size_t) i];
        span.first = (int) std::floor (from);
        span.last = juce::jmin (sourceLength - 1, (int) std::ceil (to) - 1);
        span.firstWeight = (float) (span.first + 1 - from);
        span.lastWeight = (float) (to - span.last);
        if (span.last == span.first)
            span.firstWeight = span.lastWeight = (float) step;
    }
    return spans;
}

// One row of source pixels (stride bytes each) reduced across to the output's width: K values per
// output pixel, taken from the pixel's bytes at offset, premultiplied by its alpha (byte 3) when
// asked.
template <int stride, int K, int offset, bool premultiply>
void reduceAcross (const unsigned char* row, const std::vector<Span>& spans, float* out)
{
    for (const auto& span : spans)
    {
        float sum[K] = {};
        const auto add = [&sum] (const unsigned char* p, float weight)
        {
            const float k = premultiply ? weight * (float) p[3] * (1.0f / 255.0f) : weight;
            for (int c = 0; c < K; ++c)
                sum[c] += (float) p[offset + c] * (premultiply && c == 3 ? weight : k);
        };

        add (row + stride * span.first, span.firstWeight);
        if constexpr (premultiply)
        {
            for (int x = span.first + 1; x < span.last; ++x)
                add (row + stride * x, 1.0f);
        }
        else
        {
            // Whole pixels in between: summed as integers.
            unsigned int whole[K] = {};
            for (int x = span.first + 1; x < span.last; ++x)
                for (int c = 0; c < K; ++c)
                    whole[c] += row[stride * x + offset + c];
            for (int c = 0; c < K; ++c)
                sum[c] += (float) whole[c];
        }
        if (span.last > span.first)
            add (row + stride * span.last, span.lastWeight);

        for (int c = 0; c < K; ++c)
            *out++ = sum[c];
    }
}

// The built-in pictures are the program's own: their chunk checksums are not computed, and the
// bound on a package picture's size is not theirs.
orvik::PictureRows::Options builtInPicture (bool alphaWanted)
{
    orvik::PictureRows::Options options;
    options.checkSums = false;
    options.largestSide = 16384;
    options.alwaysAlpha = alphaWanted;
    return options;
}

// The whole picture decoded, then resampled: for sizes at or above the source's.
juce::Image decodeWholeAndResample (const void* data, std::size_t size, int width, int height,
                                    juce::Image::PixelFormat format)
{
    auto whole = decodePngWhole (data, size);
    if (! whole.isValid())
        return {};

    if (whole.getWidth() != width || whole.getHeight() != height)
        whole = whole.rescaled (width, height, juce::Graphics::highResamplingQuality);

    return whole.convertedToFormat (format);
}
} // namespace

juce::Rectangle<int> pictureSize (const void* data, std::size_t size)
{
    int width = 0, height = 0;
    if (! readImageHeaderSize (data, size, width, height) || width <= 0 || height <= 0)
        return {};
    return { width, height };
}

juce::Image decodePngWhole (const void* data, std::size_t size)
{
    return decodePictureImage (data, size, builtInPicture (false));
}

juce::Image decodePngAtSize (const void* data, std::size_t size, int width, int height,
                             juce::Image::PixelFormat format)
{
    const auto source = pictureSize (data, size);
    if (source.isEmpty() || width <= 0 || height <= 0)
        return {};

    if (width >= source.getWidth() || height >= source.getHeight())
        return decodeWholeAndResample (data, size, width, height, format);

    auto reader = orvik::PictureRows::open (data, size, builtInPicture (format == juce::Image::SingleChannel));
    if (reader == nullptr)
        return {};

    const int sourceWidth = reader->getWidth(), sourceHeight = reader->getHeight();
    const auto across = spansAlong (sourceWidth, width);
    const auto down = spansAlong (sourceHeight, height);
    const float area = (float) sourceWidth / (float) width * (float) sourceHeight / (float) height;

    // Per output pixel: the alpha alone, red green blue, or red green blue alpha premultiplied.
    const bool alphaOnly = format == juce::Image::SingleChannel;
    const bool opaque = ! reader->hasAlpha();
    const int K = alphaOnly ? 1 : opaque ? 3 : 4;
    juce::Image result (alphaOnly ? juce::Image::SingleChannel : opaque ? juce::Image::RGB : juce::Image::ARGB, width,
                        height, false);

    const std::size_t rowFloats = (std::size_t) (width * K);
    std::vector<unsigned char> row (reader->getRowBytes());
    std::vector<float> reduced (rowFloats), sum (rowFloats, 0.0f), next (rowFloats, 0.0f);

    const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);
    const auto byte = [area] (float v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v / area)); };
    const auto writeRow = [&] (int y)
    {
        const float* s = sum.data();
        for (int x = 0; x < width; ++x, s += K)
        {
            auto* p = pixels.getPixelPointer (x, y);
            if (alphaOnly)
                *p = byte (s[0]);
            else if (opaque)
                reinterpret_cast<juce::PixelRGB*> (p)->setARGB (255, byte (s[0]), byte (s[1]), byte (s[2]));
            else
                reinterpret_cast<juce::PixelARGB*> (p)->setARGB (byte (s[3]), byte (s[0]), byte (s[1]), byte (s[2]));
        }
    };

    int sourceY = 0;
    for (int y = 0; y < height; ++y)
    {
        // The rows this output row shares with the previous one were added to it already.
        std::swap (sum, next);
        std::fill (next.begin(), next.end(), 0.0f);
        const auto& span = down[(std::size_t) y];

        for (; sourceY <= span.last; ++sourceY)
        {
            if (! reader->readRow (row.data()))
                return {};

            if (alphaOnly)
                reduceAcross<4, 1, 3, false> (row.data(), across, reduced.data());
            else if (opaque)
                reduceAcross<3, 3, 0, false> (row.data(), across, reduced.data());
            else
                reduceAcross<4, 4, 0, true> (row.data(), across, reduced.data());

            float weight = 1.0f;
            if (sourceY == span.first)
                weight = span.firstWeight;
            else if (sourceY == span.last)
                weight = span.lastWeight;

            for (std::size_t i = 0; i < rowFloats; ++i)
                sum[i] += reduced[i] * weight;

            // A row the border passes through gives the rest of itself to the next output row.
            if (sourceY == span.last && weight < 1.0f && y + 1 < height)
            {
                const float rest = 1.0f - weight;
                for (std::size_t i = 0; i < rowFloats; ++i)
                    next[i] += reduced[i] * rest;
            }
        }

        writeRow (y);
    }

    return result;
}

} // namespace ambrel
