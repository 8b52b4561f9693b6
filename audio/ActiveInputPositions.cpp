/*
 * Converts between positions in the packed list of active input channels and device channel
 * numbers, and remaps a routing record across a change of the active set.
 */
#include "audio/ActiveInputPositions.h"

int ActiveInputPositions::channelAt (const juce::BigInteger& active, int position)
{
    if (position < 0)
        return -1;

    for (int channel = active.findNextSetBit (0); channel >= 0; channel = active.findNextSetBit (channel + 1))
        if (position-- == 0)
            return channel;

    return -1;
}

int ActiveInputPositions::positionOf (const juce::BigInteger& active, int channel)
{
    if (channel < 0 || ! active[channel])
        return -1;

    return active.getBitRange (0, channel).countNumberOfSetBits();
}

AudioRouting ActiveInputPositions::follow (const AudioRouting& routing, const juce::BigInteger& before,
                                           const juce::BigInteger& after)
{
    // Example: before {1,3}, after {0,1,3}. Position 1 names channel 3, which is now at position
    // 2.
    auto moved = [&] (int position)
    {
        const auto channel = channelAt (before, position);
        return channel < 0 ? position : positionOf (after, channel);
    };

    auto result = routing;
    result.voice = moved (routing.voice);
    result.bgmLeft = moved (routing.bgmLeft);
    result.bgmRight = moved (routing.bgmRight);
    return result;
}
