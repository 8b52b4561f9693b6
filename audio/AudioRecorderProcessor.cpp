#include "audio/AudioRecorderProcessor.h"

#include <utility>

AudioRecorderProcessor::AudioRecorderProcessor() { backgroundThread.startThread(); }

AudioRecorderProcessor::~AudioRecorderProcessor()
{
    stopRecording();
    backgroundThread.stopThread (5000);
}

const juce::String AudioRecorderProcessor::getName() const { return "AudioRecorder"; }

void AudioRecorderProcessor::prepareToPlay (double newSampleRate, int) { sampleRate = newSampleRate; }

void AudioRecorderProcessor::reset() { sampleRate = 0.0; }

bool AudioRecorderProcessor::startRecording (const juce::File& file)
{
    stopRecording();

    if (sampleRate <= 0.0)
        return false;

    file.deleteFile();

    auto stream = std::make_unique<TakeFileStream> (file);
    if (! stream->openedOk())
        return false;

    auto* checkedStream = stream.get();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, numChannels, bitsPerSample, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now

    // The writer has written the header: a disk that is full already fails here, before the take
    // seems to begin.
    const auto identity = file.getFileIdentifier();
    if (writer == nullptr || checkedStream->hasFailed() || identity == 0)
    {
        writer.reset();
        stream.reset();
        file.deleteFile();
        return false;
    }

    threadedWriter = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release(), backgroundThread,
                                                                                fifoSamples);
    // The header is rewritten on the writer's thread, after the audio it counts.
    threadedWriter->setFlushInterval (juce::jmax (1, juce::roundToInt (sampleRate * headerUpdateSeconds)));
    takeFile = file;
    takeIdentity = identity;
    takeStream = checkedStream;

    const juce::ScopedLock sl (writerLock);
    activeWriter = threadedWriter.get();
    return true;
}

namespace
{
bool holdsAudio (const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    return reader != nullptr && reader->lengthInSamples > 0;
}
} // namespace

juce::File AudioRecorderProcessor::stopRecording()
{
    {
        const juce::ScopedLock sl (writerLock);
        activeWriter = nullptr;
    }

    const auto file = std::exchange (takeFile, juce::File());
    const auto identity = std::exchange (takeIdentity, 0);
    takeStream = nullptr;

    // Deleting the writer drains the FIFO and completes the header: only then does it count every
    // frame written. A take stopped before its first block reached the writer, or whose writes all
    // failed, plays as nothing. A file that took someone else's place at the path is left alone.
    threadedWriter.reset();
    if (identity != 0 && file.getFileIdentifier() == identity && ! holdsAudio (file))
        file.deleteFile();

    return file;
}

bool AudioRecorderProcessor::isRecording() const
{
    const juce::ScopedLock sl (writerLock);
    return activeWriter != nullptr;
}

bool AudioRecorderProcessor::isTakeLost() const
{
    return takeStream != nullptr && (takeStream->hasFailed() || takeFile.getFileIdentifier() != takeIdentity);
}

void AudioRecorderProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto channels = buffer.getNumChannels();

    if (channels < 1)
        return;

    // A mono block is written to both sides rather than read past its end.
    const float* pair[numChannels] = { buffer.getReadPointer (0), buffer.getReadPointer (channels > 1 ? 1 : 0) };

    const juce::ScopedLock sl (writerLock);

    // A block that does not fit the FIFO is dropped; the file stays valid.
    if (activeWriter != nullptr)
        activeWriter->write (pair, buffer.getNumSamples());
}

juce::String AudioRecorderProcessor::createRecordingFileName (juce::Time now)
{
    // Year, month and day come from the same reading, so a take started
    // at midnight on New Year's Eve never mixes two dates.
    return "Zephyne_" + juce::String (now.getYear()) + juce::String (now.getMonth() + 1).paddedLeft ('0', 2)
           + juce::String (now.getDayOfMonth()).paddedLeft ('0', 2) + ".wav";
}

juce::File AudioRecorderProcessor::chooseRecordingFile (const juce::File& folder, juce::Time now)
{
    const auto file = folder.getChildFile (createRecordingFileName (now));
    return file.exists() ? file.getNonexistentSibling (true) : file;
}
