#pragma once

#include "ui/Slice9.h"

#include <vector>

namespace ambrel
{

// Nine-slice images rescaled once per source and scale, so that painting a skinned control
// reuses them instead of resampling on every repaint. The scale changes only when the window is
// resized, so the cache stays small; it is emptied when it grows past a few entries.
class ScaledSlice9Cache
{
public:
    struct Entry
    {
        juce::Image image;
        Slice9::Insets insets;
    };

    // The source rescaled by scale as scaleSlice9Image does it (the source itself when too
    // small to rescale).
    Entry get (const juce::Image& source, Slice9::Insets sourceInsets, float scale);

    void clear() { entries.clear(); }

private:
    struct Keyed
    {
        juce::Image source; // held, so that its pixels' address cannot be reused by another image
        Slice9::Insets sourceInsets;
        float scale;
        Entry entry;
    };

    static constexpr size_t maximumEntries = 16;
    std::vector<Keyed> entries;
};

} // namespace ambrel
