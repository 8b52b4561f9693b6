#include "audio/AudioRecorderProcessor.h"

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

    if (sampleRate > 0.0)
    {
        file.deleteFile();

        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (stream->openedOk())
        {
            juce::WavAudioFormat wav;

            if (auto* writer = wav.createWriterFor (stream.get(), sampleRate, numChannels, bitsPerSample, {}, 0))
            {
                stream.release(); // the writer owns it now
                threadedWriter = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer, backgroundThread,
                                                                                            fifoSamples);

                const juce::ScopedLock sl (writerLock);
                activeWriter = threadedWriter.get();
            }
        }
    }

    return isRecording();
}

void AudioRecorderProcessor::stopRecording()
{
    {
        const juce::ScopedLock sl (writerLock);
        activeWriter = nullptr;
    }

    // Deleting the writer flushes the FIFO and completes the file header.
    threadedWriter.reset();
}

bool AudioRecorderProcessor::isRecording() const
{
    const juce::ScopedLock sl (writerLock);
    return activeWriter != nullptr;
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
