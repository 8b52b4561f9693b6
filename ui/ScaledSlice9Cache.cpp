/*
 * Looks up entries by the source's pixel data, insets and scale, and rescales and stores a new
 * entry on a miss.
 */
#include "ui/ScaledSlice9Cache.h"

namespace ambrel
{

ScaledSlice9Cache::Entry ScaledSlice9Cache::get (const juce::Image& source, Slice9::Insets sourceInsets, float scale)
{
    const auto* key = source.getPixelData();

    for (const auto& e : entries)
        if (e.source.getPixelData() == key && e.sourceInsets == sourceInsets && e.scale == scale)
            return e.entry;

    // All entries go at once when the cache is full; later lookups rebuild what they need.
    if (entries.size() >= maximumEntries)
        entries.clear();

    Keyed added { source, sourceInsets, scale, { source, sourceInsets } };
    scaleSlice9Image (source, sourceInsets, scale, added.entry.image, added.entry.insets);
    entries.push_back (std::move (added));
    return entries.back().entry;
}

} // namespace ambrel
