// The whole path rests on silence: the service on a fake device stops running its graph once its
// inputs and output have been silent for a while, and everything that changes what the graph
// would do wakes it.
#include "audio/ZephyneAudioService.h"

#include "tests/support/ServiceOnFakeDevice.h"
#include "tests/support/TestVoicePackages.h"
#include "tests/support/WavReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using ambrel::ZephyneAudioService;
using testsupport::ServiceOnFakeDevice;

namespace
{
constexpr int block = 256;

// Feeds silent blocks until the graph rests; false when it did not within the limit.
bool restOnSilence (ServiceOnFakeDevice& card, int limitBlocks = 2000)
{
    juce::AudioBuffer<float> silence (4, block);
    silence.clear();
    for (int i = 0; i < limitBlocks; ++i)
    {
        const auto out = card.process (silence);
        if (card.service.isGraphResting())
            return out.getMagnitude (0, block) == 0.0f;
    }
    return false;
}

bool oneSilentBlockRests (ServiceOnFakeDevice& card)
{
    juce::AudioBuffer<float> silence (4, block);
    silence.clear();
    card.process (silence);
    return card.service.isGraphResting();
}

juce::AudioProcessorParameter& parameterOf (ServiceOnFakeDevice& card, ProcessorType type)
{
    return *card.service.getProcessorNode (type)->getProcessor()->getParameters()[0];
}
} // namespace

TEST (GraphRest, EveryChangeWhileTheGraphRestsWakesIt)
{
    ServiceOnFakeDevice card;
    ASSERT_TRUE (card.open (48000.0, block));
    auto package = testsupport::identityPackage ({ 16000 });

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "a model handed over", [&] { card.service.setPupack (package.get()); } },
        { "no model handed over", [&] { card.service.setPupack (nullptr); } },
        { "the ducking moved as its control moves it",
          [&] { parameterOf (card, ProcessorType::Ducking).setValueNotifyingHost (1.0f); } },
        { "the reverb's program chosen", [&] { parameterOf (card, ProcessorType::Reverb).setValueNotifyingHost (0.5f); } },
        { "the voice muted", [&] { card.service.setVoiceMute (true); } },
        { "the package's offset", [&] { card.service.setOffsetDecibel (3.0f); } },
        { "the stored values applied", [&] { card.service.applyProcessorSetup(); } },
        { "rewired", [&] { card.service.connectNodes (card.service.getRouting()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (restOnSilence (card));
        ASSERT_TRUE (oneSilentBlockRests (card));
        c.change();
        EXPECT_FALSE (oneSilentBlockRests (card));
    }

    // Sound on the background input alone wakes it too, and comes out.
    ASSERT_TRUE (restOnSilence (card));
    juce::AudioBuffer<float> music (4, block);
    music.clear();
    for (int i = 0; i < block; ++i)
        music.setSample (2, i, 0.25f * (float) std::sin (0.05 * i));
    const auto out = card.process (music);
    EXPECT_FALSE (card.service.isGraphResting());
    EXPECT_GT (out.getMagnitude (0, block), 0.0f);
}

TEST (GraphRest, ARecordingOfSilenceGetsEveryBlock)
{
    juce::TemporaryFile temporary;
    const auto folder = temporary.getFile();
    ASSERT_TRUE (folder.createDirectory());

    ServiceOnFakeDevice card;
    ASSERT_TRUE (card.open (48000.0, block));
    ASSERT_TRUE (restOnSilence (card));
    ASSERT_TRUE (card.service.setRecordingDirectory (folder.getFullPathName()));
    ASSERT_TRUE (card.service.startRecording());
    const auto file = folder.getChildFile (ZephyneAudioService::createRecordingFileName());

    // Five seconds of silence, more than the graph needs to rest. The test plays faster than
    // real time, so it lets the writer catch up with what it was given before playing on, as a
    // device's pace would: 16-bit stereo, four bytes a frame.
    constexpr int blocks = 5 * 48000 / block;
    constexpr int catchUpEvery = 32;
    juce::AudioBuffer<float> silence (4, block);
    silence.clear();
    for (int i = 0; i < blocks; ++i)
    {
        if (i % catchUpEvery == 0)
        {
            ASSERT_TRUE (testsupport::pumpUntil ("the recording written out",
                                                 [&] { return file.getSize() >= 4 * (i - catchUpEvery) * block; }));
        }
        card.process (silence);
        ASSERT_FALSE (card.service.isGraphResting()) << "block " << i;
    }
    card.service.stopRecording();

    const auto reader = testsupport::openWav (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) blocks * block);

    // Once the take is over the graph rests again.
    EXPECT_TRUE (restOnSilence (card));
    folder.deleteRecursively();
}

