// Runs the voice chain the audio service builds (input meter, noise gate, voice conversion with a
// built-in package, offset gain, mute, mono-to-stereo, reverb, the background pair through ducking
// and its mute, mixer, recorder writing a real file, output meter) offline at 48000 Hz with 128-
// and 480-sample blocks, on recorded speech, once with the levels at rest and once with them
// ramping. For each block size and run it prints the per-block time as a fraction of the block's
// real-time period (median, 99th percentile, maximum), each processor's share, and the heap
// allocations made on the processing thread after preparation. Every block
// runs in the floating-point mode the device feeder sets around the graph for each device block
// (DeviceBlockFeeder::ScopedFloatMode), as in the program.
//
// A last case plays the speech once and then 30 s of faint noise, below the noise gate's
// trigger level, so that nothing rests while the gate, the engine and the envelopes decay
// towards silence; it reports the per-block cost over the noise with that mode and without it.
//
//   processing_bench [--passes N] [--speech file.wav] [--cpu N] [--trap-allocations]
//
// --passes repeats the speech (default 5); --cpu pins the processing thread to one core;
// --trap-allocations stops at the first allocation made while processing, for a debugger.
// Ends with one line per block size and run, and one per mode for the faint noise, for scripts:
//   summary rate=48000 block=128 mode=rest p50_fraction=0.021 p99_fraction=0.048 max_fraction=0.2 allocs_per_block=0
//   summary rate=48000 block=128 case=faint_noise denormals=flushed p50_fraction=0.004 p99_fraction=0.006 max_fraction=0.02

#include "audio/AudioRecorderProcessor.h"
#include "audio/DeviceBlockFeeder.h"
#include "audio/DuckingProcessor.h"
#include "audio/GainProcessor.h"
#include "audio/LarynthProcessor.h"
#include "audio/LevelMeterProcessor.h"
#include "audio/MixerProcessor.h"
#include "audio/MonoToStereoProcessor.h"
#include "audio/MuteProcessor.h"
#include "audio/NoiseGateProcessor.h"
#include "audio/ReverbProcessor.h"
#include "package/Pupack.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/MixPeakGuard.h"

#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer owns malloc here; only operator new is counted.
#define PROCESSING_BENCH_COUNTS_MALLOC 0
#else
#define PROCESSING_BENCH_COUNTS_MALLOC 1
#endif

namespace
{
// Only the processing thread counts; the recorder's disk thread may allocate freely.
thread_local bool countingAllocations = false;
thread_local long allocationCount = 0;
bool trapAllocations = false;

void noteAllocation()
{
    if (countingAllocations)
    {
        ++allocationCount;
        if (trapAllocations)
            std::raise (SIGTRAP);
    }
}

// A counter that misses allocations would report a clean chain: check it on ones we know of.
bool allocationCounterWorks()
{
    const auto before = allocationCount;
    const auto trap = std::exchange (trapAllocations, false);
    countingAllocations = true;
    auto* p = new int[16];
    asm volatile("" : : "g"(p) : "memory");
    delete[] p;
    void* q = std::malloc (64);
    asm volatile("" : : "g"(q) : "memory");
    std::free (q);
    countingAllocations = false;
    trapAllocations = trap;
    return allocationCount - before == 1 + PROCESSING_BENCH_COUNTS_MALLOC;
}
} // namespace

#if PROCESSING_BENCH_COUNTS_MALLOC
// Every heap allocation in the process goes through these, so one made by JUCE, the standard
// library or the engine on the processing thread is counted wherever it comes from.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }

    void free (void* p) noexcept { __libc_free (p); }
}
#else
// The counting operator new pairs with free() on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new (std::size_t size)
{
    noteAllocation();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#endif

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSizes[] = { 128, 480 };
constexpr double targetP99 = 0.10;

using Clock = std::chrono::steady_clock;

double quantile (std::vector<double> v, double q)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[(size_t) std::min<double> ((double) v.size() - 1, q * (double) v.size())];
}

// Mono speech at the bench rate, resampled with a windowed sinc when the file has another rate.
std::vector<float> loadSpeech (const juce::File& file, double& fileRate, double& fileSeconds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0)
        return {};

    const auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> source (1, length);
    reader->read (&source, 0, length, 0, true, false);
    fileRate = reader->sampleRate;
    fileSeconds = length / fileRate;

    if (fileRate == rate)
        return { source.getReadPointer (0), source.getReadPointer (0) + length };

    const auto ratio = fileRate / rate;
    const auto outLength = (int) ((length - 1) / ratio);
    std::vector<float> out ((size_t) outLength);
    juce::WindowedSincInterpolator resampler;
    resampler.process (ratio, source.getReadPointer (0), out.data(), outLength, length, 0);
    return out;
}

// The stage names and channel counts the service gives each node.
enum Stage
{
    inputMeter,
    noiseGate,
    voiceConversion,
    offsetGain,
    voiceMute,
    monoToStereo,
    reverb,
    ducking,
    backgroundMute,
    mixer,
    recorder,
    outputMeter,
    numStages
};

struct StageLayout
{
    const char* name;
    int inputs;
    int outputs;
};

constexpr StageLayout layouts[numStages] = {
    { "input meter", 1, 1 },     { "noise gate", 1, 1 },     { "voice conversion", 1, 1 }, { "offset gain", 1, 1 },
    { "voice mute", 1, 1 },      { "mono to stereo", 1, 2 }, { "reverb", 2, 2 },           { "ducking", 3, 2 },
    { "background mute", 2, 2 }, { "mixer", 4, 2 },          { "recorder", 2, 0 },         { "output meter", 2, 0 },
};

struct Result
{
    int block = 0;
    bool ramping = false;
    long blocks = 0;
    double p50 = 0, p99 = 0, max = 0;
    double allocsPerBlock = 0;
    double guardP99Us = 0, guardWorkingP99Us = 0;
};

// The mixer's peak guard alone, timed on copies of the chain's mix outside the chain's own time:
// as the mix comes (nearly always below its knee), and with every block raised to peak at twice
// full scale, so that it works on every block that is not silent.
struct GuardTiming
{
    static constexpr float overPeak = 2.0f;

    explicit GuardTiming (int block, long blocks)
        : copy (2, block)
        , asIs ((size_t) blocks)
        , raised ((size_t) blocks)
    {
        atRest.setSampleRate (rate);
        busy.setSampleRate (rate);
    }

    void time (const juce::AudioBuffer<float>& mix, long b)
    {
        const auto n = mix.getNumSamples();
        const auto peak = mix.getMagnitude (0, n);
        const auto raise = peak > 0.0f ? overPeak / peak : 0.0f;
        for (auto [guard, gain, times] : { std::tuple { &atRest, 1.0f, &asIs }, std::tuple { &busy, raise, &raised } })
        {
            for (int c = 0; c < 2; ++c)
                copy.copyFrom (c, 0, mix.getReadPointer (c), n, gain);
            const auto allocsBefore = allocationCount;
            const auto start = Clock::now();
            guard->process (copy.getArrayOfWritePointers(), 2, n);
            (*times)[(size_t) b] = std::chrono::duration<double> (Clock::now() - start).count();
            allocations += allocationCount - allocsBefore;
        }
    }

    juce::AudioBuffer<float> copy;
    orvik::MixPeakGuard atRest, busy;
    std::vector<double> asIs, raised;
    long allocations = 0;
};

// Knobs the user turns while speaking, set between blocks as the message thread would: each one
// alternates every second between its default and another value, so the processors' parameter
// mirroring on the audio thread is part of what is measured and counted.
struct KnobMove
{
    Stage stage;
    int parameter;
    float other; // normalised
};

constexpr KnobMove knobMoves[] = {
    { noiseGate, 0, 0.3f },       // trigger level
    { voiceConversion, 1, 0.4f }, // the engine's own gate level
    { voiceConversion, 2, 0.7f }, // GV coefficient
    { voiceConversion, 3, 1.0f }, // adaptive limiter on
    { offsetGain, 0, 0.6f },      // +2.4 dB
    { reverb, 1, 0.5f },          // wet level
};

// In the ramping runs these move every block, so that every block ramps each of them, and the
// voice conversion's bypass flips every half second: its crossfades, its rest while bypassed and
// its warm-up are all in the run.
constexpr KnobMove rampMoves[] = {
    { voiceMute, 0, 1.0f }, { backgroundMute, 0, 1.0f }, { mixer, 0, 0.5f },
    { mixer, 1, 0.5f },     { mixer, 2, 0.5f },          { offsetGain, 0, 0.6f },
};
constexpr double bypassFlipSeconds = 0.5;

float peakOf (const juce::AudioProcessor& meter)
{
    return static_cast<const ambrel::LevelMeterProcessor&> (meter).peakLevel.load();
}

void pinTo (int cpu)
{
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (cpu, &set);
    if (pthread_setaffinity_np (pthread_self(), sizeof (set), &set) != 0)
        std::printf ("  could not pin to cpu %d\n", cpu);
}

// The chain's processors, made, configured and prepared as the service does, with the first
// built-in package handed over.
struct Chain
{
    Chain (int blockSize, Pupack& package)
        : block (blockSize)
        , bus (5, blockSize)
    {
        stages[inputMeter] = std::make_unique<ambrel::LevelMeterProcessor>();
        stages[noiseGate] = std::make_unique<ambrel::NoiseGateProcessor>();
        stages[voiceConversion] = std::make_unique<ambrel::LarynthProcessor>();
        stages[offsetGain] = std::make_unique<GainProcessor>();
        stages[voiceMute] = std::make_unique<MuteProcessor>();
        stages[monoToStereo] = std::make_unique<MonoToStereoProcessor>();
        stages[reverb] = std::make_unique<ReverbProcessor>();
        stages[ducking] = std::make_unique<DuckingProcessor>();
        stages[backgroundMute] = std::make_unique<MuteProcessor>();
        stages[mixer] = std::make_unique<MixerProcessor>();
        stages[recorder] = std::make_unique<AudioRecorderProcessor>();
        stages[outputMeter] = std::make_unique<ambrel::LevelMeterProcessor>();

        for (int s = 0; s < numStages; ++s)
        {
            stages[s]->disableNonMainBuses();
            stages[s]->setPlayConfigDetails (layouts[s].inputs, layouts[s].outputs, rate, block);
            stages[s]->prepareToPlay (rate, block);
        }
        conversion().setPupack (&package);
        static_cast<ReverbProcessor&> (*stages[reverb]).applyProgram (1);
    }

    ambrel::LarynthProcessor& conversion() { return static_cast<ambrel::LarynthProcessor&> (*stages[voiceConversion]); }

    // One block of voice through every stage, in the mode the device feeder sets for a device
    // block (or without it); each stage's time ends at the clock reading after it. The voice goes
    // to channel 0 (the voice pair is 0-1), the background pair on 2-3 is silent, the ducking's
    // key on channel 4 is the voice before the gate.
    void process (const float* voice, bool flushDenormals, Clock::time_point* stageEnds, long* stageAllocations,
                  bool bypassed = false)
    {
        std::optional<ambrel::DeviceBlockFeeder::ScopedFloatMode> mode;
        if (flushDenormals)
            mode.emplace();

        bus.clear();
        bus.copyFrom (0, 0, voice, block);
        bus.copyFrom (4, 0, bus, 0, 0, block);

        float* voicePair[] = { bus.getWritePointer (0), bus.getWritePointer (1) };
        float* background[] = { bus.getWritePointer (2), bus.getWritePointer (3), bus.getWritePointer (4) };
        float* mix[] = { voicePair[0], voicePair[1], background[0], background[1] };
        juce::AudioBuffer<float> mono (voicePair, 1, block);
        juce::AudioBuffer<float> pair (voicePair, 2, block);
        juce::AudioBuffer<float> keyed (background, 3, block);
        juce::AudioBuffer<float> backgroundPair (background, 2, block);
        juce::AudioBuffer<float> mixed (mix, 4, block);

        juce::AudioBuffer<float>* views[numStages] = { &mono, &mono,  &mono,           &mono,  &mono, &pair,
                                                       &pair, &keyed, &backgroundPair, &mixed, &pair, &pair };
        for (int s = 0; s < numStages; ++s)
        {
            const auto allocsBefore = allocationCount;
            if (bypassed && (s == voiceConversion || s == offsetGain))
                stages[s]->processBlockBypassed (*views[s], midi);
            else
                stages[s]->processBlock (*views[s], midi);
            stageAllocations[s] += allocationCount - allocsBefore;
            stageEnds[s] = Clock::now();
        }
    }

    // The stereo mix after the last block.
    juce::AudioBuffer<float> mixOut() { return juce::AudioBuffer<float> (bus.getArrayOfWritePointers(), 2, block); }

    const int block;
    std::unique_ptr<juce::AudioProcessor> stages[numStages];
    juce::AudioBuffer<float> bus;
    juce::MidiBuffer midi;
};

Result runChain (int block, bool ramping, const std::vector<float>& speech, int passes, Pupack& package,
                 const juce::File& folder, int cpu)
{
    Chain processors (block, package);
    auto& stages = processors.stages;
    auto& conversion = processors.conversion();

    auto& writer = static_cast<AudioRecorderProcessor&> (*stages[recorder]);
    const auto take = AudioRecorderProcessor::chooseRecordingFile (folder);
    if (! writer.startRecording (take))
        std::printf ("  could not start recording to %s\n", take.getFullPathName().toRawUTF8());

    pinTo (cpu);

    const auto blocksPerPass = (long) speech.size() / block;
    const auto blocks = blocksPerPass * passes;
    std::vector<double> chain ((size_t) blocks);
    std::vector<std::vector<double>> perStage (numStages, std::vector<double> ((size_t) blocks));
    std::vector<long> stageAllocations (numStages, 0);

    const double period = block / rate;
    long allocationsBefore = allocationCount;
    float inputPeak = 0.0f, outputPeak = 0.0f;

    const auto blocksPerSecond = juce::jmax (1L, (long) (rate / block));
    const auto blocksPerBypassFlip = juce::jmax (1L, (long) (bypassFlipSeconds * rate / block));
    GuardTiming guardTiming (block, blocks);
    Clock::time_point ends[numStages];

    rusage usageBefore {};
    getrusage (RUSAGE_THREAD, &usageBefore);

    countingAllocations = true;
    for (long b = 0; b < blocks; ++b)
    {
        if (b % blocksPerSecond == 0)
        {
            countingAllocations = false;
            const auto moved = (b / blocksPerSecond) % 2 == 1;
            for (const auto& m : knobMoves)
            {
                auto* p = stages[m.stage]->getParameters()[m.parameter];
                p->setValueNotifyingHost (moved ? m.other : p->getDefaultValue());
            }
            countingAllocations = true;
        }
        if (ramping)
        {
            countingAllocations = false;
            for (const auto& m : rampMoves)
            {
                auto* p = stages[m.stage]->getParameters()[m.parameter];
                p->setValue (b % 2 == 1 ? m.other : p->getDefaultValue());
            }
            countingAllocations = true;
        }
        const bool bypassed = ramping && (b / blocksPerBypassFlip) % 2 == 1;

        const auto start = Clock::now();
        processors.process (speech.data() + (b % blocksPerPass) * block, true, ends, stageAllocations.data(),
                            bypassed);
        auto previous = start;
        for (int s = 0; s < numStages; ++s)
        {
            perStage[(size_t) s][(size_t) b] = std::chrono::duration<double> (ends[s] - previous).count();
            previous = ends[s];
        }
        chain[(size_t) b] = std::chrono::duration<double> (previous - start).count() / period;
        guardTiming.time (processors.mixOut(), b);
        inputPeak = std::max (inputPeak, peakOf (*stages[inputMeter]));
        outputPeak = std::max (outputPeak, peakOf (*stages[outputMeter]));
    }
    countingAllocations = false;
    const auto allocations = allocationCount - allocationsBefore;
    rusage usageAfter {};
    getrusage (RUSAGE_THREAD, &usageAfter);

    writer.stopRecording();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> taken (formats.createReaderFor (take));
    const auto recorded = taken != nullptr ? (long) taken->lengthInSamples : 0L;
    taken.reset();
    take.deleteFile();

    Result r;
    r.block = block;
    r.ramping = ramping;
    r.blocks = blocks;
    r.p50 = quantile (chain, 0.5);
    r.p99 = quantile (chain, 0.99);
    r.max = chain.empty() ? 0.0 : *std::max_element (chain.begin(), chain.end());
    r.allocsPerBlock = blocks > 0 ? (double) allocations / (double) blocks : 0.0;

    std::printf ("\nrate=%d block=%d mode=%s blocks=%ld period_us=%.1f engine_rate=%g engine_block=%d\n", (int) rate,
                 block, ramping ? "ramping" : "rest", blocks, period * 1e6, conversion.getModelSampleRate(),
                 conversion.getEngineBlockSize());
    std::printf ("  %-18s %9s %9s %9s %8s\n", "stage", "p50_us", "p99_us", "max_us", "allocs");
    for (int s = 0; s < numStages; ++s)
    {
        const auto& d = perStage[(size_t) s];
        std::printf ("  %-18s %9.2f %9.2f %9.2f %8ld\n", layouts[s].name, quantile (d, 0.5) * 1e6,
                     quantile (d, 0.99) * 1e6, d.empty() ? 0.0 : *std::max_element (d.begin(), d.end()) * 1e6,
                     stageAllocations[(size_t) s]);
    }
    for (auto [name, times] :
         { std::pair { "peak guard, mix", &guardTiming.asIs }, std::pair { "peak guard, over", &guardTiming.raised } })
        std::printf ("  %-18s %9.2f %9.2f %9.2f %8s  (alone, outside the chain)\n", name, quantile (*times, 0.5) * 1e6,
                     quantile (*times, 0.99) * 1e6, *std::max_element (times->begin(), times->end()) * 1e6,
                     std::to_string (guardTiming.allocations).c_str());
    r.guardP99Us = quantile (guardTiming.asIs, 0.99) * 1e6;
    r.guardWorkingP99Us = quantile (guardTiming.raised, 0.99) * 1e6;
    std::printf (
        "  chain: p50_fraction=%.4f p99_fraction=%.4f max_fraction=%.4f allocations=%ld (%ld outside the processors)\n",
        r.p50, r.p99, r.max, allocations,
        allocations -
            [&]
            {
                long n = 0;
                for (auto a : stageAllocations)
                    n += a;
                return n;
            }());
    // A maximum far above the 99th percentile with preemptions counted here is the machine's, not the chain's.
    std::printf ("  preemptions of the processing thread: %ld, page faults: %ld\n",
                 usageAfter.ru_nivcsw - usageBefore.ru_nivcsw,
                 (usageAfter.ru_minflt + usageAfter.ru_majflt) - (usageBefore.ru_minflt + usageBefore.ru_majflt));
    std::printf ("  meters: input peak %.3f, output peak %.3f\n", inputPeak, outputPeak);
    std::printf ("  recorded %ld of %ld samples%s\n", recorded, blocks * block,
                 recorded < blocks * block
                     ? " (running faster than real time, the rest found the recorder queue full and was dropped)"
                     : "");
    std::printf ("  p99 target %.2f at %d: %s\n", targetP99, block, r.p99 < targetP99 ? "met" : "missed");
    return r;
}

// The voice falls silent and faint noise goes on, below the noise gate's trigger level, so that
// nothing rests (the device feeder, the engine, the reverb) while the gate, the engine and the
// meters' and ducking's envelopes decay towards silence. Per block of the noise, with the device
// feeder's floating-point mode and without it.
struct FaintNoise
{
    static constexpr double seconds = 30.0;
    static constexpr float peak = 0.002f; // -54 dBFS

    struct Mode
    {
        double p50 = 0, p99 = 0, max = 0;
        std::vector<double> stageP50Us, stageP99Us;
    };
    Mode flushed, kept;
};

FaintNoise::Mode runFaintNoise (int block, const std::vector<float>& speech, Pupack& package, bool flushDenormals)
{
    Chain processors (block, package);
    const auto speechBlocks = (long) speech.size() / block;
    const auto noiseBlocks = (long) (FaintNoise::seconds * rate) / block;
    const double period = block / rate;

    std::vector<float> noise ((size_t) block);
    juce::Random random (1);
    std::vector<double> chainTimes;
    std::vector<std::vector<double>> perStage (numStages);
    std::vector<long> allocations (numStages, 0);
    Clock::time_point ends[numStages];

    for (long b = 0; b < speechBlocks + noiseBlocks; ++b)
    {
        const float* voice = noise.data();
        if (b < speechBlocks)
            voice = speech.data() + b * block;
        else
            for (auto& x : noise)
                x = FaintNoise::peak * (2.0f * random.nextFloat() - 1.0f);
        const auto start = Clock::now();
        processors.process (voice, flushDenormals, ends, allocations.data());
        if (b < speechBlocks)
            continue;
        auto previous = start;
        for (int s = 0; s < numStages; ++s)
        {
            perStage[(size_t) s].push_back (std::chrono::duration<double> (ends[s] - previous).count());
            previous = ends[s];
        }
        chainTimes.push_back (std::chrono::duration<double> (previous - start).count() / period);
    }

    FaintNoise::Mode m;
    m.p50 = quantile (chainTimes, 0.5);
    m.p99 = quantile (chainTimes, 0.99);
    m.max = *std::max_element (chainTimes.begin(), chainTimes.end());
    for (const auto& d : perStage)
    {
        m.stageP50Us.push_back (quantile (d, 0.5) * 1e6);
        m.stageP99Us.push_back (quantile (d, 0.99) * 1e6);
    }
    return m;
}

FaintNoise measureFaintNoise (int block, const std::vector<float>& speech, Pupack& package)
{
    FaintNoise f;
    f.flushed = runFaintNoise (block, speech, package, true);
    f.kept = runFaintNoise (block, speech, package, false);

    std::printf ("\nrate=%d block=%d: speech, then %.0f s of noise peaking at %.4f (the gate opens above %.4f)\n",
                 (int) rate, block, FaintNoise::seconds, FaintNoise::peak,
                 ambrel::NoiseGateProcessor::triggerLevelFor (0.5f));
    std::printf ("  %-18s %20s %20s\n", "stage", "flushed p50/p99_us", "kept p50/p99_us");
    for (int s = 0; s < numStages; ++s)
        std::printf ("  %-18s %9.2f/%-10.2f %9.2f/%-10.2f\n", layouts[s].name, f.flushed.stageP50Us[(size_t) s],
                     f.flushed.stageP99Us[(size_t) s], f.kept.stageP50Us[(size_t) s], f.kept.stageP99Us[(size_t) s]);
    for (auto [name, m] : { std::pair { "flushed", &f.flushed }, std::pair { "kept", &f.kept } })
        std::printf ("  chain, denormals %-7s p50_fraction=%.4f p99_fraction=%.4f max_fraction=%.4f\n", name, m->p50,
                     m->p99, m->max);
    return f;
}
} // namespace

int main (int argc, char** argv)
{
    int passes = 5;
    int cpu = -1;
    juce::String speechPath = PROCESSING_BENCH_SPEECH;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--passes" && i + 1 < argc)
            passes = std::max (1, std::atoi (argv[++i]));
        else if (a == "--speech" && i + 1 < argc)
            speechPath = juce::String::fromUTF8 (argv[++i]);
        else if (a == "--cpu" && i + 1 < argc)
            cpu = std::atoi (argv[++i]);
        else if (a == "--trap-allocations")
            trapAllocations = true;
        else
        {
            std::fprintf (stderr,
                          "usage: processing_bench [--passes N] [--speech file.wav] [--cpu N] [--trap-allocations]\n");
            return 2;
        }
    }

    if (! allocationCounterWorks())
    {
        std::fprintf (stderr, "the allocation counter does not see this process's allocations\n");
        return 1;
    }

    // The engine's own messages go to standard error; standard output holds the figures.
    orvik::diag::setSink ([] (orvik::diag::Stream, const char* text, void*) { std::fputs (text, stderr); }, nullptr);

    juce::ScopedJuceInitialiser_GUI framework;

    double fileRate = 0, fileSeconds = 0;
    const auto speech = loadSpeech (juce::File (speechPath), fileRate, fileSeconds);
    if (speech.size() < 4800)
    {
        std::fprintf (stderr, "no usable speech in %s (the test speech is made by the normal build)\n",
                      speechPath.toRawUTF8());
        return 1;
    }

    // The first built-in package, straight from the embedded data.
    const char* packageName = nullptr;
    const char* packageData = nullptr;
    int packageSize = 0;
    for (int i = 0; i < BinaryData::namedResourceListSize && packageData == nullptr; ++i)
    {
        if (juce::String (BinaryData::resourceFileNames[i]).endsWithIgnoreCase (".ppc"))
        {
            packageName = BinaryData::resourceFileNames[i];
            packageData = BinaryData::getNamedResource (BinaryData::namedResourceList[i], packageSize);
        }
    }
    if (packageData == nullptr)
    {
        std::fprintf (stderr, "no built-in package\n");
        return 1;
    }
    Pupack package (packageData, (std::size_t) packageSize, false);

    const auto folder = juce::File::createTempFile ("processing_bench");
    folder.createDirectory();

    std::printf ("speech %s: %.1f s at %g Hz, %d passes at %d Hz; package %s\n", speechPath.toRawUTF8(), fileSeconds,
                 fileRate, passes, (int) rate, packageName);

    std::vector<Result> results;
    for (auto block : blockSizes)
        for (const bool ramping : { false, true })
            results.push_back (runChain (block, ramping, speech, passes, package, folder, cpu));
    const auto faint = measureFaintNoise (blockSizes[0], speech, package);

    folder.deleteRecursively();

    std::printf ("\n");
    for (const auto& r : results)
        std::printf ("summary rate=%d block=%d mode=%s p50_fraction=%.4f p99_fraction=%.4f max_fraction=%.4f "
                     "allocs_per_block=%g guard_p99_us=%.2f guard_working_p99_us=%.2f\n",
                     (int) rate, r.block, r.ramping ? "ramping" : "rest", r.p50, r.p99, r.max, r.allocsPerBlock,
                     r.guardP99Us, r.guardWorkingP99Us);
    for (auto [name, m] : { std::pair { "flushed", &faint.flushed }, std::pair { "kept", &faint.kept } })
        std::printf ("summary rate=%d block=%d case=faint_noise denormals=%s p50_fraction=%.4f p99_fraction=%.4f "
                     "max_fraction=%.4f\n",
                     (int) rate, blockSizes[0], name, m->p50, m->p99, m->max);
    return 0;
}
