#pragma once

#include <juce_core/juce_core.h>

namespace ambrel
{

// Writes the settings file in the framework's compressed binary format, byte for byte as its
// properties file would, with two differences: what the check at the next start would refuse
// (SettingsFileCheck) is not written at all, and a file is only ever replaced whole. The
// framework's own save ignores write errors and puts whatever reached the disk in place of the
// previous file; here a full disk or a failed write leaves the previous file as it was.
class SettingsFileWriter
{
public:
    struct Outcome
    {
        bool written = false;
        juce::String problem; // why nothing was written, in words for the user; empty when written
    };

    // The file's bytes for these values: the format's tag, then the compressed records.
    static juce::MemoryBlock encode (const juce::StringPairArray& values);

    // Makes the file's folder, and those above it, when missing.
    static Outcome write (const juce::File& file, const juce::StringPairArray& values);
};

} // namespace ambrel
