// Voice benchmark: what each voice-model package does to voices it was not trained on. For every
// package, speech of several espeak-ng voices and languages that the model generator does not use
// (lower voices for the "_lo" packages, higher ones for "_hi") goes through the whole engine at
// the package's rate; the bench prints, per voice and package, the overall formant scale of the
// output against the input (the long-term envelope estimator of tests/support/EnvelopeScale.h),
// the pitch ratio (SPTK's RAPT tracker, median over voiced frames), the level change and whether
// every sample was finite, and for the characters together how far apart they sound.
//
//   voice_bench [--packages DIR] [--package NAME]... [--validate]
//
// --validate checks the estimator instead: speech whose formants are scaled by known factors at
// the same pitch (espeak-ng voice variants with those factors, made by the generator's speech
// mode, and the voices resynthesised from their harmonics), and speech resynthesised with its
// pitch scaled by known ratios with the same formants, must measure as the formant factor and
// nothing else.
//
// Ends with one line per package (or per validation case group) for scripts:
//   summary package=kestrel_hi pitch_ratio=1.80 designed_scale=1.20 measured_scale=1.209 ...

#include "engine/Larynth.h"
#include "package/Pupack.h"
#include "package/Pupack_private.h"
#include "toolkit/Diagnostics.h"

#include "tests/support/EnvelopeScale.h"
#include "tests/support/HarmonicResynthesis.h"
#include "tests/support/MonoWav.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using testsupport::LongTermEnvelope;

namespace
{
constexpr int rate = 44100;
const char* sptkBin = "/usr/libexec/sptk/bin";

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

const InputVoice inputVoices[] = {
    { "en-us+m2", 42, false, englishText }, { "de+m5", 40, false, germanText },    { "fr+m8", 45, false, frenchText },
    { "es+m2", 38, false, spanishText },    { "en-us+f3", 64, true, englishText }, { "de+f5", 60, true, germanText },
    { "fr+f3", 62, true, frenchText },      { "es+f5", 66, true, spanishText },
};

fs::path executableFolder() { return fs::read_symlink ("/proc/self/exe").parent_path(); }

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "parlune-voice-bench-XXXXXX").string();
        if (mkdtemp (pattern.data()) != nullptr)
            path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (! path.empty())
            fs::remove_all (path, ignored);
    }
    fs::path path;
};

// Runs a program with an argument list (no shell), standard input and output from and to files
// when given; true when it exits with 0.
bool runProgram (std::vector<std::string> args, const fs::path& input = {}, const fs::path& output = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    if (! input.empty())
        posix_spawn_file_actions_addopen (&actions, 0, input.c_str(), O_RDONLY, 0);
    if (! output.empty())
        posix_spawn_file_actions_addopen (&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    int status = 0;
    return spawned == 0 && waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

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
    if (! runProgram (args))
    {
        std::fprintf (stderr, "voice_bench: cannot synthesise %s\n", v.voice);
        return {};
    }
    return testsupport::readMono16 (wav);
}

// Median F0 over the voiced frames (RAPT searching lowHz ... highHz), 0 when none.
double medianF0 (const std::vector<double>& x, double lowHz, double highHz, const fs::path& work,
                 const std::string& name)
{
    const fs::path in = work / (name + ".f0in"), out = work / (name + ".f0out");
    {
        std::vector<float> scaled (x.size());
        std::transform (x.begin(), x.end(), scaled.begin(), [] (double s) { return float (s * 32768.0); });
        std::ofstream file (in, std::ios::binary);
        file.write (reinterpret_cast<const char*> (scaled.data()), std::streamsize (scaled.size() * sizeof (float)));
    }
    const bool ran = runProgram ({ std::string (sptkBin) + "/pitch", "-a", "0", "-s", std::to_string (rate / 1000.0),
                                   "-p", std::to_string (rate / 200), "-o", "1", "-L", std::to_string (lowHz), "-H",
                                   std::to_string (highHz) },
                                 in, out);
    std::vector<double> voiced;
    std::ifstream file (out, std::ios::binary);
    for (float f; ran && file.read (reinterpret_cast<char*> (&f), sizeof f);)
        if (f > 0.0f)
            voiced.push_back (f);
    fs::remove (in);
    fs::remove (out);
    if (voiced.empty())
        return 0.0;
    std::nth_element (voiced.begin(), voiced.begin() + long (voiced.size() / 2), voiced.end());
    return voiced[voiced.size() / 2];
}

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Underrun lines of the engine's pitch shifter, counted while the bench runs one engine at a time.
std::atomic<long> underruns { 0 };
void countLines (orvik::diag::Stream, const char* text, void*)
{
    if (std::strcmp (text, "buffer underrun\n") == 0)
        ++underruns;
}

struct Measured
{
    LongTermEnvelope envelope;
    double f0 = 0.0;
};

Measured measure (const std::vector<double>& x, double f0Low, double f0High, const fs::path& work,
                  const std::string& name)
{
    return { testsupport::longTermEnvelope (x, rate), medianF0 (x, f0Low, f0High, work, name) };
}

struct PackageResult
{
    std::string name, narrator;
    bool higher = false;
    double pitch = 1.0, designed = 0.0, scale = 0.0, pitchMeasured = 0.0, levelDb = 0.0;
    bool finite = true;
    long underruns = 0;
    std::vector<LongTermEnvelope> outputs; // one per input voice of its group
};

int benchPackages (const fs::path& packageFolder, const std::vector<std::string>& only)
{
    TempFolder work;
    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator (packageFolder))
        if (entry.path().extension() == ".ppc"
            && (only.empty() || std::find (only.begin(), only.end(), entry.path().stem().string()) != only.end()))
            packages.push_back (entry.path());
    std::sort (packages.begin(), packages.end());
    if (packages.empty())
    {
        std::fprintf (stderr, "voice_bench: no packages in %s\n", packageFolder.c_str());
        return 1;
    }

    // The input voices, spoken and measured side by side.
    const size_t voiceCount = std::size (inputVoices);
    std::vector<std::vector<double>> inputs (voiceCount);
    std::vector<Measured> inputMeasures (voiceCount);
    {
        std::vector<std::future<void>> jobs;
        for (size_t v = 0; v < voiceCount; ++v)
            jobs.push_back (std::async (std::launch::async,
                                        [&, v]
                                        {
                                            inputs[v] = speak (inputVoices[v], work.path, "input" + std::to_string (v));
                                            inputMeasures[v] = measure (inputs[v], 50, 500, work.path,
                                                                        "input" + std::to_string (v));
                                        }));
        for (auto& j : jobs)
            j.get();
    }
    for (size_t v = 0; v < voiceCount; ++v)
    {
        if (inputs[v].empty() || inputMeasures[v].f0 <= 0.0)
            return 1;
        std::printf ("input %-10s %s F0 %.1f Hz, %d voiced frames\n", inputVoices[v].voice,
                     inputVoices[v].higher ? "higher" : "lower ", inputMeasures[v].f0,
                     inputMeasures[v].envelope.voicedFrames());
    }

    orvik::diag::setSink (&countLines, nullptr);
    std::vector<PackageResult> results;
    for (const auto& path : packages)
    {
        Pupack package (path.string());
        Pupack_private& p = *package.getPrivate();
        PackageResult r;
        r.name = path.stem().string();
        r.narrator = p.getNarratorIdentifier();
        r.higher = r.narrator == "high";
        r.pitch = p.getPitch();
        const auto& json = p.getModelJson();
        if (json.is<picojson::object>() && json.contains ("formantScale") && json.get ("formantScale").is<double>())
            r.designed = json.get ("formantScale").get<double>();

        // Each voice of the package's group through its own engine, one at a time.
        std::vector<size_t> group;
        std::vector<std::vector<double>> outputs;
        double inEnergy = 0.0, outEnergy = 0.0;
        for (size_t v = 0; v < voiceCount; ++v)
        {
            if (inputVoices[v].higher != r.higher)
                continue;
            Larynth engine;
            engine.setSampleRate (rate);
            engine.setModel (&p);
            if (engine.prepare() != 0)
            {
                std::fprintf (stderr, "voice_bench: the engine refuses %s\n", r.name.c_str());
                return 1;
            }
            const long before = underruns;
            std::vector<double> y = inputs[v];
            for (size_t start = 0; start < y.size(); start += 512)
            {
                engine.process (y.data() + start, int (std::min<size_t> (512, y.size() - start)));
                orvik::diag::drain();
            }
            r.underruns += underruns - before;
            // Level over the speech after the engine's start-up.
            for (size_t i = size_t (rate / 2); i < y.size(); ++i)
            {
                r.finite = r.finite && std::isfinite (y[i]);
                inEnergy += inputs[v][i] * inputs[v][i];
                outEnergy += std::isfinite (y[i]) ? y[i] * y[i] : 0.0;
            }
            group.push_back (v);
            outputs.push_back (std::move (y));
        }
        r.levelDb = 10.0 * std::log10 (outEnergy / inEnergy);

        std::vector<std::future<Measured>> jobs;
        for (size_t i = 0; i < outputs.size(); ++i)
            jobs.push_back (std::async (std::launch::async, measure, std::cref (outputs[i]), 50 * r.pitch,
                                        500 * r.pitch, work.path, r.name + std::to_string (i)));
        std::vector<double> scales, pitches;
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            const Measured m = jobs[i].get();
            const size_t v = group[i];
            const double scale = testsupport::envelopeScale (inputMeasures[v].envelope, m.envelope);
            const double pitchRatio = m.f0 / inputMeasures[v].f0;
            std::printf ("%-12s %-10s scale %.3f  pitch ratio %.3f\n", r.name.c_str(), inputVoices[v].voice, scale,
                         pitchRatio);
            scales.push_back (scale);
            pitches.push_back (pitchRatio);
            r.outputs.push_back (m.envelope);
        }
        r.scale = median (scales);
        r.pitchMeasured = median (pitches);
        results.push_back (std::move (r));
    }
    orvik::diag::setSink (nullptr, nullptr);

    // How far apart the characters sound on the same voice, against how far apart the voices are.
    std::vector<double> speakerDistances, characterDistances;
    for (size_t a = 0; a < voiceCount; ++a)
    {
        std::printf ("MCD %-12s", inputVoices[a].voice);
        for (size_t b = 0; b < voiceCount; ++b)
            std::printf (" %5.2f",
                         testsupport::melCepstralDistance (inputMeasures[a].envelope, inputMeasures[b].envelope));
        std::printf ("\n");
    }
    for (size_t a = 0; a < voiceCount; ++a)
        for (size_t b = a + 1; b < voiceCount; ++b)
            speakerDistances.push_back (
                testsupport::melCepstralDistance (inputMeasures[a].envelope, inputMeasures[b].envelope));
    for (const bool higher : { false, true })
    {
        std::vector<const PackageResult*> cast;
        for (const auto& r : results)
            if (r.higher == higher)
                cast.push_back (&r);
        const auto first = std::find_if (std::begin (inputVoices), std::end (inputVoices),
                                         [higher] (const InputVoice& v) { return v.higher == higher; });
        std::printf ("mel-cepstral distances (dB) between the characters on %s\n", first->voice);
        for (size_t a = 0; a < cast.size(); ++a)
        {
            std::printf ("%-12s", cast[a]->name.c_str());
            for (size_t b = 0; b < cast.size(); ++b)
                std::printf (" %5.2f", testsupport::melCepstralDistance (cast[a]->outputs[0], cast[b]->outputs[0]));
            std::printf ("\n");
        }
        for (size_t a = 0; a < cast.size(); ++a)
            for (size_t b = a + 1; b < cast.size(); ++b)
                for (size_t i = 0; i < cast[a]->outputs.size() && i < cast[b]->outputs.size(); ++i)
                    characterDistances.push_back (
                        testsupport::melCepstralDistance (cast[a]->outputs[i], cast[b]->outputs[i]));
    }

    std::printf ("\n%-12s %6s %9s %9s %7s %7s %6s %9s\n", "package", "pitch", "designed", "measured", "error", "pitch",
                 "level", "underruns");
    for (const auto& r : results)
        std::printf ("%-12s %6.2f %9.2f %9.3f %+7.3f %7.3f %+6.1f %9ld%s\n", r.name.c_str(), r.pitch, r.designed,
                     r.scale, r.scale - r.designed, r.pitchMeasured, r.levelDb, r.underruns,
                     r.finite ? "" : "  NOT FINITE");
    std::printf ("\nmedian mel-cepstral distance: between characters on the same voice %.2f dB (%zu pairs), "
                 "between input voices %.2f dB (%zu pairs)\n",
                 median (characterDistances), characterDistances.size(), median (speakerDistances),
                 speakerDistances.size());
    for (const auto& r : results)
        std::printf ("summary package=%s pitch_ratio=%.2f designed_scale=%.2f measured_scale=%.3f "
                     "measured_pitch_ratio=%.3f level_db=%.1f finite=%s\n",
                     r.name.c_str(), r.pitch, r.designed, r.scale, r.pitchMeasured, r.levelDb, r.finite ? "yes" : "no");
    std::printf ("summary distinctness character_mcd=%.2f speaker_mcd=%.2f\n", median (characterDistances),
                 median (speakerDistances));
    return 0;
}

int validate()
{
    TempFolder work;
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
    const size_t voiceCount = std::size (inputVoices), caseCount = std::size (cases);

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
                                        references[v] = measure (spoken[v], 50, 500, work.path, name);
                                        resynthesised[v] = measure (
                                            testsupport::resynthesise (spoken[v], rate, 1.0, 1.0), 50, 500, work.path,
                                            name + "r");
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
                    variants[v][c] = measure (x, 50 * k.pitch, 500 * k.pitch, work.path, name);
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
            const double scale = testsupport::envelopeScale (reference.envelope, variants[v][c].envelope);
            const double error = scale - cases[c].formant;
            std::printf ("%-10s %-12s %8.2f %8.2f %8.3f %8.3f %+8.3f\n", inputVoices[v].voice,
                         cases[c].espeak ? "espeak-ng" : "resynthesis", cases[c].formant, cases[c].pitch,
                         variants[v][c].f0 / reference.f0, scale, error);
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
    bool validation = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--packages" && i + 1 < argc)
            packages = argv[++i];
        else if (a == "--package" && i + 1 < argc)
            only.push_back (argv[++i]);
        else if (a == "--validate")
            validation = true;
        else
        {
            std::fprintf (stderr, "usage: voice_bench [--packages DIR] [--package NAME]... [--validate]\n");
            return 2;
        }
    }
    return validation ? validate() : benchPackages (packages, only);
}
