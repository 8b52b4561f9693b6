#pragma once
// What a WAV file's header says about its audio, read from the bytes themselves: a player trusts
// the data chunk's size, so a header that claims more than the file holds, or nothing while audio
// follows, misleads it.

#include <juce_core/juce_core.h>

namespace testsupport
{

struct WavHeaderClaim
{
    bool found = false;        // a RIFF WAVE file with a data chunk
    juce::int64 dataStart = 0; // where the audio begins
    juce::int64 dataBytes = 0; // what the data chunk's header claims
    juce::int64 fileBytes = 0;

    bool claimsNoMoreThanTheFileHolds() const { return found && dataBytes <= fileBytes - dataStart; }
    double seconds (double rate, int bytesPerFrame = 4) const { return (double) dataBytes / (rate * bytesPerFrame); }
};

inline WavHeaderClaim readWavHeaderClaim (const juce::File& file)
{
    WavHeaderClaim claim;
    juce::MemoryBlock head;
    if (auto in = file.createInputStream())
        in->readIntoMemoryBlock (head, 4096);
    // After the header: a file being written only grows, and its header only ever counts audio
    // that is there already.
    claim.fileBytes = file.getSize();
    const auto* bytes = static_cast<const char*> (head.getData());
    const auto size = (juce::int64) head.getSize();
    if (size < 12 || juce::String (bytes, 4) != "RIFF" || juce::String (bytes + 8, 4) != "WAVE")
        return claim;

    for (juce::int64 at = 12; at + 8 <= size;)
    {
        const auto chunkSize = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + at + 4);
        if (juce::String (bytes + at, 4) == "data")
        {
            claim.found = true;
            claim.dataStart = at + 8;
            claim.dataBytes = chunkSize;
            break;
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
    return claim;
}

inline std::ostream& operator<< (std::ostream& out, const WavHeaderClaim& c)
{
    return out << (c.found ? "" : "no data chunk; ") << c.dataBytes << " bytes of audio claimed from byte "
               << c.dataStart << " of a file of " << c.fileBytes;
}

} // namespace testsupport
