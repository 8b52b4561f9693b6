#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace ambrel
{

// Pictures decoded on worker threads while start-up does other work (opening the device, reading
// the packages). Whoever knows ahead which pictures, and at which size, the window will show
// starts their decodes here; the code that shows a picture then takes its decode, doing it there
// and then when no worker has begun it yet and waiting when one has, and decodes by itself when no
// decode matches its request (another size, or none started). Decodes nobody took go with the
// object, which waits for those under way. Made and destroyed on the message thread; takes come
// from there too.
class PngDecodesAhead
{
public:
    PngDecodesAhead();
    ~PngDecodesAhead();

    PngDecodesAhead (const PngDecodesAhead&) = delete;
    PngDecodesAhead& operator= (const PngDecodesAhead&) = delete;

    // Starts decoding the PNG to that size (decodePngAtSize), unless the same decode was started
    // already in an object still alive.
    void start (const void* data, std::size_t size, int width, int height,
                juce::Image::PixelFormat format = juce::Image::ARGB);

    // Starts decoding the PNG whole (decodePngWhole).
    void startWhole (const void* data, std::size_t size);

    // The picture decoded to that size: the decode started for exactly this request in any object
    // alive, else decoded now.
    static juce::Image takeOrDecode (const void* data, std::size_t size, int width, int height,
                                     juce::Image::PixelFormat format = juce::Image::ARGB);

    // The picture decoded whole (decodePngWhole), kept in the framework's image cache under the
    // address of its data as the cache's own loading would key it; a decode started for it here
    // fills the cache.
    static juce::Image takeOrCache (const void* data, std::size_t size);

private:
    struct Decode;

    juce::ThreadPool workers;
    std::vector<std::shared_ptr<Decode>> decodes; // guarded by the lock in the source

    void add (const void* data, std::size_t size, int width, int height, juce::Image::PixelFormat format);
    static std::shared_ptr<Decode> take (const void* data, std::size_t size, int width, int height,
                                         juce::Image::PixelFormat format);
};

} // namespace ambrel
