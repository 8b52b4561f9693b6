// Voice benchmark: what each voice-model package does to voices it was not trained on. Speech of
// espeak-ng voices and languages that the model generator does not use, lower and higher ones,
// goes through the whole engine at the package's rate, every voice through every package: the
// package's own range (lower voices for "_lo", higher ones for "_hi") and the other one. Per
// package it measures, against the goals docs/benchmarks.md lists:
// - the overall formant scale of the output against the input and the fit's residual
//   (tests/support/EnvelopeScale.h), on the package's own range and on the other one;
// - the band balance (2.2-5 kHz against 0.3-2.2 kHz) on the other range against the own range;
// - the pitch ratio (SPTK's RAPT, median over voiced frames);
// - on its own range, the harmonic-to-noise ratio's change (below 2 kHz, frames voiced in both)
//   against sox's own pitch shift by the same ratio, and how many of the input's voiced frames
//   stay voiced (tests/support/VoiceQuality.h);
// - the output's peak for speech at -24 dBFS and for speech peaking at -1 dBFS, and the step
//   with which the output starts after the engine's start-up silence;
// - SPTK's SWIPE pitch of plain espeak-ng speech through the package (at 16000 Hz) against the
//   package's ratio times the input's;
// and for the characters together how far apart they sound.
//
//   voice_bench [--packages DIR] [--package NAME]... [--validate | --stages]
//
// --stages shows where a package's shifted voice loses its periodicity instead: the HNR change
// and the voicing after the engine's pitch shifter alone, after the shifter and the converter
// (gate and limiter off), after the whole engine, and after sox's pitch shift.
//
// --validate checks the formant-scale estimator instead: speech whose formants are scaled by
// known factors at the same pitch (espeak-ng voice variants with those factors, made by the
// generator's speech mode, and the voices resynthesised from their harmonics), and speech
// resynthesised with its pitch scaled by known ratios with the same formants, must measure as
// the formant factor and nothing else.
//
// Ends with one line per package (or per validation case group) for scripts:
//   summary package=kestrel_hi pitch_ratio=1.80 designed_scale=1.20 scale=1.209 ...

#include "engine/Larynth.h"
#include "engine/Larynth_private.h"
#include "engine/PeakGuard.h"
#include "package/Pupack.h"
#include "package/Pupack_private.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/PitchShifter.h"

#include "tests/support/EnvelopeScale.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/HarmonicResynthesis.h"
#include "tests/support/MonoWav.h"
#include "tests/support/VoiceQuality.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::LongTermEnvelope;
using testsupport::medianOf;
using testsupport::PitchTracker;

namespace
{
constexpr int rate = 44100;
// Speech at a normal level (its active RMS) and hot speech (its peak), in dBFS.
constexpr double normalDbfs = -24.0, hotPeakDbfs = -1.0;
// Where the trackers look for the input's pitch, in Hz (times the ratio for an output).
constexpr double lowestF0 = 50.0, highestF0 = 500.0;
// The plain-speech pitch check: SWIPE on the output at this rate, searching these Hz.
constexpr double swipeRate = 16000.0, swipeLowHz = 40.0, swipeHighHz = 500.0;

// The goals.
constexpr double ownScaleTolerance = 0.04, otherScaleTolerance = 0.10, residualGrowth = 1.5;
constexpr double balanceToleranceDb = 6.0, hnrToleranceDb = 3.0, leastVoicing = 0.90;
constexpr double pitchTolerance = 0.03, swipeTolerance = 0.07, largestOnsetStep = 0.02;
constexpr double fullScale = 1.0, largestGuardDb = 1.0;

// Voices and languages the generator does not train on.
struct InputVoice
{
    const char* voice;
    int pitch; // espeak-ng pitch, 0 to 99
    bool higher;
    const char* text;
};

const char* englishText = "The old baker opened his shop before sunrise, and the smell of warm bread filled the "
                          "narrow street. Nobody could remember a morning without it.";
const char* germanText = "Am Morgen fährt der alte Bäcker mit dem Fahrrad über die Brücke und bringt frisches Brot "
                         "in das kleine Dorf am Fluss.";
const char* frenchText = "Chaque matin, la vieille boulangère ouvre sa boutique, et le parfum du pain chaud remplit "
                         "toute la rue jusqu'à la rivière.";
const char* spanishText = "Cada mañana el viejo panadero abre su tienda, y el olor del pan caliente llena toda la "
                          "calle hasta el río.";
const char* italianText = "Ogni mattina il vecchio fornaio apre la sua bottega, e il profumo del pane caldo riempie "
                          "tutta la strada fino al fiume.";
const char* dutchText = "Elke ochtend opent de oude bakker zijn winkel, en de geur van warm brood vult de hele smalle "
                        "straat tot aan de rivier.";
const char* portugueseText = "Todas as manhãs o velho padeiro abre a sua loja, e o cheiro do pão quente enche toda a "
                             "rua até ao rio.";

const InputVoice inputVoices[] = {
    { "en-us+m2", 42, false, englishText },   { "de+m5", 40, false, germanText },
    { "fr+m8", 45, false, frenchText },       { "es+m2", 38, false, spanishText },
    { "it+m5", 30, false, italianText },      { "nl+m8", 35, false, dutchText },
    { "pt+Andy", 55, false, portugueseText }, { "en-us+f3", 64, true, englishText },
    { "de+f5", 60, true, germanText },        { "fr+f3", 62, true, frenchText },
    { "es+f5", 66, true, spanishText },       { "it+f5", 80, true, italianText },
    { "nl+f3", 75, true, dutchText },         { "pt+Annie", 70, true, portugueseText },
};
// Plain espeak-ng speech, its default voice, for the pitch check with SWIPE.
const InputVoice plainVoice = { "en", 50, false, englishText };

fs::path executableFolder() { return fs::read_symlink ("/proc/self/exe").parent_path(); }

// Speech of one voice at the engine rate, through the generator; formant and pitch factors other
// than 0 speak through a variant of the voice with those factors. Empty on failure.
std::vector<double> speak (const InputVoice& v, const fs::path& work, const std::string& name, double formantScale = 0,
                           double pitchScale = 0)
{
    const fs::path wav = work / (name + ".wav");
    std::vector<std::string> args = { (executableFolder() / ".." / "tools" / "parlune_voice_models").string(),
                                      "speech",
                                      "--out",
                                      wav.string(),
                                      "--work",
                                      (work / ("work-" + name)).string(),
                                      "--rate",
                                      std::to_string (rate),
                                      "--voice",
                                      v.voice,
                                      "--voice-pitch",
                                      std::to_string (v.pitch),
                                      "--text",
                                      v.text };
    if (formantScale > 0)
        for (const std::string& a : { std::string ("--formant-scale"), std::to_string (formantScale),
                                      std::string ("--pitch-scale"), std::to_string (pitchScale) })
            args.push_back (a);
    if (! testsupport::runProgram (args))
    {
        std::fprintf (stderr, "voice_bench: cannot synthesise %s\n", v.voice);
        return {};
    }
    return testsupport::readMono16 (wav);
}

double median (std::vector<double> v) { return v.empty() ? 0.0 : medianOf (std::move (v)); }

double dbfs (double amplitude) { return 20.0 * std::log10 (std::max (amplitude, 1e-12)); }

std::vector<double> scaled (std::vector<double> x, double gain)
{
    for (double& v : x)
        v *= gain;
    return x;
}

double medianVoiced (const std::vector<double>& f0)
{
    std::vector<double> voiced;
    std::copy_if (f0.begin(), f0.end(), std::back_inserter (voiced), [] (double v) { return v > 0.0; });
    return median (voiced);
}

// Runs job (0 ... count - 1) on every core.
void runJobs (size_t count, const std::function<void (size_t)>& job)
{
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> workers;
    const size_t threads = std::min<size_t> (count, std::max (1u, std::thread::hardware_concurrency()));
    for (size_t t = 0; t < threads; ++t)
        workers.emplace_back (
            [&]
            {
                for (size_t i; (i = next++) < count;)
                    job (i);
            });
    for (auto& w : workers)
        w.join();
}

// Underrun lines of the engine's pitch shifter, counted while the bench runs one package at a
// time.
std::atomic<long> underruns { 0 };
void countLines (orvik::diag::Stream, const char* text, void*)
{
    if (std::strcmp (text, "buffer underrun\n") == 0)
        ++underruns;
}

// One input voice at a normal level and hot, with what is measured of it.
struct Speaker
{
    InputVoice voice;
    std::vector<double> normal, hot, onset; // onset: hot speech starting 0.1 s before its loudest part
    LongTermEnvelope envelope;
    std::vector<double> f0, hnr; // RAPT track and HNR per 5 ms frame, of the normal speech
    double medianF0 = 0.0;
};

Speaker makeSpeaker (const InputVoice& voice, const std::vector<double>& x)
{
    Speaker s;
    s.voice = voice;
    s.normal = scaled (x, std::pow (10.0, normalDbfs / 20.0) / testsupport::activeRms (x, rate));
    s.hot = scaled (x, std::pow (10.0, hotPeakDbfs / 20.0) / testsupport::peakOf (x));
    // The engine's silence after a build lasts about 130 ms: this puts its end into loud speech.
    const size_t stretch = rate / 100;
    size_t loudest = 0;
    double most = -1.0;
    for (size_t start = 0; start + stretch <= x.size(); start += stretch)
    {
        double e = 0.0;
        for (size_t i = start; i < start + stretch; ++i)
            e += x[i] * x[i];
        if (e > most)
        {
            most = e;
            loudest = start;
        }
    }
    const size_t from = loudest > size_t (rate / 10) ? loudest - size_t (rate / 10) : 0;
    s.onset.assign (s.hot.begin() + long (from), s.hot.begin() + long (std::min (s.hot.size(), from + rate / 2)));
    s.envelope = testsupport::longTermEnvelope (s.normal, rate);
    s.f0 = testsupport::pitchTrack (s.normal, rate, PitchTracker::rapt, lowestF0, highestF0);
    s.hnr = testsupport::hnrTrack (s.normal, rate, s.f0);
    s.medianF0 = medianVoiced (s.f0);
    return s;
}

struct PackageInfo
{
    fs::path path;
    std::string name, narrator;
    bool higher = false;
    double pitch = 1.0, designed = 0.0;
    fs::path sibling; // the same character for the other range's narrator; empty when not there
};

PackageInfo readPackageInfo (const fs::path& path)
{
    Pupack package (path.string());
    Pupack_private& p = *package.getPrivate();
    PackageInfo info;
    info.path = path;
    info.name = path.stem().string();
    info.narrator = p.getNarratorIdentifier();
    info.higher = info.narrator == "high";
    info.pitch = p.getPitch();
    const auto& json = p.getModelJson();
    if (json.is<picojson::object>() && json.contains ("formantScale") && json.get ("formantScale").is<double>())
        info.designed = json.get ("formantScale").get<double>();
    const std::string stem = info.name.size() > 3 ? info.name.substr (0, info.name.size() - 3) : "";
    const std::string code = info.name.substr (stem.size());
    const fs::path sibling = path.parent_path() / (stem + (code == "_lo" ? "_hi" : "_lo") + ".ppc");
    if ((code == "_lo" || code == "_hi") && fs::exists (sibling))
        info.sibling = sibling;
    return info;
}

struct EngineSetup
{
    bool gate = true, limiter = true;
};

// The input through an engine built for the package (one engine per call; the package is opened
// anew, so calls may run side by side). Empty when the engine refuses the package. guardDb (when
// given) receives how much energy the engine's peak guard took away.
std::vector<double> throughEngine (const fs::path& packagePath, std::vector<double> x, EngineSetup setup = {},
                                   double* guardDb = nullptr)
{
    Pupack package (packagePath.string());
    Larynth engine;
    engine.setSampleRate (rate);
    engine.setNoiseGateEnabled (setup.gate);
    engine.setAdaptiveLimiterEnabled (setup.limiter);
    engine.setModel (package.getPrivate());
    if (engine.prepare() != 0)
        return {};
    for (size_t start = 0; start < x.size(); start += 512)
    {
        engine.process (x.data() + start, int (std::min<size_t> (512, x.size() - start)));
        orvik::diag::drain();
    }
    if (guardDb != nullptr)
    {
        const PeakGuard* guard = engine.getPrivate().getPeakGuard();
        *guardDb = guard != nullptr ? guard->getLoweredDb() : 0.0;
    }
    return x;
}

// The engine's pitch shifter alone, frame by frame as the engine runs it.
std::vector<double> throughShifter (std::vector<double> x, double ratio)
{
    const int frame = int (std::lround (rate * 0.005));
    orvik::PitchShifter shifter (rate, ratio, frame, Larynth_private::detectorLowestF0,
                                 Larynth_private::detectorHighestF0);
    for (size_t start = 0; start + size_t (frame) <= x.size(); start += size_t (frame))
        shifter.processFrame (x.data() + start, x.data() + start, frame);
    orvik::diag::drain();
    return x;
}

// A shifted or converted voice against its input: HNR change and voicing over the frames voiced
// in both, and the pitch ratio.
struct Periodicity
{
    testsupport::VoicedComparison voiced;
    double pitchRatio = 0.0;
};

Periodicity periodicity (const Speaker& in, const std::vector<double>& out, double ratio)
{
    Periodicity p;
    const auto f0 = testsupport::pitchTrack (out, rate, PitchTracker::rapt, lowestF0 * ratio, highestF0 * ratio);
    const auto hnr = testsupport::hnrTrack (out, rate, f0);
    p.voiced = testsupport::compareVoiced (in.f0, in.hnr, f0, hnr, testsupport::latencyFrames (in.normal, out, rate));
    p.pitchRatio = medianVoiced (f0) / in.medianF0;
    return p;
}

// SWIPE's median F0 of speech at the rate, resampled to 16000 Hz.
double swipeMedian (const std::vector<double>& x, double low, double high)
{
    const auto resampled = testsupport::soxEffect (x, rate, { "rate", "16000" });
    return medianVoiced (testsupport::pitchTrack (resampled, swipeRate, PitchTracker::swipe, low, high));
}

// What one voice does through one package.
struct VoiceRun
{
    double scale = 0.0, residualDb = 0.0, balanceDb = 0.0, levelDb = 0.0;
    double matchedResidualDb = 0.0; // other range: the fit's residual through the sibling package
    double peakNormal = 0.0, peakHot = 0.0, onsetStep = 0.0, guardDb = 0.0;
    bool finite = true;
    bool own = false;
    Periodicity engine, sox; // own range only
    LongTermEnvelope envelope;
};

VoiceRun runVoice (const PackageInfo& package, const Speaker& in)
{
    VoiceRun r;
    r.own = in.voice.higher == package.higher;
    const auto out = throughEngine (package.path, in.normal, {}, &r.guardDb);
    const auto hot = throughEngine (package.path, in.hot);
    const auto onset = throughEngine (package.path, in.onset);
    if (out.empty() || hot.empty() || onset.empty())
    {
        r.finite = false;
        return r;
    }
    for (const auto* y : { &out, &hot, &onset })
        r.finite = r.finite && std::all_of (y->begin(), y->end(), [] (double v) { return std::isfinite (v); });
    if (! r.finite)
        return r;
    r.envelope = testsupport::longTermEnvelope (out, rate);
    const testsupport::EnvelopeComparison fit (in.envelope, r.envelope);
    r.scale = fit.bestScale();
    r.residualDb = fit.mismatchDb (r.scale);
    r.balanceDb = testsupport::bandBalanceDb (out, rate);
    r.levelDb = dbfs (testsupport::activeRms (out, rate)) - normalDbfs;
    r.peakNormal = testsupport::peakOf (out);
    r.peakHot = testsupport::peakOf (hot);
    r.onsetStep = testsupport::onsetStep (onset);
    if (! r.own)
    {
        // The residual grows with the detail a voice's envelope shows (a lower voice shows more of
        // it), so the other range is set against the same voices through the package made for them.
        const auto matched = package.sibling.empty() ? std::vector<double>()
                                                     : throughEngine (package.sibling, in.normal);
        if (! matched.empty())
        {
            const auto envelope = testsupport::longTermEnvelope (matched, rate);
            const testsupport::EnvelopeComparison sibling (in.envelope, envelope);
            r.matchedResidualDb = sibling.mismatchDb (sibling.bestScale());
        }
    }
    if (r.own)
    {
        r.engine = periodicity (in, out, package.pitch);
        r.sox = periodicity (in, testsupport::soxPitchShift (in.normal, rate, package.pitch), package.pitch);
    }
    return r;
}

struct PackageResult
{
    PackageInfo info;
    double ownScale = 0.0, ownResidual = 0.0, otherScale = 0.0, otherResidual = 0.0, matchedResidual = 0.0;
    double ownBalance = 0.0, otherBalance = 0.0;
    double hnrChange = 0.0, soxHnrChange = 0.0, voicing = 0.0, pitchRatio = 0.0, levelDb = 0.0;
    double peakNormal = 0.0, peakHot = 0.0, onsetStep = 0.0, swipeRatio = 0.0, guardDb = 0.0;
    bool finite = true;
    long underruns = 0;
    std::vector<LongTermEnvelope> outputs; // one per input voice of its own range

    double balanceChange() const { return otherBalance - ownBalance; }
    double swipeError() const { return swipeRatio / info.pitch - 1.0; }

    // The goals this package misses, by their summary names; empty when it meets them all.
    std::vector<std::string> missed() const
    {
        std::vector<std::string> m;
        auto check = [&] (bool met, const char* name)
        {
            if (! met)
                m.emplace_back (name);
        };
        check (std::fabs (ownScale - info.designed) <= ownScaleTolerance, "scale");
        check (std::fabs (otherScale - info.designed) <= otherScaleTolerance, "other_scale");
        check (otherResidual <= residualGrowth * matchedResidual, "other_residual");
        check (std::fabs (balanceChange()) <= balanceToleranceDb, "balance");
        check (hnrChange >= soxHnrChange - hnrToleranceDb, "hnr");
        check (voicing >= leastVoicing, "voicing");
        check (std::fabs (pitchRatio / info.pitch - 1.0) <= pitchTolerance, "pitch");
        check (std::fabs (swipeError()) <= swipeTolerance, "swipe");
        check (peakHot <= fullScale && peakNormal <= fullScale, "peak");
        check (guardDb <= largestGuardDb, "guard");
        check (onsetStep <= largestOnsetStep, "onset");
        check (finite && underruns == 0, "finite");
        return m;
    }
};

std::vector<fs::path> findPackages (const fs::path& folder, const std::vector<std::string>& only)
{
    std::vector<fs::path> packages;
    if (fs::is_directory (folder))
        for (const auto& entry : fs::directory_iterator (folder))
            if (entry.path().extension() == ".ppc"
                && (only.empty() || std::find (only.begin(), only.end(), entry.path().stem().string()) != only.end()))
                packages.push_back (entry.path());
    std::sort (packages.begin(), packages.end());
    if (packages.empty())
        std::fprintf (stderr, "voice_bench: no packages in %s\n", folder.c_str());
    return packages;
}

// The input voices, spoken and measured side by side; empty when one fails.
std::vector<Speaker> makeSpeakers (const fs::path& work)
{
    const size_t count = std::size (inputVoices);
    std::vector<Speaker> speakers (count);
    bool failed = false;
    runJobs (count,
             [&] (size_t v)
             {
                 const auto x = speak (inputVoices[v], work, "input" + std::to_string (v));
                 if (x.empty())
                     failed = true;
                 else
                     speakers[v] = makeSpeaker (inputVoices[v], x);
             });
    for (const auto& s : speakers)
        failed = failed || s.medianF0 <= 0.0;
    if (failed)
        return {};
    for (const auto& s : speakers)
        std::printf ("input %-10s %s F0 %.1f Hz, %d voiced frames, peak at -24 dBFS %.1f dBFS\n", s.voice.voice,
                     s.voice.higher ? "higher" : "lower ", s.medianF0, s.envelope.voicedFrames(),
                     dbfs (testsupport::peakOf (s.normal)));
    return speakers;
}

int benchPackages (const fs::path& packageFolder, const std::vector<std::string>& only)
{
    testsupport::TempFolder work;
    const auto packages = findPackages (packageFolder, only);
    if (packages.empty())
        return 1;
    const auto speakers = makeSpeakers (work.path);
    if (speakers.empty())
        return 1;
    const auto plain = speak (plainVoice, work.path, "plain");
    if (plain.empty())
        return 1;
    const double plainF0 = swipeMedian (plain, swipeLowHz, swipeHighHz);
    std::printf ("plain %-10s SWIPE F0 %.1f Hz\n", plainVoice.voice, plainF0);

    orvik::diag::setSink (&countLines, nullptr);
    std::vector<PackageResult> results;
    std::printf ("\n%-12s %-10s %6s %6s %6s %7s %7s %6s %7s %7s %7s\n", "package", "voice", "range", "scale", "resid",
                 "balance", "dHNR", "sox", "voicing", "peak", "hot");
    for (const auto& path : packages)
    {
        PackageResult r;
        r.info = readPackageInfo (path);
        std::vector<VoiceRun> runs (speakers.size());
        double swipeF0 = 0.0;
        const long before = underruns;
        runJobs (speakers.size() + 1,
                 [&] (size_t v)
                 {
                     if (v == speakers.size())
                         swipeF0 = swipeMedian (throughEngine (path, plain), swipeLowHz, swipeHighHz);
                     else
                         runs[v] = runVoice (r.info, speakers[v]);
                 });
        orvik::diag::drain();
        r.underruns = underruns - before;
        r.swipeRatio = swipeF0 / plainF0;

        std::vector<double> ownScales, otherScales, ownResiduals, otherResiduals, matchedResiduals, ownBalances,
            otherBalances;
        std::vector<double> hnrChanges, soxChanges, ratios, levels;
        double voiced = 0.0, kept = 0.0;
        for (size_t v = 0; v < runs.size(); ++v)
        {
            const VoiceRun& run = runs[v];
            r.finite = r.finite && run.finite;
            r.peakNormal = std::max (r.peakNormal, run.peakNormal);
            r.peakHot = std::max (r.peakHot, run.peakHot);
            r.onsetStep = std::max (r.onsetStep, run.onsetStep);
            r.guardDb = std::max (r.guardDb, run.guardDb);
            (run.own ? ownScales : otherScales).push_back (run.scale);
            (run.own ? ownResiduals : otherResiduals).push_back (run.residualDb);
            (run.own ? ownBalances : otherBalances).push_back (run.balanceDb);
            if (! run.own && run.matchedResidualDb > 0.0)
                matchedResiduals.push_back (run.matchedResidualDb);
            if (run.own)
            {
                hnrChanges.push_back (run.engine.voiced.hnrChange());
                soxChanges.push_back (run.sox.voiced.hnrChange());
                ratios.push_back (run.engine.pitchRatio);
                levels.push_back (run.levelDb);
                voiced += 1.0;
                kept += run.engine.voiced.voicing;
                r.outputs.push_back (run.envelope);
            }
            std::printf ("%-12s %-10s %6s %6.3f %6.2f %+7.1f", r.info.name.c_str(), speakers[v].voice.voice,
                         run.own ? "own" : "other", run.scale, run.residualDb, run.balanceDb);
            if (run.own)
                std::printf (" %+7.1f %+6.1f %7.2f", run.engine.voiced.hnrChange(), run.sox.voiced.hnrChange(),
                             run.engine.voiced.voicing);
            else
                std::printf (" %7s %6s %7s", "", "", "");
            std::printf (" %+7.1f %+7.1f\n", dbfs (run.peakNormal), dbfs (run.peakHot));
        }
        r.ownScale = median (ownScales);
        r.otherScale = median (otherScales);
        r.ownResidual = median (ownResiduals);
        r.otherResidual = median (otherResiduals);
        // Without the sibling package, the own range's residual stands in for it.
        r.matchedResidual = matchedResiduals.size() == otherResiduals.size() ? median (matchedResiduals)
                                                                             : r.ownResidual;
        r.ownBalance = median (ownBalances);
        r.otherBalance = median (otherBalances);
        r.hnrChange = median (hnrChanges);
        r.soxHnrChange = median (soxChanges);
        r.voicing = voiced > 0.0 ? kept / voiced : 0.0;
        r.pitchRatio = median (ratios);
        r.levelDb = median (levels);
        std::fflush (stdout);
        results.push_back (std::move (r));
    }
    orvik::diag::setSink (nullptr, nullptr);

    // How far apart the characters sound on the same voice, against how far apart the voices are.
    std::vector<double> speakerDistances, characterDistances;
    for (size_t a = 0; a < speakers.size(); ++a)
        for (size_t b = a + 1; b < speakers.size(); ++b)
            speakerDistances.push_back (testsupport::melCepstralDistance (speakers[a].envelope, speakers[b].envelope));
    for (const bool higher : { false, true })
    {
        std::vector<const PackageResult*> cast;
        for (const auto& r : results)
            if (r.info.higher == higher)
                cast.push_back (&r);
        for (size_t a = 0; a < cast.size(); ++a)
            for (size_t b = a + 1; b < cast.size(); ++b)
                for (size_t i = 0; i < cast[a]->outputs.size() && i < cast[b]->outputs.size(); ++i)
                    characterDistances.push_back (
                        testsupport::melCepstralDistance (cast[a]->outputs[i], cast[b]->outputs[i]));
    }

    std::printf ("\n%-12s %5s %5s | %6s %5s | %6s %5s %5s | %6s | %5s %5s %5s | %6s %6s | %5s %5s %6s | %s\n",
                 "package", "pitch", "scale", "own", "resid", "other", "resid", "match", "bal", "dHNR", "sox", "voic",
                 "pitch", "swipe", "peak", "hot", "onset", "missed");
    for (const auto& r : results)
    {
        std::string missed;
        for (const auto& m : r.missed())
            missed += (missed.empty() ? "" : ",") + m;
        std::printf ("%-12s %5.2f %5.2f | %6.3f %5.2f | %6.3f %5.2f %5.2f | %+6.1f | %+5.1f %+5.1f %5.2f | %6.3f "
                     "%+6.3f | %+5.1f %+5.1f %6.3f | %s\n",
                     r.info.name.c_str(), r.info.pitch, r.info.designed, r.ownScale, r.ownResidual, r.otherScale,
                     r.otherResidual, r.matchedResidual, r.balanceChange(), r.hnrChange, r.soxHnrChange, r.voicing,
                     r.pitchRatio, r.swipeError(), dbfs (r.peakNormal), dbfs (r.peakHot), r.onsetStep,
                     missed.empty() ? "-" : missed.c_str());
    }
    const double characterMcd = median (characterDistances), speakerMcd = median (speakerDistances);
    std::printf ("\nmedian mel-cepstral distance: between characters on the same voice %.2f dB (%zu pairs), "
                 "between input voices %.2f dB (%zu pairs)\n",
                 characterMcd, characterDistances.size(), speakerMcd, speakerDistances.size());

    int missedGoals = 0;
    for (const auto& r : results)
    {
        std::string missed;
        for (const auto& m : r.missed())
            missed += (missed.empty() ? "" : ",") + m;
        missedGoals += missed.empty() ? 0 : 1;
        std::printf ("summary package=%s pitch_ratio=%.2f designed_scale=%.2f scale=%.3f residual_db=%.2f "
                     "other_scale=%.3f other_residual_db=%.2f matched_residual_db=%.2f balance_change_db=%.1f "
                     "hnr_change_db=%.1f "
                     "sox_hnr_change_db=%.1f voicing=%.3f measured_pitch_ratio=%.3f swipe_error=%.3f "
                     "peak_dbfs=%.1f hot_peak_dbfs=%.1f guard_db=%.2f onset_step=%.4f level_db=%.1f underruns=%ld "
                     "finite=%s missed=%s\n",
                     r.info.name.c_str(), r.info.pitch, r.info.designed, r.ownScale, r.ownResidual, r.otherScale,
                     r.otherResidual, r.matchedResidual, r.balanceChange(), r.hnrChange, r.soxHnrChange, r.voicing,
                     r.pitchRatio, r.swipeError(), dbfs (r.peakNormal), dbfs (r.peakHot), r.guardDb, r.onsetStep,
                     r.levelDb, r.underruns, r.finite ? "yes" : "no", missed.empty() ? "none" : missed.c_str());
    }
    const bool distinct = characterMcd >= speakerMcd;
    std::printf ("summary distinctness character_mcd=%.2f speaker_mcd=%.2f missed=%s\n", characterMcd, speakerMcd,
                 distinct ? "none" : "distinctness");
    return missedGoals == 0 && distinct ? 0 : 3;
}

// Where a package's shifted voice loses its periodicity: each stage against the input.
int benchStages (const fs::path& packageFolder, const std::vector<std::string>& only)
{
    testsupport::TempFolder work;
    const auto packages = findPackages (packageFolder, only);
    if (packages.empty())
        return 1;
    const auto speakers = makeSpeakers (work.path);
    if (speakers.empty())
        return 1;
    orvik::diag::setSink ([] (orvik::diag::Stream, const char*, void*) {}, nullptr);
    const char* stages[] = { "shifter", "converter", "engine", "sox" };
    std::printf ("\n%-12s %-10s", "package", "voice");
    for (const char* s : stages)
        std::printf (" | %9s dHNR voic", s);
    std::printf ("\n");
    for (const auto& path : packages)
    {
        const PackageInfo info = readPackageInfo (path);
        std::vector<size_t> own;
        for (size_t v = 0; v < speakers.size(); ++v)
            if (speakers[v].voice.higher == info.higher)
                own.push_back (v);
        std::vector<std::vector<Periodicity>> found (own.size(), std::vector<Periodicity> (std::size (stages)));
        runJobs (own.size() * std::size (stages),
                 [&] (size_t job)
                 {
                     const Speaker& in = speakers[own[job / std::size (stages)]];
                     const size_t stage = job % std::size (stages);
                     std::vector<double> out;
                     if (stage == 0)
                         out = throughShifter (in.normal, info.pitch);
                     else if (stage == 1)
                         out = throughEngine (path, in.normal, { false, false });
                     else if (stage == 2)
                         out = throughEngine (path, in.normal);
                     else
                         out = testsupport::soxPitchShift (in.normal, rate, info.pitch);
                     found[job / std::size (stages)][stage] = periodicity (in, out, info.pitch);
                 });
        std::vector<std::vector<double>> changes (std::size (stages)), voicings (std::size (stages));
        for (size_t i = 0; i < own.size(); ++i)
        {
            std::printf ("%-12s %-10s", info.name.c_str(), speakers[own[i]].voice.voice);
            for (size_t s = 0; s < std::size (stages); ++s)
            {
                const auto& p = found[i][s];
                std::printf (" | %+9.1f %4.2f", p.voiced.hnrChange(), p.voiced.voicing);
                changes[s].push_back (p.voiced.hnrChange());
                voicings[s].push_back (p.voiced.voicing);
            }
            std::printf ("\n");
        }
        std::printf ("summary stages package=%s pitch_ratio=%.2f", info.name.c_str(), info.pitch);
        for (size_t s = 0; s < std::size (stages); ++s)
            std::printf (" %s_hnr_change_db=%.1f %s_voicing=%.2f", stages[s], median (changes[s]), stages[s],
                         median (voicings[s]));
        std::printf ("\n");
        std::fflush (stdout);
    }
    orvik::diag::setSink (nullptr, nullptr);
    return 0;
}

struct Measured
{
    LongTermEnvelope envelope;
    double f0 = 0.0;
};

Measured measure (const std::vector<double>& x, double f0Low, double f0High)
{
    return { testsupport::longTermEnvelope (x, rate),
             medianVoiced (testsupport::pitchTrack (x, rate, PitchTracker::rapt, f0Low, f0High)) };
}

int validate()
{
    testsupport::TempFolder work;
    struct Case
    {
        bool espeak; // an espeak-ng variant of the voice, else the voice resynthesised
        double formant, pitch;
    };
    // Formants alone (by espeak-ng itself, and resynthesised), pitch alone, and both as the
    // packages combine them.
    const Case cases[] = {
        { true, 0.80, 1.0 },  { true, 0.90, 1.0 },  { true, 1.10, 1.0 },  { true, 1.25, 1.0 },  { false, 0.80, 1.0 },
        { false, 1.25, 1.0 }, { false, 1.0, 0.6 },  { false, 1.0, 0.8 },  { false, 1.0, 1.25 }, { false, 1.0, 1.5 },
        { false, 1.0, 1.8 },  { false, 0.86, 0.6 }, { false, 1.12, 1.4 }, { false, 1.20, 1.8 },
    };
    // The eight voices the estimator was first validated on.
    const size_t voiceCount = 8, caseCount = std::size (cases);

    // Per voice: the espeak-ng reference (the voice's variant at factor 1) and its resynthesis.
    std::vector<std::vector<double>> spoken (voiceCount);
    std::vector<Measured> references (voiceCount), resynthesised (voiceCount);
    std::vector<std::vector<Measured>> variants (voiceCount, std::vector<Measured> (caseCount));
    std::vector<std::future<void>> jobs;
    for (size_t v = 0; v < voiceCount; ++v)
        jobs.push_back (std::async (std::launch::async,
                                    [&, v]
                                    {
                                        const std::string name = "v" + std::to_string (v);
                                        spoken[v] = speak (inputVoices[v], work.path, name, 1.0, 1.0);
                                        references[v] = measure (spoken[v], 50, 500);
                                        resynthesised[v] = measure (
                                            testsupport::resynthesise (spoken[v], rate, 1.0, 1.0), 50, 500);
                                    }));
    for (auto& j : jobs)
        j.get();
    jobs.clear();
    for (size_t v = 0; v < voiceCount; ++v)
        for (size_t c = 0; c < caseCount; ++c)
            jobs.push_back (std::async (
                std::launch::async,
                [&, v, c]
                {
                    const Case& k = cases[c];
                    const std::string name = "v" + std::to_string (v) + "c" + std::to_string (c);
                    const auto x = k.espeak ? speak (inputVoices[v], work.path, name, k.formant, k.pitch)
                                            : testsupport::resynthesise (spoken[v], rate, k.pitch, k.formant);
                    variants[v][c] = measure (x, 50 * k.pitch, 500 * k.pitch);
                }));
    for (auto& j : jobs)
        j.get();

    std::printf ("%-10s %-12s %8s %8s %8s %8s %8s\n", "voice", "made by", "formant", "pitch", "(meas.)", "scale",
                 "error");
    double formantError = 0.0, pitchError = 0.0;
    int within = 0, total = 0;
    for (size_t v = 0; v < voiceCount; ++v)
        for (size_t c = 0; c < caseCount; ++c)
        {
            const Measured& reference = cases[c].espeak ? references[v] : resynthesised[v];
            const testsupport::EnvelopeComparison cmp (reference.envelope, variants[v][c].envelope);
            const double scale = cmp.bestScale();
            const double error = scale - cases[c].formant;
            std::printf ("%-10s %-12s %8.2f %8.2f %8.3f %8.3f %+8.3f resid %.2f\n", inputVoices[v].voice,
                         cases[c].espeak ? "espeak-ng" : "resynthesis", cases[c].formant, cases[c].pitch,
                         variants[v][c].f0 / reference.f0, scale, error, cmp.mismatchDb (scale));
            double& worst = cases[c].pitch == 1.0 ? formantError : pitchError;
            worst = std::max (worst, std::fabs (error));
            within += std::fabs (error) <= 0.02 ? 1 : 0;
            ++total;
        }
    std::printf ("summary validation cases=%d within_0.02=%d max_error_formant_only=%.3f max_error_with_pitch=%.3f\n",
                 total, within, formantError, pitchError);
    return within == total ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    fs::path packages = executableFolder() / ".." / "resources" / "packages";
    std::vector<std::string> only;
    bool validation = false, stages = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--packages" && i + 1 < argc)
            packages = argv[++i];
        else if (a == "--package" && i + 1 < argc)
            only.push_back (argv[++i]);
        else if (a == "--validate")
            validation = true;
        else if (a == "--stages")
            stages = true;
        else
        {
            std::fprintf (stderr, "usage: voice_bench [--packages DIR] [--package NAME]... [--validate | --stages]\n");
            return 2;
        }
    }
    if (validation)
        return validate();
    return stages ? benchStages (packages, only) : benchPackages (packages, only);
}
