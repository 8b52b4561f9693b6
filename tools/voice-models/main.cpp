// parlune-voice-models: trains the built-in voice models from synthetic speech and writes one
// package folder per character and narrator (packed into ".ppc" files by ppc-tool).
//
//   parlune-voice-models packages --out DIR --work DIR [--expect NAME...]
//       all built-in packages at 44100 Hz; --expect checks the list of package names.
//   parlune-voice-models fixture --out DIR --work DIR [--rate R] [--mixtures M] [--warp A]
//       [--pitch P] [--volume V] [--gv G] [--narrator low|high] [--id NAME]
//       one small package folder for tests (16000 Hz and 4 mixtures by default); --warp is the
//       converter's own formant change as an all-pass constant, (1 + A) / (1 - A) times the
//       formants, 0 for a flat filter.
//   parlune-voice-models speech --out FILE.wav --work DIR [--rate R] [--narrator low|high]
//       [--voice V] [--voice-pitch N] [--speed N] [--text T] [--formant-scale K] [--pitch-scale P]
//       a few seconds of speech from a voice and text the models were not trained on (16-bit WAV):
//       the narrator's test voice, or the espeak-ng voice V; with a formant or pitch scale, through
//       a variant of the voice with those factors (the reference for them is scale 1).

#include "tools/voice-models/CharacterEnvelope.h"
#include "tools/voice-models/Characters.h"
#include "tools/voice-models/EngineInput.h"
#include "tools/voice-models/LevelCheck.h"
#include "tools/voice-models/MelAnalysis.h"
#include "tools/voice-models/Portrait.h"
#include "tools/voice-models/SpeechCorpus.h"
#include "tools/voice-models/VoiceModel.h"

#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace voicegen;

namespace
{
constexpr std::uint64_t clusterSeed = 0x5eed0f5a11e7ull;
// Frames quieter than this (speech is normalised to a peak of 0.5) are pauses.
constexpr double speechRms = 0.01;
// How much a frame of the other range counts against one of the narrator's own.
constexpr double otherRangeWeight = 0.5;

// Seconds of each voice's speech the level check converts.
constexpr double levelCheckSeconds = 2.0;

// Runs job (0 ... count - 1) on all cores; each job writes only its own results, so the outcome
// does not depend on the order they finish in.
void runJobs (size_t count, const std::function<void (size_t)>& job)
{
    std::atomic<size_t> next { 0 };
    std::exception_ptr failure;
    std::mutex failureLock;
    std::vector<std::thread> workers;
    const size_t threads = std::min<size_t> (count, std::max (1u, std::thread::hardware_concurrency()));
    for (size_t t = 0; t < threads; ++t)
        workers.emplace_back (
            [&]
            {
                for (size_t i; (i = next++) < count;)
                {
                    try
                    {
                        job (i);
                    }
                    catch (...)
                    {
                        std::lock_guard<std::mutex> lock (failureLock);
                        if (! failure)
                            failure = std::current_exception();
                    }
                }
            });
    for (auto& w : workers)
        w.join();
    if (failure)
        std::rethrow_exception (failure);
}

// One narrator's speech: each voice reads a window of the sentences, starting further along for
// each voice (more voices, not more words, make the models fit speakers they have not heard).
struct Recordings
{
    double typicalF0 = 100.0;
    double bandTopHz = 0.0; // where the synthesiser's band ends
    std::vector<std::vector<float>> voices;
    std::vector<float> levelSpeech; // the start of every voice, for the level check
};

Recordings recordNarrator (const Narrator& narrator, const std::vector<std::string>& sentences, int rate,
                           size_t voiceCount, const fs::path& workDir)
{
    Recordings r;
    r.typicalF0 = narrator.typicalF0;
    r.voices.resize (std::min (voiceCount, narrator.voices.size()));
    std::vector<int> synthesisRates (r.voices.size());
    fs::create_directories (workDir);
    runJobs (r.voices.size(),
             [&] (size_t v)
             {
                 std::vector<std::string> part;
                 const size_t count = std::min (sentences.size(), std::max<size_t> (3, sentences.size() * 3 / 5));
                 for (size_t i = 0; i < count; ++i)
                     part.push_back (sentences[(v * 2 + i) % sentences.size()]);
                 std::string error;
                 if (! recordVoice (narrator.voices[v], part, rate, workDir.string(), std::uint32_t (v + 1),
                                    r.voices[v], error, &synthesisRates[v]))
                     throw std::runtime_error (error);
             });
    r.bandTopHz = 0.5 * *std::min_element (synthesisRates.begin(), synthesisRates.end());
    for (const auto& samples : r.voices)
        r.levelSpeech.insert (r.levelSpeech.end(), samples.begin(),
                              samples.begin()
                                  + std::ptrdiff_t (std::min (samples.size(), size_t (levelCheckSeconds * rate))));
    return r;
}

struct TrainedModel
{
    ModelFiles files;
    double levelGain = 1.0;
};

// What the converter sees of every narrator's speech for one character: each voice after the
// engine's pitch shifter at the character's ratio, analysed as the engine analyses, with the
// character's envelope for every frame (the converter only has to carry the shifted formants on
// to the character's own scale). The character's models for the different narrators learn from
// the same frames, weighted for each, so the speech is shifted and analysed once.
TrainingFrames characterFrames (const std::vector<const Recordings*>& speech, const Character& c, int rate)
{
    MelAnalysis analysis (AnalysisSetup::forRate (rate));
    TrainingFrames frames;
    frames.order = analysis.order();
    frames.alpha = analysis.alpha();
    frames.sampleRate = rate;
    // The envelope is smoothed for the highest pitch among the voices, so that no voice's
    // harmonics show through it; the band is the one every voice fills, moved by the shifter.
    frames.typicalF0 = 0.0;
    frames.bandTopHz = speech.front()->bandTopHz;
    for (const auto* r : speech)
    {
        frames.typicalF0 = std::max (frames.typicalF0, r->typicalF0 * c.pitch);
        frames.bandTopHz = std::min (frames.bandTopHz, r->bandTopHz);
    }
    frames.bandTopHz *= c.pitch;
    const CharacterEnvelope character (frames, { c.formantScale / c.pitch, c.tilt, c.pitch });
    frames.tiltChange = character.tiltChange();
    for (const auto* r : speech)
        for (const auto& voice : r->voices)
        {
            std::vector<double> rms;
            const auto mcep = analysis.analyse (throughPitchShifter (voice, rate, c.pitch), rms);
            frames.append (mcep, rms, speechRms, character);
        }
    return frames;
}

// One character's model for one narrator. frames holds every narrator's recordings in the order
// of speech; the narrator's own count fully, the others' at otherRangeWeight.
TrainedModel trainModel (TrainingFrames& frames, const std::vector<const Recordings*>& speech, size_t narrator,
                         const Character& c, int rate)
{
    size_t recording = 0;
    for (size_t n = 0; n < speech.size(); ++n)
        for (size_t v = 0; v < speech[n]->voices.size(); ++v)
            frames.recordingWeight[recording++] = n == narrator ? 1.0 : otherRangeWeight;
    const Clustering clusters = clusterSource (frames, c.mixtures, clusterSeed + std::uint64_t (c.mixtures));
    TrainedModel trained;
    trained.files = buildModel (frames, clusters, c.gvBoost);
    const auto& own = *speech[narrator];
    trained.levelGain = measureLevelGain (trained.files, AnalysisSetup::forRate (rate),
                                          throughPitchShifter (own.levelSpeech, rate, c.pitch), own.levelSpeech);
    return trained;
}

void writeFile (const fs::path& path, const std::string& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), std::streamsize (bytes.size()));
    if (! out)
        throw std::runtime_error ("cannot write " + path.string());
}

void writePackageFolder (const fs::path& folder, Character character, const Narrator& narrator, bool higherNarrator,
                         int rate, const ModelFiles& model, double levelGain)
{
    // Four decimals keep the description short and the value stable.
    character.volume = std::round (character.volume / levelGain * 1e4) / 1e4;
    fs::create_directories (folder);
    for (const auto& entry : fs::directory_iterator (folder))
        fs::remove_all (entry.path());

    const std::string r = std::to_string (rate);
    writeFile (folder / "model.json", modelJson (character, narrator));
    writeFile (folder / "dyn.win", toBytes (deltaWindow()));
    writeFile (folder / (r + ".gmm"), toBytes (model.gmm));
    writeFile (folder / (r + ".intragmm"), toBytes (model.intraGmm));
    writeFile (folder / (r + ".diffgmm"), toBytes (model.diffGmm));
    writeFile (folder / (r + ".gvpf"), toBytes (model.gvpf));
    for (int size : { 256, 512 })
    {
        const std::string png = drawPortrait (character, higherNarrator, size);
        if (png.empty())
            throw std::runtime_error ("cannot draw the portrait of " + character.identifier);
        writeFile (folder / ("img" + std::to_string (size) + ".png"), png);
    }
}

struct Options
{
    std::string mode, out, work;
    std::vector<std::string> expect;
    std::map<std::string, std::string> values;
};

Options parse (int argc, char** argv)
{
    Options o;
    if (argc < 2)
        throw std::invalid_argument ("missing mode");
    o.mode = argv[1];
    for (int i = 2; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--expect")
        {
            while (i + 1 < argc && std::strncmp (argv[i + 1], "--", 2) != 0)
                o.expect.push_back (argv[++i]);
        }
        else if (a.rfind ("--", 0) == 0 && i + 1 < argc)
        {
            o.values[a.substr (2)] = argv[++i];
        }
        else
        {
            throw std::invalid_argument ("unexpected argument " + a);
        }
    }
    o.out = o.values["out"];
    o.work = o.values["work"];
    if (o.out.empty() || o.work.empty())
        throw std::invalid_argument ("--out and --work are required");
    return o;
}

double numberOption (const Options& o, const char* name, double fallback)
{
    const auto it = o.values.find (name);
    if (it == o.values.end())
        return fallback;
    size_t used = 0;
    const double v = std::stod (it->second, &used);
    if (used != it->second.size() || ! std::isfinite (v))
        throw std::invalid_argument (std::string ("bad value for --") + name);
    return v;
}

int buildPackages (const Options& o)
{
    const auto& cast = builtInCharacters();
    const auto& narrators = builtInNarrators();

    if (! o.expect.empty())
    {
        std::vector<std::string> names;
        for (const auto& c : cast)
            for (const auto& n : narrators)
                names.push_back (packageName (c, n));
        if (names != o.expect)
            throw std::runtime_error ("the package list in CMake differs from the generator's cast");
    }

    std::vector<Recordings> speech;
    for (const auto& n : narrators)
        speech.push_back (
            recordNarrator (n, corpusSentences(), 44100, n.voices.size(), fs::path (o.work) / n.identifier));

    // Every character on its own core (its models for both narrators share the analysis), the
    // characters with more mixtures first, so the last ones to finish are short.
    std::vector<const Recordings*> everyone;
    for (const auto& r : speech)
        everyone.push_back (&r);
    std::vector<TrainedModel> models (narrators.size() * cast.size());
    std::vector<size_t> order (cast.size());
    std::iota (order.begin(), order.end(), size_t (0));
    std::stable_sort (order.begin(), order.end(),
                      [&] (size_t a, size_t b) { return cast[a].mixtures > cast[b].mixtures; });
    runJobs (order.size(),
             [&] (size_t j)
             {
                 const Character& c = cast[order[j]];
                 TrainingFrames frames = characterFrames (everyone, c, 44100);
                 for (size_t n = 0; n < narrators.size(); ++n)
                     models[n * cast.size() + order[j]] = trainModel (frames, everyone, n, c, 44100);
             });
    for (size_t i = 0; i < models.size(); ++i)
    {
        const size_t n = i / cast.size();
        const Character& c = cast[i % cast.size()];
        writePackageFolder (fs::path (o.out) / packageName (c, narrators[n]), c, narrators[n], n == 1, 44100,
                            models[i].files, models[i].levelGain);
    }
    return 0;
}

int buildFixture (const Options& o)
{
    const int rate = int (numberOption (o, "rate", 16000));
    const int mixtures = int (numberOption (o, "mixtures", 4));
    const std::string narratorId = o.values.count ("narrator") ? o.values.at ("narrator") : "low";
    const Narrator* narrator = nullptr;
    for (const auto& n : builtInNarrators())
        if (n.identifier == narratorId)
            narrator = &n;
    if (narrator == nullptr)
        throw std::invalid_argument ("unknown narrator " + narratorId);

    Character c = builtInCharacters().front();
    c.identifier = o.values.count ("id") ? o.values.at ("id") : "fixture";
    c.name = { c.identifier, c.identifier, c.identifier };
    c.description = { "Test model.", "Test model.", "Test model." };
    c.pitch = numberOption (o, "pitch", 1.0);
    // The converter's own formant change, as an all-pass constant: (1 + warp) / (1 - warp) is
    // the frequency scale it gives low frequencies; 0 leaves the converter's filter flat.
    const double warp = numberOption (o, "warp", 0.1);
    if (! (std::abs (warp) < 0.5))
        throw std::invalid_argument ("--warp takes -0.5 to 0.5");
    c.formantScale = c.pitch * (1.0 + warp) / (1.0 - warp);
    c.tilt = 0.0;
    c.volume = numberOption (o, "volume", 1.0);
    c.gvBoost = numberOption (o, "gv", 1.0);
    c.mixtures = mixtures;

    // A few sentences from one voice keep the fixture quick to make.
    const std::vector<std::string> sentences (corpusSentences().begin(), corpusSentences().begin() + 3);
    const Recordings speech = recordNarrator (*narrator, sentences, rate, 1, o.work);
    // The fixture keeps the volume it was asked for.
    const std::vector<const Recordings*> only { &speech };
    TrainingFrames frames = characterFrames (only, c, rate);
    writePackageFolder (o.out, c, *narrator, narrator->identifier == "high", rate,
                        trainModel (frames, only, 0, c, rate).files, 1.0);
    return 0;
}
int writeSpeech (const Options& o)
{
    const int rate = int (numberOption (o, "rate", 44100));
    AnalysisSetup::forRate (rate); // refuses rates the engine does not run at
    const bool higher = o.values.count ("narrator") && o.values.at ("narrator") == "high";
    if (o.values.count ("narrator") && ! higher && o.values.at ("narrator") != "low")
        throw std::invalid_argument ("unknown narrator " + o.values.at ("narrator"));
    SpeakerVoice voice = higher ? SpeakerVoice { "en-us+f3", 64, 160 } : SpeakerVoice { "en-us+m2", 42, 165 };
    if (o.values.count ("voice"))
        voice = { o.values.at ("voice"), 50, 160 };
    voice.pitch = int (numberOption (o, "voice-pitch", voice.pitch));
    voice.speed = int (numberOption (o, "speed", voice.speed));
    if (o.values.count ("formant-scale") || o.values.count ("pitch-scale"))
    {
        voice.scaled = true;
        voice.formantScale = numberOption (o, "formant-scale", 1.0);
        voice.pitchScale = numberOption (o, "pitch-scale", 1.0);
        if (! (voice.formantScale >= 0.5 && voice.formantScale <= 2.0 && voice.pitchScale >= 0.5
               && voice.pitchScale <= 2.0))
            throw std::invalid_argument ("--formant-scale and --pitch-scale take 0.5 to 2");
    }
    std::vector<std::string> text = {
        "Every evening the lighthouse keeper counts the ships that pass his rocky island.",
        "Then he writes their names in a heavy book and puts the kettle on.",
    };
    if (o.values.count ("text"))
        text = { o.values.at ("text") };
    fs::create_directories (o.work);
    std::vector<float> samples;
    std::string error;
    if (! recordVoice (voice, text, rate, o.work, 99, samples, error) || ! writeSoundFile (o.out, samples, rate, error))
        throw std::runtime_error (error);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // The engine's set-up lines would only clutter the build log.
    orvik::diag::setSink ([] (orvik::diag::Stream, const char*, void*) {}, nullptr);
    try
    {
        const Options o = parse (argc, argv);
        if (o.mode == "packages")
            return buildPackages (o);
        if (o.mode == "fixture")
            return buildFixture (o);
        if (o.mode == "speech")
            return writeSpeech (o);
        throw std::invalid_argument ("unknown mode " + o.mode);
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "parlune-voice-models: %s\n", e.what());
        std::fprintf (stderr,
                      "usage: parlune-voice-models packages --out DIR --work DIR [--expect NAME...]\n"
                      "       parlune-voice-models fixture --out DIR --work DIR [--rate R] [--mixtures M]\n"
                      "           [--warp A] [--pitch P] [--volume V] [--gv G] [--narrator low|high] [--id NAME]\n"
                      "       parlune-voice-models speech --out FILE.wav --work DIR [--rate R] [--narrator low|high]\n"
                      "           [--voice V] [--voice-pitch N] [--speed N] [--text T] [--formant-scale K]\n"
                      "           [--pitch-scale P]\n");
        return 1;
    }
}
