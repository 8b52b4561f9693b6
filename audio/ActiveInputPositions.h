#pragma once

#include "audio/AudioRouting.h"

#include <juce_core/juce_core.h>

// The graph's audio input node delivers the device's active input channels packed together: the
// n-th active channel, in ascending device order, at index n. The routing record stores these
// positions, so the same device channel has another position whenever the set of active channels
// changes below it.
struct ActiveInputPositions
{
    // The device channel at that position, or -1.
    static int channelAt (const juce::BigInteger& active, int position);

    // The position of that device channel, or -1 when it is not active.
    static int positionOf (const juce::BigInteger& active, int channel);

    // The record with every routed input kept on its device channel: a position that named a
    // channel before moves to where that channel is now, or becomes -1 when the channel is no
    // longer active. Positions that named no channel before stay as they are.
    static AudioRouting follow (const AudioRouting& routing, const juce::BigInteger& before,
                                const juce::BigInteger& after);
};
