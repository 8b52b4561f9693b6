/*
 * Checks how a position among the active input channels converts to a channel number and back,
 * giving -1 out of range, and how a routing's first three entries, held as such positions, follow
 * a change of the active set; the fourth entry stays as it was in every case.
 */
#include "audio/ActiveInputPositions.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
// An active-channel set with the listed bits on; an empty list leaves none.
juce::BigInteger bits (std::initializer_list<int> channels)
{
    juce::BigInteger b;
    for (auto c : channels)
        b.setBit (c);
    return b;
}
} // namespace

TEST (ActiveInputPositions, ConvertBetweenPositionsAndChannels)
{
    const auto active = bits ({ 1, 3, 4 });
    EXPECT_EQ (ActiveInputPositions::channelAt (active, 0), 1);
    EXPECT_EQ (ActiveInputPositions::channelAt (active, 2), 4);
    EXPECT_EQ (ActiveInputPositions::channelAt (active, 3), -1);
    EXPECT_EQ (ActiveInputPositions::channelAt (active, -1), -1);
    EXPECT_EQ (ActiveInputPositions::positionOf (active, 3), 1);
    EXPECT_EQ (ActiveInputPositions::positionOf (active, 2), -1);
    EXPECT_EQ (ActiveInputPositions::positionOf (active, -1), -1);
}

TEST (ActiveInputPositions, RoutingFollowsItsChannels)
{
    struct Case
    {
        const char* what;
        juce::BigInteger before, after;
        AudioRouting routing, expected;
    };
    // In the first case, position 0 named channel 1 and position 1 named channel 2; with channel 0
    // added, they become positions 1 and 2.
    const Case cases[] = {
        { "a channel added below moves every position up",
          bits ({ 1, 2 }),
          bits ({ 0, 1, 2 }),
          { 0, 1, -1, 0 },
          { 1, 2, -1, 0 } },
        { "a channel added above moves nothing", bits ({ 0, 1 }), bits ({ 0, 1, 3 }), { 1, 0, 1, 1 }, { 1, 0, 1, 1 } },
        { "a routed channel gone is not routed", bits ({ 0, 1, 2 }), bits ({ 0, 2 }), { 1, 2, 0, 1 }, { -1, 1, 0, 1 } },
        { "positions that named no channel stay",
          bits ({ 0 }),
          bits ({ 0, 1, 2, 3 }),
          { 0, 3, 7, -1 },
          { 0, 3, 7, -1 } },
        { "no channels now", bits ({ 0, 1 }), {}, { 0, 1, -1, 0 }, { -1, -1, -1, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (ActiveInputPositions::follow (c.routing, c.before, c.after) == c.expected);
    }
}
