// The large skin pictures at the main window's default size: the time to decode each one whole
// (by the program's own decoder, and by the framework's for comparison) and resample it with the
// framework, against decoding it straight to the size it is shown at, and the bytes each way
// holds. Medians of N runs.
//
//   image_bench [--runs N]     (9)

#include "ui/DownscaledPng.h"

#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct Picture
{
    const char* name;
    const char* data;
    int size;
    int width, height; // as shown in a 1344 x 840 window
    juce::Image::PixelFormat format;
};

template <typename Work>
double medianMilliseconds (int runs, Work&& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = Clock::now();
        work();
        times.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

double megabytes (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return (double) pixels.lineStride * image.getHeight() / (1024.0 * 1024.0);
}
} // namespace

int main (int argc, char** argv)
{
    int runs = 9;
    for (int i = 1; i + 1 < argc; i += 2)
        if (juce::String (argv[i]) == "--runs")
            runs = std::max (1, juce::String (argv[i + 1]).getIntValue());

    juce::ScopedJuceInitialiser_GUI framework;

    const Picture pictures[] = {
        { "background", BinaryData::ZephynePC_GUI_Main_Sample_Bg_png, BinaryData::ZephynePC_GUI_Main_Sample_Bg_pngSize,
          1344, 840, juce::Image::ARGB },
        { "signal-flow frame", BinaryData::signalflow_bypass_off_4of4_png,
          BinaryData::signalflow_bypass_off_4of4_pngSize, 903, 332, juce::Image::SingleChannel },
        { "signal-flow shared part", BinaryData::signalflow_shared_png, BinaryData::signalflow_shared_pngSize, 389, 332,
          juce::Image::SingleChannel },
    };

    for (const auto& p : pictures)
    {
        juce::Image whole, framework, resampled, direct;
        const double decode = medianMilliseconds (runs, [&] { whole = ambrel::decodePngWhole (p.data, (size_t) p.size); });
        const double frameworkDecode = medianMilliseconds (
            runs, [&] { framework = juce::ImageFileFormat::loadFrom (p.data, (size_t) p.size); });
        const double resample = medianMilliseconds (
            runs, [&] { resampled = whole.rescaled (p.width, p.height, juce::Graphics::highResamplingQuality); });
        const double atSize = medianMilliseconds (
            runs, [&] { direct = ambrel::decodePngAtSize (p.data, (size_t) p.size, p.width, p.height, p.format); });

        std::printf ("%-24s %4d x %-4d  whole %5.1f ms (framework's decoder %5.1f ms) + resampled %5.1f ms, "
                     "holding %5.1f MB then %4.1f MB;  at its size %5.1f ms, holding %4.1f MB\n",
                     p.name, p.width, p.height, decode, frameworkDecode, resample, megabytes (whole),
                     megabytes (resampled), atSize, megabytes (direct));
    }
    return 0;
}
