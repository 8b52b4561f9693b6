#pragma once

#include "audio/ProcessorBase.h"
#include "audio/TakeFileStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Writes the final stereo mix to a 16-bit WAV file while a take runs. The
// audio thread only hands blocks to the threaded writer's FIFO; the
// recorder's own thread drains it to disk.
class AudioRecorderProcessor : public ProcessorBase
{
public:
    AudioRecorderProcessor();
    ~AudioRecorderProcessor() override;

    const juce::String getName() const override;

    // Message thread.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;

    // Ends a running take, then starts one on the file (replacing it). False when not prepared
    // or when the file cannot be written, its header included; no file is left then.
    bool startRecording (const juce::File& file);
    // Ends the running take, whoever ends it: once the writer is gone, a file whose header counts
    // no sample frame is removed, where the path still leads to it. Returns the take's file (none
    // between takes).
    juce::File stopRecording();
    bool isRecording() const;

    // Whether the running take no longer reaches its file: a write failed (a full disk), or the
    // path no longer leads to the file being written (its folder removed, replaced or
    // unmounted). False between takes.
    bool isTakeLost() const;

    // Audio thread.
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // "Zephyne_YYYYMMDD.wav" for the local date of one clock reading.
    static juce::String createRecordingFileName (juce::Time now = juce::Time::getCurrentTime());

    // The folder's child with that name, or its first free sibling
    // "Zephyne_YYYYMMDD(2).wav", "(3)" and so on.
    static juce::File chooseRecordingFile (const juce::File& folder, juce::Time now = juce::Time::getCurrentTime());

    static constexpr int numChannels = 2;
    static constexpr int bitsPerSample = 16;
    static constexpr int fifoSamples = 32768;
    // How often the writer's thread brings the header up to date, so that a program killed
    // during a take leaves a file that plays all but this much of it.
    static constexpr double headerUpdateSeconds = 0.5;

private:
    juce::TimeSliceThread backgroundThread { "Audio Recorder Thread" };
    double sampleRate = 0.0; // message thread

    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> threadedWriter; // message thread
    // The running take's file, the identity it had when opened, and its stream (owned by the
    // threaded writer); message thread.
    juce::File takeFile;
    juce::uint64 takeIdentity = 0;
    TakeFileStream* takeStream = nullptr;
    juce::AudioFormatWriter::ThreadedWriter* activeWriter = nullptr;         // guarded by writerLock
    juce::CriticalSection writerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorderProcessor)
};
