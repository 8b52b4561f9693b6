#pragma once
// The converter's settings at each engine rate, as the engine builds it: frame length, FFT
// length, cepstrum order, delta delay in frames and all-pass constant.

namespace testsupport
{
struct EngineRate
{
    double fs;
    double frameMs;
    int fftl;
    int order;
    int delay;
    double alpha;
};

inline constexpr EngineRate engineRates[] = {
    { 16000.0, 25.0, 512, 24, 3, 0.42 },
    { 44100.0, 20.0, 1024, 60, 5, 0.5 },
    { 48000.0, 20.0, 1024, 65, 5, 0.5 },
};
} // namespace testsupport
