/*
 * Builds espeak-ng voices whose formants and pitch are scaled by known factors.
 * installedDataFolder asks the espeak-ng program where its data are. scaledVariantText rewrites a
 * variant's formant, pitch and tone lines. prepareScaledVoice reads the voice's base variant from
 * the installed data, then builds a private data tree: symbolic links to the installed entries
 * plus the rewritten variant. It answers the folder and the voice name. Each call gets its own
 * folder, named by process id and a call counter, and the caller removes it.
 */
#include "tools/voice-models/EspeakVariant.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// Passed to posix_spawnp so espeak-ng runs with this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace voicegen
{
namespace
{
// espeak-ng's own values where a variant says nothing.
constexpr int formantCount = 9;
constexpr int defaultPitchBase = 80, defaultPitchTop = 118;
// espeak-ng reads "pitch a b" as a base of (a - 9) and a range of (b - a).
constexpr int pitchOffset = 9;
// Its spectral shaping when a variant has no "tone" line: pairs of frequency and level.
constexpr const char* defaultTone = "tone 600 170 1200 135 2000 110";

// Splits on whitespace, so a blank line gives no words.
std::vector<std::string> words (const std::string& line)
{
    std::istringstream in (line);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back (w);
    return out;
}

// std::lround rounds halves away from zero, so 117.5 is written as "118".
std::string integer (double v) { return std::to_string (std::lround (v)); }

// The installed data folder, as espeak-ng itself reports it.
std::string installedDataFolder (std::string& error)
{
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
    {
        error = "cannot start espeak-ng";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // In the child, standard output goes to the pipe's write end and the read end is closed.
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose (&actions, pipeEnds[0]);
    std::string program = "espeak-ng", option = "--version";
    char* argv[] = { program.data(), option.data(), nullptr };
    pid_t pid = 0;
    const int spawned = posix_spawnp (&pid, "espeak-ng", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    // The parent closes its own write end before reading; otherwise read would never see end of
    // file.
    close (pipeEnds[1]);
    std::string text;
    std::array<char, 256> buffer;
    for (ssize_t got; spawned == 0 && (got = read (pipeEnds[0], buffer.data(), buffer.size())) > 0;)
        text.append (buffer.data(), size_t (got));
    close (pipeEnds[0]);
    int status = 0;
    // A failed spawn, a failed wait or a non-zero exit all give the same error, and any text read
    // is discarded.
    if (spawned != 0 || waitpid (pid, &status, 0) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
    {
        error = "cannot start espeak-ng";
        return {};
    }
    const std::string marker = "Data at: ";
    const size_t at = text.find (marker);
    if (at == std::string::npos)
    {
        error = "espeak-ng does not say where its data are";
        return {};
    }
    std::string folder = text.substr (at + marker.size());
    // Keeps only the text after the marker up to the end of its line.
    folder = folder.substr (0, folder.find_first_of ("\r\n"));
    return folder;
}
} // namespace

std::string scaledVariantText (const std::string& baseVariant, double formantScale, double pitchScale)
{
    struct Formant
    {
        double frequency = 100, height = 100, width = 100, offset = 0;
    };
    std::array<Formant, formantCount> formants;
    double pitchBase = defaultPitchBase, pitchTop = defaultPitchTop;
    std::string kept, tone = defaultTone;

    std::istringstream in (baseVariant);
    for (std::string line; std::getline (in, line);)
    {
        // Anything after "//" is dropped before the line is split.
        const std::string code = line.substr (0, line.find ("//"));
        const auto w = words (code);
        // The base's name line is dropped because the output writes its own "name scaled".
        if (w.empty() || w[0] == "name")
            continue;
        if (w[0] == "formant" && w.size() >= 5)
        {
            // std::stoi throws on a non-numeric index; indexes outside 0 to 8 are ignored.
            const int n = std::stoi (w[1]);
            if (n >= 0 && n < formantCount)
                formants[size_t (n)] = { std::stod (w[2]), std::stod (w[3]), std::stod (w[4]),
                                         w.size() >= 6 ? std::stod (w[5]) : 0.0 };
        }
        else if (w[0] == "pitch" && w.size() >= 3)
        {
            pitchBase = std::stod (w[1]);
            pitchTop = std::stod (w[2]);
        }
        else if (w[0] == "tone")
        {
            // The whole tone line, without its comment, is kept and rescaled at the end; a later
            // tone line replaces an earlier one.
            tone = code;
        }
        else if (w[0] != "language")
        {
            // Any other line is kept verbatim, comment included. Language lines are dropped
            // because the output starts with its own.
            kept += line + "\n";
        }
    }

    std::string out = "language variant\nname scaled\n" + kept;
    // Both base (a − 9) and range (b − a) are multiplied by p. With the defaults 80 and 118 and p
    // = 2, the base is 9 + 71 × 2 = 151 and the top is 151 + 38 × 2 = 227, written "pitch 151
    // 227".
    const double base = pitchOffset + (pitchBase - pitchOffset) * pitchScale;
    out += "pitch " + integer (base) + " " + integer (base + (pitchTop - pitchBase) * pitchScale) + "\n";
    for (int n = 0; n < formantCount; ++n)
    {
        const Formant& f = formants[size_t (n)];
        // Height stays, while frequency, width and offset scale. A default formant (100 100 100 0)
        // at k = 1.2 becomes "formant n 120 100 120 0".
        out += "formant " + std::to_string (n) + " " + integer (f.frequency * formantScale) + " " + integer (f.height)
               + " " + integer (f.width * formantScale) + " " + integer (f.offset * formantScale) + "\n";
    }
    // The shaping's frequencies move with the formants.
    const auto t = words (tone);
    out += "tone";
    // Odd positions after the keyword are frequencies and scale, while even ones are levels and
    // stay. The default tone at k = 1.5 becomes "tone 900 170 1800 135 3000 110".
    for (size_t i = 1; i < t.size(); ++i)
        out += " " + (i % 2 == 1 ? integer (std::stod (t[i]) * formantScale) : t[i]);
    return out + "\n";
}

ScaledVoice prepareScaledVoice (const std::string& voice, double formantScale, double pitchScale,
                                const std::string& parent, std::string& error)
{
    // installedDataFolder has already set error when it answers empty.
    const std::string installed = installedDataFolder (error);
    if (installed.empty())
        return {};

    // For "lang+variant" the variant is read from voices/!v. Without a '+' the base text stays
    // empty and every formant, pitch and tone takes the defaults.
    const size_t plus = voice.find ('+');
    const std::string language = voice.substr (0, plus);
    std::string base;
    if (plus != std::string::npos)
    {
        std::ifstream in (fs::path (installed) / "voices" / "!v" / voice.substr (plus + 1));
        if (! in)
        {
            error = "espeak-ng has no voice variant " + voice.substr (plus + 1);
            return {};
        }
        std::ostringstream text;
        text << in.rdbuf();
        base = text.str();
    }

    // espeak-ng looks for "espeak-ng-data" inside the folder given with --path.
    // One folder per call: voices of one process are spoken side by side.
    static std::atomic<int> calls { 0 };
    // The process id and the atomic counter keep folders apart across processes and concurrent
    // calls.
    const fs::path root = fs::path (parent) / ("espeak-" + std::to_string (getpid()) + "-" + std::to_string (calls++));
    const fs::path data = root / "espeak-ng-data";
    std::error_code failed;
    // A leftover folder of the same name is cleared first.
    fs::remove_all (root, failed);
    fs::create_directories (data / "voices" / "!v", failed);
    // Every installed entry except voices is linked. Voices is rebuilt from links so its !v folder
    // can hold the new file beside them.
    for (const auto& entry : fs::directory_iterator (installed, failed))
        if (entry.path().filename() != "voices")
            fs::create_symlink (entry.path(), data / entry.path().filename(), failed);
    for (const auto& entry : fs::directory_iterator (fs::path (installed) / "voices", failed))
        if (entry.path().filename() != "!v")
            fs::create_symlink (entry.path(), data / "voices" / entry.path().filename(), failed);
    // Named "scaled" to match the "+scaled" voice name returned.
    std::ofstream (data / "voices" / "!v" / "scaled") << scaledVariantText (base, formantScale, pitchScale);
    if (failed || ! fs::exists (data / "voices" / "!v" / "scaled"))
    {
        error = "cannot make a private espeak-ng data folder in " + parent;
        fs::remove_all (root, failed);
        return {};
    }
    // The answered folder is the parent of espeak-ng-data, which is what --path takes.
    return { root.string(), language + "+scaled" };
}
} // namespace voicegen
