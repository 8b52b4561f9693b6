/*
 * Produces the synthetic training speech. corpusSentences gives the fixed text, and synthesise
 * spawns espeak-ng to write it into a WAV file, through a scaled voice variant when asked.
 * recordVoice reads that file back as mono, resamples it to the requested rate, normalises its
 * peak and adds a seeded noise floor. readSoundFile and writeSoundFile wrap libsndfile, and
 * resample wraps libsamplerate. The scaled voice's data folder is removed on every return path of
 * synthesise, while the WAV file is deleted only once it has been read back.
 */
#include "tools/voice-models/SpeechCorpus.h"

#include "tools/voice-models/EspeakVariant.h"

#include <samplerate.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

// The process environment, copied into espeak-ng's environment so that only XDG_RUNTIME_DIR
// changes.
extern char** environ;

namespace voicegen
{
const std::vector<std::string>& corpusSentences()
{
    // Built once, on the first call, and returned by reference, so every caller shares the same
    // list.
    static const std::vector<std::string> sentences = {
        "A pale boat drifted past the harbour while seven gulls argued over a crust of bread.",
        "Judge the weight of each jar before you measure the thick blue syrup.",
        "Why would anyone whisper through the hollow fence at midnight?",
        "The vivid zebra quietly chewed fresh clover beneath the oak.",
        "Bring the rough map, three lanterns and a warm woollen shawl.",
        "Our youngest cousin hums a cheerful tune while she fixes the old bicycle.",
        "Thunder rolled over the mountains, and the shepherd gathered every lamb.",
        "Please hand me that shiny copper kettle on the upper shelf.",
        "Few voices echo as loudly as a choir inside a stone chapel.",
        "Ocean waves crashed against the pier, soaking the fishermen's boots.",
    };
    return sentences;
}

bool readSoundFile (const std::string& path, std::vector<float>& samples, int& sampleRate, std::string& error)
{
    SF_INFO info {};
    SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        error = "cannot read " + path + ": " + sf_strerror (nullptr);
        return false;
    }
    // One buffer of frames times channels; libsndfile returns the channels interleaved frame by
    // frame.
    std::vector<float> interleaved (size_t (info.frames) * size_t (std::max (1, info.channels)));
    const sf_count_t got = sf_readf_float (file, interleaved.data(), info.frames);
    sf_close (file);
    // Sized by the frames actually read, which can be fewer than the header's count.
    samples.assign (size_t (got), 0.0f);
    for (sf_count_t i = 0; i < got; ++i)
    {
        double sum = 0.0;
        for (int c = 0; c < info.channels; ++c)
            sum += interleaved[size_t (i) * size_t (info.channels) + size_t (c)];
        // Mono is the plain mean of the channels: a stereo frame of 0.2 and 0.6 gives 0.4.
        samples[size_t (i)] = float (sum / info.channels);
    }
    sampleRate = info.samplerate;
    return true;
}

bool writeSoundFile (const std::string& path, const std::vector<float>& samples, int sampleRate, std::string& error)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open (path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        error = "cannot write " + path + ": " + sf_strerror (nullptr);
        return false;
    }
    const sf_count_t written = sf_writef_float (file, samples.data(), sf_count_t (samples.size()));
    sf_close (file);
    if (written != sf_count_t (samples.size()))
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::vector<float> resample (const std::vector<float>& in, int fromRate, int toRate)
{
    if (fromRate == toRate || in.empty())
        return in;
    const double ratio = double (toRate) / fromRate;
    // Room for the expected output plus 16 frames of slack. For example, 1000 samples going from
    // 22050 to 16000 Hz give ceil(725.6) + 16 = 742.
    std::vector<float> out (size_t (std::ceil (double (in.size()) * ratio)) + 16);
    SRC_DATA data {};
    data.data_in = in.data();
    data.input_frames = long (in.size());
    data.data_out = out.data();
    data.output_frames = long (out.size());
    data.src_ratio = ratio;
    if (src_simple (&data, SRC_SINC_MEDIUM_QUALITY, 1) != 0)
        return {};
    // Trimmed to the frames the converter actually produced.
    out.resize (size_t (data.output_frames_gen));
    return out;
}

bool synthesise (const SpeakerVoice& voice, const std::string& text, const std::string& wavPath, std::string& error)
{
    const std::string pitch = std::to_string (voice.pitch);
    const std::string speed = std::to_string (voice.speed);
    // Handed straight to posix_spawnp, so the text never passes through a shell.
    std::vector<std::string> args = { "espeak-ng", "-v", voice.voice, "-p", pitch, "-s", speed, "-w", wavPath };
    ScaledVoice scaled;
    if (voice.scaled)
    {
        const std::string folder = std::filesystem::path (wavPath).parent_path().string();
        scaled = prepareScaledVoice (voice.voice, voice.formantScale, voice.pitchScale, folder.empty() ? "." : folder,
                                     error);
        // An empty data path from prepareScaledVoice counts as failure.
        if (scaled.dataPath.empty())
            return false;
        // Index 2 is the voice name that follows "-v".
        args[2] = scaled.voice;
        args.push_back ("--path=" + scaled.dataPath);
    }
    // "--" ends the options, so a text that begins with '-' is still spoken.
    args.push_back ("--");
    args.push_back (text);
    // Scope guard that deletes the scaled voice's data folder on every later return, successful or
    // not. When the voice is not scaled the path is empty and nothing is removed.
    struct RemoveFolder
    {
        std::string path;
        ~RemoveFolder()
        {
            std::error_code ignored;
            if (! path.empty())
                std::filesystem::remove_all (path, ignored);
        }
    } removeFolder { scaled.dataPath };
    // These pointers point into the strings of args, so args must stay alive until the spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    // espeak-ng's sound library makes itself a runtime folder with a random name when the session
    // has none, which draws from the same random numbers as a voice variant's breath noise: the
    // first run on a fresh machine would then speak differently. A runtime folder of our own
    // keeps every run alike.
    const auto workFolder = std::filesystem::path (wavPath).parent_path();
    const auto runtime = (workFolder.empty() ? std::filesystem::path (".") : workFolder) / "runtime";
    std::error_code ignored;
    std::filesystem::create_directories (runtime, ignored);
    // Owner-only access, as a runtime folder is expected to have.
    std::filesystem::permissions (runtime, std::filesystem::perms::owner_all, ignored);
    std::vector<std::string> environment { "XDG_RUNTIME_DIR=" + std::filesystem::absolute (runtime, ignored).string() };
    // Any inherited XDG_RUNTIME_DIR is dropped, so the child sees only the one set above.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string (*entry).rfind ("XDG_RUNTIME_DIR=", 0) != 0)
            environment.emplace_back (*entry);
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    pid_t pid = 0;
    if (posix_spawnp (&pid, "espeak-ng", nullptr, nullptr, argv.data(), envp.data()) != 0)
    {
        error = "cannot start espeak-ng";
        return false;
    }
    int status = 0;
    // Success requires a normal exit with status 0; a signal or a nonzero exit is a failure.
    if (waitpid (pid, &status, 0) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
    {
        error = "espeak-ng failed for voice " + voice.voice;
        return false;
    }
    return true;
}

namespace
{
// Small portable generator, so the noise floor is the same on every machine.
struct NoiseSource
{
    std::uint64_t state;
    // Xorshift needs a nonzero state; the +1 keeps seed 0 from giving a state of zero.
    explicit NoiseSource (std::uint64_t seed)
        : state (seed * 0x9e3779b97f4a7c15ull + 1)
    {
    }
    double uniform()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        // The top 53 bits of the scrambled state, times 2^-53, give a value in [0, 1).
        return double ((state * 0x2545f4914f6cdd1dull) >> 11) * (1.0 / 9007199254740992.0);
    }
    double gaussian()
    {
        // Box–Muller transform; the 1e-12 keeps the logarithm's argument above zero.
        const double u1 = uniform() + 1e-12, u2 = uniform();
        return std::sqrt (-2.0 * std::log (u1)) * std::cos (2.0 * M_PI * u2);
    }
};
} // namespace

bool recordVoice (const SpeakerVoice& voice, const std::vector<std::string>& sentences, int sampleRate,
                  const std::string& workDir, std::uint32_t noiseSeed, std::vector<float>& out, std::string& error,
                  int* synthesisRate)
{
    std::string text;
    for (auto& s : sentences)
        text += s + " ";

    // The file name comes from voice, pitch and speed, with '+' replaced. For example, "en-us+m3"
    // at pitch 50 and speed 160 gives en-us_m3_50_160.wav.
    std::string safeName = voice.voice + "_" + std::to_string (voice.pitch) + "_" + std::to_string (voice.speed);
    std::replace (safeName.begin(), safeName.end(), '+', '_');
    const std::string wavPath = workDir + "/" + safeName + ".wav";
    if (! synthesise (voice, text, wavPath, error))
        return false;

    std::vector<float> raw;
    int rate = 0;
    if (! readSoundFile (wavPath, raw, rate, error))
        return false;
    std::remove (wavPath.c_str());
    if (raw.empty())
    {
        error = "espeak-ng produced no audio for voice " + voice.voice;
        return false;
    }

    // This is the rate espeak-ng wrote, before resampling.
    if (synthesisRate != nullptr)
        *synthesisRate = rate;
    out = resample (raw, rate, sampleRate);
    float peak = 0.0f;
    for (float v : out)
        peak = std::max (peak, std::fabs (v));
    // Scales the peak to 0.5, so a peak of 0.25 gets a gain of 2. Silence keeps a gain of 1, which
    // avoids dividing by zero.
    const float gain = peak > 0.0f ? 0.5f / peak : 1.0f;
    NoiseSource noise (noiseSeed);
    // About -60 dBFS: the floor of a microphone, which also fills the band above
    // the synthesiser's own Nyquist limit.
    for (float& v : out)
        v = v * gain + float (1e-3 * noise.gaussian());
    return true;
}
} // namespace voicegen
