#pragma once

// Which active device inputs feed the voice and the background: positions among the
// device's active input channels, -1 for none. The background is stereo when
// bgmInputAsStereo is not zero.
struct AudioRouting
{
    int voice = -1;
    int bgmLeft = -1;
    int bgmRight = -1;
    int bgmInputAsStereo = 0;

    bool operator== (const AudioRouting&) const = default;
};
