#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The file a take is written to. Unbuffered, so that every write reaches the file when it returns
// and its result is the file's own: a buffered stream reports a full disk only at a later flush,
// after the WAV writer has already counted the lost bytes as audio. Remembers the first write or
// seek that failed, which the message thread reads while the writer's thread writes.
class TakeFileStream : public juce::FileOutputStream
{
public:
    explicit TakeFileStream (const juce::File& file);

    bool write (const void* data, size_t numBytes) override;
    bool setPosition (juce::int64 newPosition) override;

    bool hasFailed() const noexcept { return failed.load(); }

private:
    bool note (bool succeeded) noexcept;

    std::atomic<bool> failed { false };

    JUCE_DECLARE_NON_COPYABLE (TakeFileStream)
};
