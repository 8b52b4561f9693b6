#pragma once

#include "toolkit/XmlNesting.h"

#include <juce_core/juce_core.h>

namespace ambrel
{

// What a settings file holds, judged before the framework reads it: the framework's properties
// file blocks on a FIFO, inflates a compressed file without limit, parses an XML file
// recursively, accepts a binary file however short it is, and looks up every key it reads among
// those read before, so whatever it would choke on, half read or take minutes over is found here
// first and the file is treated as damaged.
class SettingsFileCheck
{
public:
    // On disk, and after decompression: a settings file holds a few kilobytes.
    static constexpr juce::int64 maximumBytes = 16 * 1024 * 1024;
    // For every XML text of the file, the whole file in the XML format and each section alike.
    static constexpr long maximumDepth = 64;
    // The entries the framework's loader walks (the records of the binary formats, the elements of
    // the XML format's root) and the bytes of their keys. The program writes 12 entries with about
    // 220 bytes of keys however many packages are installed; at these bounds the loader's search
    // costs about 10 ms, where 20,000 entries cost seconds and a thousand long keys alike.
    static constexpr size_t maximumEntries = 1000;
    static constexpr size_t maximumKeyBytes = 16 * 1024;

    enum class Verdict
    {
        missing, // nothing at the path: the defaults apply and the first save creates it
        readable,
        damaged,  // a regular file the framework must not read as it is
        notAFile, // a FIFO, a device, a folder, a link that leads nowhere: never opened for reading
    };

    struct Result
    {
        Verdict verdict = Verdict::missing;
        juce::String problem; // for the message: why the file cannot be used

        bool isUnusable() const noexcept { return verdict == Verdict::damaged || verdict == Verdict::notAFile; }
    };

    static Result check (const juce::File& file);
    // The same judgement of the bytes a settings file holds (readable or damaged): the settings
    // writer runs it on what it is about to write.
    static Result checkContent (const juce::MemoryBlock& content);

    // Why the records of the framework's binary format (a little-endian count, then that many
    // pairs of NUL-terminated key and value texts) are not all there or too many; empty when
    // they are usable.
    static juce::String checkRecords (const void* data, size_t size);

    // How an XML text (a section, or a whole file) nests, as the framework's parser would see it.
    static orvik::XmlNesting measure (const juce::String& text);
    static bool isTooDeep (const orvik::XmlNesting& nesting) noexcept { return nesting.deepest > maximumDepth; }
};

} // namespace ambrel
