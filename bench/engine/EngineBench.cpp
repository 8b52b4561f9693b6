// Engine benchmark: throughput and per-frame cost of the analysis + MLSA chain, of the whole
// frame converter and of the whole engine (gate, pitch shifter, converter, limiter) at the three
// engine rates, against the SPTK 3.9 command-line pipeline on the same speech, and the time the
// engine takes to prepare a 128-mixture model. Speech is synthesised with espeak-ng and resampled
// with sox.
//
//   engine_bench [seconds-of-speech-repeats]
//
// Ends with one line per rate and stage:
//   summary rate=48000 stage=analysis_mlsa realtime=123.4 vs_sptk=12.3
//   summary rate=44100 stage=prepare ms=12.3
//   summary rate=44100 stage=first_prepare ms=12.3

// The counting operator new below pairs with free() on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "engine/EngineRates.h"
#include "engine/FeatClass.h"
#include "engine/Larynth.h"
#include "engine/Larynth_private.h"
#include "engine/ModelFileBuffer.h"
#include "engine/RtvcClass.h"
#include "package/Pupack.h"
#include "package/PupackKey.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/MemData.h"
#include "toolkit/Tar.h"

#include "tests/support/FloatFiles.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// Counts heap allocations so the benchmark can show that a frame makes none.
static std::atomic<long> allocations { 0 };
// Replaces the global operator new for the whole process, so allocations made inside the engine
// are counted as well as those made here; timeFrames reads the counter before and after its loop.
void* operator new (std::size_t size)
{
    // Relaxed ordering is enough because only the running total is read, never used to order other
    // memory.
    allocations.fetch_add (1, std::memory_order_relaxed);
    // A request for zero bytes asks malloc for one, so even an empty allocation gets its own
    // pointer instead of a possible null from malloc(0).
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    // Throwing on exhaustion keeps the standard contract of operator new, so no caller ever
    // receives null.
    throw std::bad_alloc();
}
// Both delete forms free with free() because the storage came from malloc; the sized form ignores
// the size.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
using Rate = engine_rates::RateParameters;
using testsupport::readFloats;
using testsupport::writeFloats;
// Later code finds a rate's index as its address minus this table, so loops must go over the table
// itself and not over a copy.
const auto& rates = engine_rates::table;

const char* sptkBin = "/usr/libexec/sptk/bin";

const char* speechText =
    "The quick brown fox jumps over the lazy dog. A voice changer turns every five milliseconds of speech "
    "into the voice of another character, so the conversion has to be both exact and fast. "
    "She sells sea shells by the sea shore, and the shells she sells are surely sea shells.";

// Processor time of the whole process in seconds, summed over all its threads; it is the
// denominator of every realtime figure.
double cpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double> (ts.tv_sec) + static_cast<double> (ts.tv_nsec) * 1e-9;
}

// User plus system time of waited-for children only, so it grows once system() has returned; the
// difference taken around the SPTK runs covers the shell and every pipeline stage.
double childCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_CHILDREN, &usage);
    return static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Any nonzero status, including a shell that could not start, counts as failure; the command is
// echoed so the missing tool can be seen.
bool run (const std::string& command)
{
    if (std::system (command.c_str()) != 0)
    {
        std::fprintf (stderr, "failed: %s\n", command.c_str());
        return false;
    }
    return true;
}

// Speech at the rate, with a faint deterministic noise floor so that no frame is exactly silent
// (the reference analysis cannot take the logarithm of an empty spectrum).
std::vector<double> speechAt (const fs::path& folder, const fs::path& wav, int fs, int repeats)
{
    auto raw = folder / ("speech" + std::to_string (fs) + ".raw");
    // sox writes mono 32-bit float raw at the target rate, normalised to a peak of -1 dB; the
    // paths are single-quoted for the shell.
    if (! run ("sox -V1 '" + wav.string() + "' -r " + std::to_string (fs) + " -c 1 -t raw -e floating-point -b 32 '"
               + raw.string() + "' gain -n -1"))
        return {};
    auto once = readFloats (raw);
    std::vector<double> speech;
    for (int r = 0; r < repeats; ++r)
        speech.insert (speech.end(), once.begin(), once.end());
    // A fixed seed gives the same noise on every run and at every rate.
    std::uint32_t seed = 12345;
    for (auto& x : speech)
    {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 lie in [0, 1); minus 0.5 and times 1e-4 that is at most
        // 5e-5 either way. Rounding to float makes the samples equal the 32-bit floats later
        // written for SPTK, so both sides see identical input.
        x = static_cast<float> (x + 1e-4 * (static_cast<double> (seed >> 8) / (1u << 24) - 0.5));
    }
    return speech;
}

// Wall times per frame are in microseconds; cpu and audioSeconds are in seconds.
struct Timing
{
    double audioSeconds = 0.0;
    double cpu = 0.0;
    double median = 0.0;
    double p99 = 0.0;
    double maximum = 0.0;
    double allocationsPerFrame = 0.0;
    long allocations = 0;
    // Seconds of audio per processor second: 10 s of audio in 0.1 s of CPU gives 100.
    double realtime() const { return audioSeconds / cpu; }
};

// Calls frame(f) for f from 0 to frames-1, timing each call on the steady clock and the whole loop
// on the processor clock. frames must be at least one for the percentiles below.
template <typename Frame>
Timing timeFrames (int frames, int hop, int fs, Frame&& frame)
{
    // Sized before the loop, so the loop's own bookkeeping adds nothing to the allocation count.
    std::vector<double> perFrame (static_cast<std::size_t> (frames));
    auto before = allocations.load();
    auto cpuStart = cpuSeconds();
    for (int f = 0; f < frames; ++f)
    {
        auto t0 = std::chrono::steady_clock::now();
        frame (f);
        auto t1 = std::chrono::steady_clock::now();
        perFrame[static_cast<std::size_t> (f)] = std::chrono::duration<double, std::micro> (t1 - t0).count();
    }
    Timing t;
    t.cpu = cpuSeconds() - cpuStart;
    t.allocations = allocations.load() - before;
    t.allocationsPerFrame = static_cast<double> (t.allocations) / frames;
    // For example, 1000 frames of hop 240 at 48000 Hz stand for 5 s of audio.
    t.audioSeconds = static_cast<double> (frames) * hop / fs;
    std::sort (perFrame.begin(), perFrame.end());
    // With an even count this takes the upper of the two middle values.
    t.median = perFrame[perFrame.size() / 2];
    // The index is rounded down: for 1000 frames, 999 * 0.99 = 989.01 gives element 989.
    t.p99 = perFrame[static_cast<std::size_t> (static_cast<double> (perFrame.size() - 1) * 0.99)];
    t.maximum = perFrame.back();
    return t;
}

ModelFileBuffer wrap (const std::vector<double>& values)
{
    ModelFileBuffer b;
    // The length passed is in bytes, eight per double, and must fit in an int.
    b.wrap (values.data(), static_cast<int> (values.size() * sizeof (double)));
    return b;
}

// Lays out a model as mixtures equal weights of 1/mixtures, then five blocks of mixtures * 2 *
// order values in the order below. For order 10 and 32 mixtures that is 32 + 5 * 32 * 20 = 3232
// doubles. The same seed always yields the same model.
std::vector<double> syntheticGmm (int order, int mixtures, std::uint32_t seed)
{
    // Each call yields a value in [0, 1) from the top 24 bits of the state.
    auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double> (seed >> 8) / (1u << 24);
    };
    const int dims = 2 * order;
    const auto n = static_cast<std::size_t> (mixtures) * static_cast<std::size_t> (dims);
    std::vector<double> v;
    for (int m = 0; m < mixtures; ++m)
        v.push_back (1.0 / mixtures);
    // Holds the source variances so that the cross covariances can follow them. With a target
    // variance of 1, each dimension's 2 x 2 block has determinant varX - 0.09 varX = 0.91 varX,
    // which is above zero since varX is at least 0.05.
    std::vector<double> varX (n);
    for (std::size_t i = 0; i < n; ++i)
        v.push_back (next() - 0.5); // source means
    for (std::size_t i = 0; i < n; ++i)
        v.push_back (0.2 * (next() - 0.5)); // target means
    for (std::size_t i = 0; i < n; ++i)
        v.push_back (varX[i] = 0.05 + next()); // source variances
    for (std::size_t i = 0; i < n; ++i)
        v.push_back (0.3 * std::sqrt (varX[i])); // cross covariances
    for (std::size_t i = 0; i < n; ++i)
        v.push_back (1.0); // target variances
    return v;
}

// A format-3 package (scrambled model files) with a 128-mixture model at every engine rate, the
// way packages reach the engine.
constexpr double enginePitch = 1.25;
constexpr int engineMixtures = 128;

// Builds an in-memory tar holding the description, an unscrambled delta window and, for every
// rate, four scrambled model files made with seeds 1 to 3, the same ones the converter benchmark
// uses. It returns an empty string if any tar step fails, and main stops on that.
std::string packageBytes()
{
    char json[256];
    // %.17g prints the pitch with enough digits to read back the same double.
    std::snprintf (json, sizeof json,
                   R"({"formatVersion": 3, "pitch": %.17g, "volume": 1.0, "target": "Bench", "narrator": "Bench"})",
                   enginePitch);
    const std::string description = json;
    auto bytesOf = [] (const std::vector<double>& v)
    { return std::string (reinterpret_cast<const char*> (v.data()), v.size() * sizeof (double)); };
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back ("model.json", description);
    auto scrambled = [&] (std::string bytes, const char* extension)
    {
        // The key is computed from the exact description bytes stored as model.json and from the
        // file's extension.
        pupackScramble (bytes.data(), bytes.size(), pupackFileKey (description.data(), description.size(), extension));
        return bytes;
    };
    entries.emplace_back ("dyn.win", bytesOf ({ -0.5, 0.0, 0.5 }));
    for (const auto& rate : rates)
    {
        const auto name = std::to_string (rate.rate);
        // The global-variance data is order values of 1.1 followed by order zeros, 2 * order
        // doubles in all.
        std::vector<double> gv (static_cast<std::size_t> (rate.order), 1.1);
        gv.insert (gv.end(), static_cast<std::size_t> (rate.order), 0.0);
        entries.emplace_back (name + ".gmm",
                              scrambled (bytesOf (syntheticGmm (rate.order, engineMixtures, 1)), ".gmm"));
        entries.emplace_back (name + ".intragmm",
                              scrambled (bytesOf (syntheticGmm (rate.order, engineMixtures, 2)), ".intragmm"));
        entries.emplace_back (name + ".diffgmm",
                              scrambled (bytesOf (syntheticGmm (rate.order, engineMixtures, 3)), ".diffgmm"));
        entries.emplace_back (name + ".gvpf", scrambled (bytesOf (gv), ".gvpf"));
    }
    orvik::MemData stream;
    orvik::Tar tar (&stream, false);
    // Once ok is false, the && chain makes no further tar calls.
    bool ok = tar.open() == 0;
    for (const auto& [name, data] : entries)
        ok = ok && tar.beginEntry (name.c_str()) == 0
             && tar.write (data.data(), static_cast<std::int64_t> (data.size())) == 0 && tar.finishEntry() == 0;
    ok = ok && tar.close() == 0;
    if (! ok)
        return {};
    return std::string (reinterpret_cast<const char*> (stream.getBuffer()),
                        static_cast<std::size_t> (stream.getLength()));
}

double milliseconds (std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli> (d).count();
}

// A fresh engine with gate and limiter on, prepared for the package at the rate; ms receives
// the time prepare() took. Null when it failed.
std::unique_ptr<Larynth> preparedEngine (Pupack& pack, int fs, double& ms)
{
    // The rate, the two options and the model are all set before prepare(), and only prepare()
    // itself is timed below.
    auto engine = std::make_unique<Larynth>();
    engine->setSampleRate (fs);
    engine->setNoiseGateEnabled (true);
    engine->setAdaptiveLimiterEnabled (true);
    engine->setModel (pack.getPrivate());
    const auto t0 = std::chrono::steady_clock::now();
    const int result = engine->prepare();
    ms = milliseconds (std::chrono::steady_clock::now() - t0);
    if (result != 0)
    {
        std::fprintf (stderr, "prepare failed at %d Hz: %d\n", fs, result);
        return nullptr;
    }
    // Requiring all three stages ensures that the engine timings include the gate, the pitch
    // shifter and the limiter.
    const auto& chain = engine->getPrivate();
    if (chain.getNoiseGate() == nullptr || chain.getPitchShifter() == nullptr || chain.getLimiter() == nullptr)
    {
        std::fprintf (stderr, "the engine at %d Hz lacks its gate, pitch shifter or limiter\n", fs);
        return nullptr;
    }
    return engine;
}

// Discards every diagnostic so nothing interleaves with the benchmark's lines.
void quiet (orvik::diag::Stream, const char*, void*) {}

// vs_sptk is the stage's realtime divided by the SPTK pipeline's at the same rate; above 1 means
// the stage is faster.
void print (const char* what, int fs, const Timing& t, double sptkRealtime)
{
    std::printf (
        "rate=%-5d %-22s realtime=%8.1f  per-frame median=%7.1f us  p99=%7.1f us  max=%7.1f us  allocations/frame=%.2f (%ld in all)  vs_sptk=%.1f\n",
        fs, what, t.realtime(), t.median, t.p99, t.maximum, t.allocationsPerFrame, t.allocations,
        t.realtime() / sptkRealtime);
}
} // namespace

int main (int argc, char** argv)
{
    // A missing argument gives 3 repeats; a non-numeric or non-positive one gives 1.
    const int repeats = argc > 1 ? std::max (1, std::atoi (argv[1])) : 3;
    orvik::diag::setSink (quiet, nullptr);

    // mkdtemp replaces the X characters in place, so pattern then holds the created folder.
    char pattern[] = "/tmp/parlune-engine-bench-XXXXXX";
    if (mkdtemp (pattern) == nullptr)
        return 1;
    const fs::path folder = pattern;
    const auto wav = folder / "speech.wav";
    // The text goes inside double quotes to the shell, so it must not contain a double quote
    // itself.
    if (! run ("espeak-ng -s 150 -w '" + wav.string() + "' \"" + speechText + "\""))
        return 1;

    struct Summary
    {
        int fs;
        const char* stage;
        double realtime, vsSptk;
    };
    std::vector<Summary> summaries;
    // -1 stays in place, and is printed, if the table has no 44100 Hz entry.
    double prepareMs44100 = -1.0, firstPrepareMs44100 = -1.0;

    // One package serves every engine built below.
    const auto packed = packageBytes();
    if (packed.empty())
        return 1;
    Pupack pack (packed.data(), packed.size(), false);

    // The first build at each rate in the process, before anything else has run at that rate
    // (the first of all also parses the package).
    std::vector<double> firstPrepareMs;
    // Each engine here is destroyed at once; only the time of its first prepare at that rate is
    // kept.
    for (const auto& rate : rates)
    {
        double ms = 0.0;
        if (preparedEngine (pack, rate.rate, ms) == nullptr)
            return 1;
        firstPrepareMs.push_back (ms);
        if (rate.rate == 44100)
            firstPrepareMs44100 = ms;
    }

    for (const auto& rate : rates)
    {
        auto speech = speechAt (folder, wav, rate.rate, repeats);
        if (speech.empty())
            return 1;
        const double seconds = static_cast<double> (speech.size()) / rate.rate;

        // The reference pipeline on the same audio.
        FEAT_CLASS probe (rate.rate, rate.frameMs, 5.0, rate.fftLength, rate.order, rate.alpha);
        // Frame and hop lengths come from the engine's own analysis class, so SPTK frames the
        // audio exactly as the engine does.
        const int framel = probe.framel, shiftl = probe.shiftl;
        // Counts the frames whose whole analysis window fits: 10000 samples with framel 1024 and
        // shiftl 240 give 8976 / 240 = 37 frames, the last ending at 8640 + 1024 = 9664.
        const int frames = static_cast<int> ((speech.size() - static_cast<std::size_t> (framel))
                                             / static_cast<std::size_t> (shiftl));
        auto in = folder / "in.f";
        writeFloats (in, speech);
        char alphaText[64];
        // Alpha goes through float, then gets 17 digits, so SPTK receives the same float alpha
        // that mlsa_filter_signal is given below.
        std::snprintf (alphaText, sizeof alphaText, "%.17g", static_cast<double> (static_cast<float> (rate.alpha)));
        const std::string bin = sptkBin;
        auto mc = folder / "mc.f";
        auto sptkStart = childCpuSeconds();
        // The first command frames, windows, transforms and reduces each frame to a mel-cepstrum;
        // the second filters the same input with those cepstra. The second runs only if the first
        // succeeded.
        bool ok = run (bin + "/frame -l " + std::to_string (framel) + " -p " + std::to_string (shiftl) + " < '"
                       + in.string() + "' | " + bin + "/window -l " + std::to_string (framel) + " -L "
                       + std::to_string (rate.fftLength) + " -w 0 -n 1 | " + bin + "/fftr -l "
                       + std::to_string (rate.fftLength) + " -A -H | " + bin + "/mcep -q 3 -l "
                       + std::to_string (rate.fftLength) + " -m " + std::to_string (rate.order) + " -a " + alphaText
                       + " -i 1 -j 1 -e 1e-10 > '" + mc.string() + "'")
                  && run (bin + "/mlsadf -k -P 5 -i 1 -p " + std::to_string (shiftl) + " -m "
                          + std::to_string (rate.order) + " -a " + alphaText + " '" + mc.string() + "' < '"
                          + in.string() + "' > '" + (folder / "out.f").string() + "'");
        const double sptkCpu = childCpuSeconds() - sptkStart;
        if (! ok)
            return 1;
        const double sptkRealtime = seconds / sptkCpu;
        std::printf ("rate=%-5d %-22s realtime=%8.1f  (%.2f s of speech, %.3f CPU s)\n", rate.rate, "sptk pipeline",
                     sptkRealtime, seconds, sptkCpu);

        // Analysis and MLSA synthesis alone.
        {
            // A fresh instance, so nothing the probe did carries into the timed frames.
            FEAT_CLASS feat (rate.rate, rate.frameMs, 5.0, rate.fftLength, rate.order, rate.alpha);
            std::vector<double> cepstrum (static_cast<std::size_t> (rate.order + 1)),
                out (static_cast<std::size_t> (shiftl));
            auto t = timeFrames (frames, shiftl, rate.rate,
                                 [&] (int f)
                                 {
                                     const double* frame = speech.data()
                                                           + static_cast<std::size_t> (f)
                                                                 * static_cast<std::size_t> (shiftl);
                                     feat.analyze (frame, cepstrum.data());
                                     // Dropping the gain term matches mlsadf -k, which the
                                     // reference runs with.
                                     cepstrum[0] = 0.0;
                                     // Filters the hop centred in the analysis window: with framel
                                     // 1024 and shiftl 240 the offset is 512 - 120 = 392, covering
                                     // samples 392 to 631.
                                     mlsa_filter_signal (frame + framel / 2 - shiftl / 2, cepstrum.data(), rate.order,
                                                         static_cast<float> (rate.alpha), feat.mlsa, out.data());
                                 });
            print ("analysis_mlsa", rate.rate, t, sptkRealtime);
            summaries.push_back ({ rate.rate, "analysis_mlsa", t.realtime(), t.realtime() / sptkRealtime });
        }

        // The whole converter with 32 and 128 mixtures.
        for (int mixtures : { 32, 128 })
        {
            std::vector<double> window { -0.5, 0.0, 0.5 };
            auto dynWin = wrap (window);
            // Seeds 1, 2 and 3 are the ones used in the package, so the 128-mixture converter here
            // works with the same models as the engine.
            auto gmm = wrap (syntheticGmm (rate.order, mixtures, 1));
            auto intra = wrap (syntheticGmm (rate.order, mixtures, 2));
            auto diff = wrap (syntheticGmm (rate.order, mixtures, 3));
            std::vector<double> gv (static_cast<std::size_t> (rate.order), 1.1);
            gv.insert (gv.end(), static_cast<std::size_t> (rate.order), 0.0);
            auto gvpf = wrap (gv);
            RTVC_CLASS converter (rate.rate, rate.frameMs, 5.0, rate.fftLength, rate.order, rate.mlpgDelay, rate.alpha,
                                  dynWin.data);
            if (converter.setModel (gmm.data, intra.data, diff.data, gvpf.data) != 0)
                return 1;
            converter.setClipping (true);
            std::vector<double> out (static_cast<std::size_t> (shiftl));
            // Writing into a volatile keeps each popped sample from being discarded as unused.
            volatile double sink = 0.0;
            auto t = timeFrames (frames, shiftl, rate.rate,
                                 [&] (int f)
                                 {
                                     converter.pushFrame (speech.data()
                                                          + static_cast<std::size_t> (f)
                                                                * static_cast<std::size_t> (shiftl));
                                     // One frame in yields exactly shiftl samples out, so the
                                     // converter's queue neither grows nor runs dry.
                                     for (int i = 0; i < shiftl; ++i)
                                         sink = sink + converter.popSample();
                                 });
            auto label = std::string ("converter_") + std::to_string (mixtures) + "_mixtures";
            print (label.c_str(), rate.rate, t, sptkRealtime);
            if (mixtures == 128)
                summaries.push_back ({ rate.rate, "converter", t.realtime(), t.realtime() / sptkRealtime });
        }

        // The whole engine: preparing it for the model, then one frame per call.
        {
            // Later builds, as when the model changes.
            constexpr int prepares = 15;
            std::vector<double> prepareMs;
            std::unique_ptr<Larynth> engine;
            // Each new engine replaces the last, so the old one is destroyed outside the timed
            // prepare; the last one built is kept to process audio.
            for (int i = 0; i < prepares; ++i)
            {
                double ms = 0.0;
                engine = preparedEngine (pack, rate.rate, ms);
                if (engine == nullptr)
                    return 1;
                prepareMs.push_back (ms);
            }
            std::sort (prepareMs.begin(), prepareMs.end());
            // With 15 builds the median is element 7.
            const double prepareMedian = prepareMs[prepareMs.size() / 2];
            std::printf ("rate=%-5d %-22s median=%7.2f ms  max=%7.2f ms  first in the process=%7.2f ms\n", rate.rate,
                         "prepare", prepareMedian, prepareMs.back(),
                         firstPrepareMs[static_cast<std::size_t> (&rate - rates)]);
            if (rate.rate == 44100)
                prepareMs44100 = prepareMedian;

            // A 5 ms hop: 240 samples at 48000 Hz.
            const int hop = static_cast<int> (std::lround (rate.rate * 0.005));
            const int engineFrames = static_cast<int> (speech.size() / static_cast<std::size_t> (hop));
            // Only whole hops are kept; the tail is dropped. process() works on the buffer in
            // place, so it runs on this copy.
            std::vector<double> block (speech.begin(),
                                       speech.begin() + static_cast<std::ptrdiff_t> (engineFrames) * hop);
            volatile double sink = 0.0;
            auto t = timeFrames (engineFrames, hop, rate.rate,
                                 [&] (int f)
                                 {
                                     double* samples = block.data()
                                                       + static_cast<std::size_t> (f) * static_cast<std::size_t> (hop);
                                     engine->process (samples, hop);
                                     // Reading back one processed sample keeps the call's output
                                     // observable.
                                     sink = sink + samples[0];
                                 });
            print ("engine_128_mixtures", rate.rate, t, sptkRealtime);
            summaries.push_back ({ rate.rate, "engine", t.realtime(), t.realtime() / sptkRealtime });
        }
    }

    std::error_code ignored;
    // The error_code overload reports failure without throwing, and the result is ignored.
    fs::remove_all (folder, ignored);

    for (const auto& s : summaries)
        std::printf ("summary rate=%d stage=%s realtime=%.1f vs_sptk=%.1f\n", s.fs, s.stage, s.realtime, s.vsSptk);
    // Only the 44100 Hz prepare times reach the summary lines.
    std::printf ("summary rate=44100 stage=prepare ms=%.2f\n", prepareMs44100);
    std::printf ("summary rate=44100 stage=first_prepare ms=%.2f\n", firstPrepareMs44100);
    return 0;
}
