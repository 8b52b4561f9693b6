// parlune-voice-models: trains the built-in voice models from synthetic speech and writes one
// package folder per character and narrator (packed into ".ppc" files by ppc-tool).
//
//   parlune-voice-models packages --out DIR --work DIR [--expect NAME...]
//       all built-in packages at 44100 Hz; --expect checks the list of package names.
//   parlune-voice-models fixture --out DIR --work DIR [--rate R] [--mixtures M] [--warp A]
//       [--pitch P] [--volume V] [--gv G] [--narrator low|high] [--id NAME]
//       one small package folder for tests (16000 Hz and 4 mixtures by default).
//   parlune-voice-models speech --out FILE.wav --work DIR [--rate R] [--narrator low|high]
//       [--voice V] [--voice-pitch N] [--speed N] [--text T] [--formant-scale K] [--pitch-scale P]
//       a few seconds of speech from a voice and text the models were not trained on (16-bit WAV):
//       the narrator's test voice, or the espeak-ng voice V; with a formant or pitch scale, through
//       a variant of the voice with those factors (the reference for them is scale 1).

#include "tools/voice-models/Characters.h"
#include "tools/voice-models/LevelCheck.h"
#include "tools/voice-models/MelAnalysis.h"
#include "tools/voice-models/Portrait.h"
#include "tools/voice-models/SpeechCorpus.h"
#include "tools/voice-models/VoiceModel.h"

#include "toolkit/Diagnostics.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace voicegen;

namespace
{
constexpr std::uint64_t clusterSeed = 0x5eed0f5a11e7ull;
// Frames quieter than this (speech is normalised to a peak of 0.5) are pauses.
constexpr double speechRms = 0.01;

// Seconds of each voice's speech the level check converts.
constexpr double levelCheckSeconds = 2.0;

SourceFrames analyseNarrator (const Narrator& narrator, const std::vector<std::string>& sentences, int rate,
                              size_t voiceCount, const std::string& workDir, std::vector<float>& levelSpeech)
{
    MelAnalysis analysis (AnalysisSetup::forRate (rate));
    SourceFrames frames;
    frames.order = analysis.order();
    std::uint32_t noiseSeed = 1;
    const size_t voices = std::min (voiceCount, narrator.voices.size());
    for (size_t v = 0; v < voices; ++v)
    {
        // Voice v reads a window of the sentences, starting further along for each voice.
        std::vector<std::string> part;
        const size_t count = std::min (sentences.size(), std::max<size_t> (3, sentences.size() * 3 / 5));
        for (size_t i = 0; i < count; ++i)
            part.push_back (sentences[(v * 2 + i) % sentences.size()]);

        std::vector<float> samples;
        std::string error;
        if (! recordVoice (narrator.voices[v], part, rate, workDir, noiseSeed++, samples, error))
            throw std::runtime_error (error);

        std::vector<double> rms;
        const auto mcep = analysis.analyse (samples, rms);
        levelSpeech.insert (levelSpeech.end(), samples.begin(),
                            samples.begin()
                                + std::ptrdiff_t (std::min (samples.size(), size_t (levelCheckSeconds * rate))));
        frames.append (mcep, rms, speechRms);
    }
    return frames;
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

    fs::create_directories (o.work);
    std::set<int> mixtureCounts;
    for (const auto& c : cast)
        mixtureCounts.insert (c.mixtures);

    // Narrators are independent: analyse and cluster them side by side.
    struct Trained
    {
        SourceFrames frames;
        std::vector<float> levelSpeech;
        std::map<int, Clustering> clusters;
    };
    std::vector<std::future<Trained>> jobs;
    for (size_t n = 0; n < narrators.size(); ++n)
    {
        const fs::path work = fs::path (o.work) / narrators[n].identifier;
        fs::create_directories (work);
        jobs.push_back (
            std::async (std::launch::async,
                        [&, n, work]
                        {
                            Trained t;
                            // Each voice reads part of the text: more voices, not more words, make the models
                            // fit speakers they have not heard.
                            t.frames = analyseNarrator (narrators[n], corpusSentences(), 44100,
                                                        narrators[n].voices.size(), work.string(), t.levelSpeech);
                            for (int m : mixtureCounts)
                                t.clusters[m] = clusterSource (t.frames, m, clusterSeed + std::uint64_t (m));
                            return t;
                        }));
    }
    std::vector<Trained> trained;
    for (auto& j : jobs)
        trained.push_back (j.get());

    // Each narrator's models, with the level check, side by side as well.
    const AnalysisSetup setup = AnalysisSetup::forRate (44100);
    std::vector<std::future<std::vector<std::pair<ModelFiles, double>>>> modelJobs;
    for (size_t n = 0; n < narrators.size(); ++n)
        modelJobs.push_back (
            std::async (std::launch::async,
                        [&, n]
                        {
                            std::vector<std::pair<ModelFiles, double>> models;
                            for (const auto& c : cast)
                            {
                                ModelFiles model = buildModel (trained[n].frames, trained[n].clusters.at (c.mixtures),
                                                               { c.warp, c.gvBoost });
                                const double gain = measureLevelGain (model, setup, trained[n].levelSpeech);
                                models.emplace_back (std::move (model), gain);
                            }
                            return models;
                        }));
    for (size_t n = 0; n < narrators.size(); ++n)
    {
        const auto models = modelJobs[n].get();
        for (size_t i = 0; i < cast.size(); ++i)
            writePackageFolder (fs::path (o.out) / packageName (cast[i], narrators[n]), cast[i], narrators[n], n == 1,
                                44100, models[i].first, models[i].second);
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
    c.warp = numberOption (o, "warp", 0.1);
    c.pitch = numberOption (o, "pitch", 1.0);
    c.volume = numberOption (o, "volume", 1.0);
    c.gvBoost = numberOption (o, "gv", 1.0);
    c.mixtures = mixtures;

    fs::create_directories (o.work);
    // A few sentences from one voice keep the fixture quick to make.
    const std::vector<std::string> sentences (corpusSentences().begin(), corpusSentences().begin() + 3);
    std::vector<float> levelSpeech;
    const SourceFrames frames = analyseNarrator (*narrator, sentences, rate, 1, o.work, levelSpeech);
    const Clustering clusters = clusterSource (frames, mixtures, clusterSeed + std::uint64_t (mixtures));
    // The fixture keeps the volume it was asked for.
    writePackageFolder (o.out, c, *narrator, narrator->identifier == "high", rate,
                        buildModel (frames, clusters, { c.warp, c.gvBoost }), 1.0);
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
