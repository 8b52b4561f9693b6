#pragma once
// The outside programs the voice measurements lean on, run without a shell through a private
// temporary folder: SPTK's pitch trackers (RAPT and SWIPE) and sox (rate conversion and its own
// pitch shift, the reference a package's shifter is held to). No test framework, so the
// benchmarks use it too.

#include "tests/support/FloatFiles.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport
{
inline const char* sptkFolder() { return "/usr/libexec/sptk/bin"; }

class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "parlune-tools-XXXXXX").string();
        if (mkdtemp (pattern.data()) != nullptr)
            path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (! path.empty())
            std::filesystem::remove_all (path, ignored);
    }
    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;
    std::filesystem::path path;
};

// Runs a program (found on PATH when the name has no slash) with an argument list, standard
// input and output from and to files when given, standard error discarded; true when it exits
// with 0.
inline bool runProgram (std::vector<std::string> args, const std::filesystem::path& input = {},
                        const std::filesystem::path& output = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    if (! input.empty())
        posix_spawn_file_actions_addopen (&actions, 0, input.c_str(), O_RDONLY, 0);
    if (! output.empty())
        posix_spawn_file_actions_addopen (&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    int status = 0;
    return spawned == 0 && waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

enum class PitchTracker
{
    rapt = 0,
    swipe = 1
};

// SPTK's pitch tracker on samples in [-1, 1] at the rate: F0 in Hz per 5 ms frame, 0 where the
// frame is unvoiced; empty when the tool fails.
inline std::vector<double> pitchTrack (const std::vector<double>& x, double rate, PitchTracker tracker, double lowHz,
                                       double highHz)
{
    TempFolder work;
    const auto in = work.path / "in.f", out = work.path / "out.f";
    std::vector<double> scaled (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        scaled[i] = x[i] * 32768.0;
    writeFloats (in, scaled);
    if (! runProgram ({ std::string (sptkFolder()) + "/pitch", "-a", std::to_string (int (tracker)), "-s",
                        std::to_string (rate / 1000.0), "-p", std::to_string (std::lround (rate * 0.005)), "-o", "1",
                        "-L", std::to_string (lowHz), "-H", std::to_string (highHz) },
                      in, out))
        return {};
    return readFloats (out);
}

// Runs sox on mono float samples at the rate with the given effect (for example { "rate", "16000" }
// or { "pitch", "-500" }); outRate is the rate the effect leaves. Empty when sox fails.
inline std::vector<double> soxEffect (const std::vector<double>& x, double rate, const std::vector<std::string>& effect)
{
    TempFolder work;
    const auto in = work.path / "in.f", out = work.path / "out.f";
    writeFloats (in, x);
    const std::vector<std::string> raw = { "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1" };
    std::vector<std::string> args = { "sox", "-D", "-V1" };
    args.insert (args.end(), raw.begin(), raw.end());
    args.insert (args.end(), { "-r", std::to_string (std::lround (rate)), in.string() });
    args.insert (args.end(), raw.begin(), raw.end());
    args.push_back (out.string());
    args.insert (args.end(), effect.begin(), effect.end());
    if (! runProgram (args))
        return {};
    return readFloats (out);
}

// sox's own pitch shift by a ratio, same duration.
inline std::vector<double> soxPitchShift (const std::vector<double>& x, double rate, double ratio)
{
    return soxEffect (x, rate, { "pitch", std::to_string (1200.0 * std::log2 (ratio)) });
}
} // namespace testsupport
