#include "audio/TakeFileStream.h"

// A buffer size of 0 sends every write straight to the file (the header's small writes included;
// the header is rewritten only twice a second).
TakeFileStream::TakeFileStream (const juce::File& file)
    : juce::FileOutputStream (file, 0)
{
    note (openedOk());
}

bool TakeFileStream::write (const void* data, size_t numBytes)
{
    return note (juce::FileOutputStream::write (data, numBytes));
}

bool TakeFileStream::setPosition (juce::int64 newPosition)
{
    return note (juce::FileOutputStream::setPosition (newPosition));
}

bool TakeFileStream::note (bool succeeded) noexcept
{
    if (! succeeded)
        failed.store (true);
    return succeeded;
}
