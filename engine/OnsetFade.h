#pragma once
// The engine's first sound after a build fades in. A build starts with silence while the chain
// settles; speech that is already under way would then start with a step, heard as a click at
// every start and every change of voice model. Only that start fades: conversion that resumes
// after quiet input needs none, as the input itself rises from quiet.

class OnsetFade
{
public:
    // Long enough that the first 64 samples stay within 0.02 of zero even for output at full
    // scale at 16000 Hz, short enough not to swallow a syllable.
    static constexpr double fadeSeconds = 0.05;

    OnsetFade() = default;
    explicit OnsetFade (double sampleRate);

    bool isActive() const { return position < length; }

    // Raised-cosine gain over `length` samples from the first that is not zero; then nothing.
    void process (double* samples, int count);

    // Nothing was under way: the input went quiet before the first sound came out (the limiter
    // holds the converter's faint noise for silence at zero), so the next sound rises from quiet
    // input on its own and is not faded. A fade that began runs on.
    void drop();

private:
    int length = 0;
    int position = 0;
};
