// What the graph meets on the audio thread, seen from a probe node beside the service's
// processors on a fake device.
#include "tests/support/GraphProbe.h"
#include "tests/support/ServiceOnFakeDevice.h"

#include <gtest/gtest.h>

#include <cmath>

using testsupport::GraphProbe;

// Each device block runs the graph once, with denormals flushed to zero and read as zero for the
// length of the block, and the thread's own mode back as it was after it.
TEST (DeviceCallback, TheGraphRunsOncePerBlockWithDenormalsFlushedToZero)
{
    testsupport::ServiceOnFakeDevice card;
    ASSERT_TRUE (card.open (48000.0, 256));
    GraphProbe::Seen probe;
    GraphProbe::addTo (card.service.getGraph(), probe);

    juce::AudioBuffer<float> tone (4, 256);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 256; ++i)
            tone.setSample (c, i, 0.3f * (float) std::sin (2.0 * M_PI * 440.0 * i / 48000.0));

    const auto modeBefore = GraphProbe::floatMode();
    constexpr int blocks = 40;
    for (int b = 0; b < blocks; ++b)
        card.process (tone);

    EXPECT_EQ (probe.blocks.load(), blocks);
    EXPECT_EQ (probe.mode.load(), GraphProbe::flushToZero | GraphProbe::denormalsAreZero);
    EXPECT_EQ (GraphProbe::floatMode(), modeBefore);
}
