#pragma once

// The nodes of the signal graph, as the rest of the application names them.
// Any value outside 0 to 13 selects InputMeter.
enum class ProcessorType : int
{
    InputMeter = 0,
    VoiceMute = 1,
    MonoToStereo = 2,
    Larynth = 3,
    Reverb = 4,
    NoiseGate = 5,
    OffsetGain = 6,
    Ducking = 7,
    BGMMute = 8,
    Mixer = 9,
    AudioRecorder = 10,
    OutputMeter = 11,
    AudioInput = 12,
    AudioOutput = 13
};
