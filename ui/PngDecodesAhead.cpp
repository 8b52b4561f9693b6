#include "ui/PngDecodesAhead.h"

#include "ui/DownscaledPng.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace ambrel
{

struct PngDecodesAhead::Decode
{
    const void* data;
    std::size_t size;
    int width, height; // both 0: whole
    juce::Image::PixelFormat format;

    bool matches (const void* d, std::size_t s, int w, int h, juce::Image::PixelFormat f) const
    {
        return data == d && size == s && width == w && height == h && format == f;
    }

    std::atomic<bool> claimed { false };
    juce::Image result;
    juce::WaitableEvent done { true };

    // Whoever comes first, a worker or the taker, does the work; the other waits for it or leaves.
    void runUnlessClaimed()
    {
        if (claimed.exchange (true))
            return;

        result = width == 0 && height == 0 ? decodePngWhole (data, size)
                                           : decodePngAtSize (data, size, width, height, format);
        done.signal();
    }

    // The picture, decoded here unless a worker has begun it, then waited for.
    juce::Image get()
    {
        runUnlessClaimed();
        done.wait();
        return result;
    }
};

namespace
{
std::mutex lock;
std::vector<PngDecodesAhead*> alive; // guarded by the lock

// Enough workers to overlap the decodes with one another, leaving cores to the rest of start-up.
int workerCount() { return juce::jlimit (1, 4, juce::SystemStats::getNumCpus() - 1); }
} // namespace

PngDecodesAhead::PngDecodesAhead()
    : workers (workerCount())
{
    const std::lock_guard<std::mutex> held (lock);
    alive.push_back (this);
}

PngDecodesAhead::~PngDecodesAhead()
{
    {
        const std::lock_guard<std::mutex> held (lock);
        alive.erase (std::remove (alive.begin(), alive.end(), this), alive.end());
        decodes.clear();
    }
    // Decodes not begun are dropped; the pool waits for those under way.
    workers.removeAllJobs (true, -1);
}

void PngDecodesAhead::add (const void* data, std::size_t size, int width, int height, juce::Image::PixelFormat format)
{
    auto decode = std::make_shared<Decode>();
    decode->data = data;
    decode->size = size;
    decode->width = width;
    decode->height = height;
    decode->format = format;
    {
        const std::lock_guard<std::mutex> held (lock);
        // The same picture at the same size started earlier, here or in another object, stands.
        for (auto* set : alive)
            if (std::any_of (set->decodes.begin(), set->decodes.end(),
                             [&] (const auto& d) { return d->matches (data, size, width, height, format); }))
                return;
        decodes.push_back (decode);
    }
    workers.addJob (std::function<void()> ([decode] { decode->runUnlessClaimed(); }));
}

void PngDecodesAhead::start (const void* data, std::size_t size, int width, int height, juce::Image::PixelFormat format)
{
    if (data != nullptr && width > 0 && height > 0)
        add (data, size, width, height, format);
}

void PngDecodesAhead::startWhole (const void* data, std::size_t size)
{
    if (data != nullptr)
        add (data, size, 0, 0, juce::Image::ARGB);
}

std::shared_ptr<PngDecodesAhead::Decode> PngDecodesAhead::take (const void* data, std::size_t size, int width,
                                                               int height, juce::Image::PixelFormat format)
{
    const std::lock_guard<std::mutex> held (lock);
    for (auto* set : alive)
    {
        auto& list = set->decodes;
        const auto found = std::find_if (list.begin(), list.end(),
                                         [&] (const auto& d) { return d->matches (data, size, width, height, format); });
        if (found != list.end())
        {
            auto decode = *found;
            list.erase (found);
            return decode;
        }
    }
    return {};
}

juce::Image PngDecodesAhead::takeOrDecode (const void* data, std::size_t size, int width, int height,
                                           juce::Image::PixelFormat format)
{
    if (auto decode = take (data, size, width, height, format))
        return decode->get();
    return decodePngAtSize (data, size, width, height, format);
}

juce::Image PngDecodesAhead::takeOrCache (const void* data, std::size_t size)
{
    // The cache knows a picture by where its data lies.
    const auto key = (juce::int64) (juce::pointer_sized_int) data;
    if (auto cached = juce::ImageCache::getFromHashCode (key); cached.isValid())
        return cached;

    const auto decode = take (data, size, 0, 0, juce::Image::ARGB);
    auto image = decode != nullptr ? decode->get() : decodePngWhole (data, size);
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, key);
    return image;
}

} // namespace ambrel
