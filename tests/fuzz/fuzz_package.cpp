// A voice-model package over arbitrary bytes: every getter, every entry read, the image choice,
// an engine build over whatever models it holds (refused or built, never a crash), and the copy,
// which must reopen with the same identity.

#include "tests/fuzz/TarMutator.h"

#include "engine/LarynthTrialBuild.h"
#include "package/EngineRateList.h"
#include "package/Pupack.h"
#include "package/PupackKey.h"
#include "toolkit/Diagnostics.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

// Installs the tar-aware custom mutator, so mutated packages keep valid header checksums and reach
// the package code behind them.
PARLUNE_TAR_MUTATOR

namespace
{
// Diagnostic sink that drops every message; it is installed at the start of each run.
void quiet (orvik::diag::Stream, const char*, void*) {}

std::string copyPath()
{
    // Prefers /dev/shm when it is writable, else /tmp; the process id keeps parallel fuzzing
    // processes from sharing one copy file.
    const char* folder = access ("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string (folder) + "/parlune-fuzz-package-" + std::to_string (getpid()) + ".ppc";
}

// Asks for the entry's size with a null buffer of capacity 0, then reads into a buffer of exactly
// that size, which must succeed; a first call that fails, as for indices -1 and the entry count,
// just returns, so out-of-range indices only need not crash.
void readAll (Pupack_private& p, int index)
{
    int size = -1;
    if (p.readEntry (index, nullptr, 0, size) != pupackOk)
        return;
    if (size < 0)
        std::abort();
    std::vector<unsigned char> bytes (static_cast<size_t> (size));
    if (p.readEntry (index, bytes.data(), bytes.size(), size) != pupackOk)
        std::abort();
    // One byte short must be refused, not overrun.
    if (size > 0 && p.readEntry (index, bytes.data(), bytes.size() - 1, size) == pupackOk)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    orvik::diag::setSink (quiet, nullptr);
    Pupack package (data, size, false);
    Pupack_private& p = *package.getPrivate();

    (void) p.getError();
    (void) p.getVersion();
    (void) p.getFormatVersion();
    (void) p.getPitch();
    (void) p.getVolume();
    (void) p.getPath();
    (void) p.isParsed();
    const std::string identity = package.getIdentifier();
    for (const char* key : { "title", "target", "narrator", "description", "version", "ja" })
        for (const char* language : { (const char*) nullptr, "ja", "zh_TW", "zh-TW", "en", "z", "" })
            (void) p.getLocalizedString (key, language);

    for (int i = 0; i < int (p.getEntryNames().size()); ++i)
    {
        // Aborts when a listed name is not found (-1) or is found at an earlier index, which would
        // mean an earlier entry shares the name.
        if (p.findEntry (p.getEntryNames()[size_t (i)]) < i)
            std::abort();
        readAll (p, i);
    }
    readAll (p, -1);
    readAll (p, int (p.getEntryNames().size()));

    const auto& description = p.getModelJsonBytes();
    std::vector<double> rates (std::begin (engine_rates::rates), std::end (engine_rates::rates));
    rates.push_back (22050.0); // no engine rate
    for (double rate : rates)
    {
        const bool supported = p.supportsSampleRate (rate);
        for (const char* extension : { ".gmm", ".intragmm", ".diffgmm", ".gvpf" })
        {
            int entrySize = -1;
            const int result = p.readModelFile (rate, extension, nullptr, 0, entrySize);
            // A supported rate may report a bad description only when the entry named by the
            // whole-number rate and the extension, such as "16000.gmm" for a rate of 16000.0, is
            // absent.
            if (supported && result == pupackBadDescription
                && p.findEntry (std::to_string (int (rate)) + extension) < 0)
                std::abort();
            if (result != pupackOk)
                continue;
            std::vector<unsigned char> bytes (static_cast<size_t> (entrySize));
            if (p.readModelFile (rate, extension, bytes.data(), bytes.size(), entrySize) != pupackOk)
                std::abort();
            const std::vector<unsigned char> stored = bytes;
            // The key comes from the model description bytes and the extension; descrambling then
            // scrambling must give back the stored bytes exactly.
            const std::uint32_t key = pupackFileKey (description.data(), description.size(), extension);
            pupackDescramble (bytes.data(), bytes.size(), key);
            pupackScramble (bytes.data(), bytes.size(), key);
            if (bytes != stored)
                std::abort();
        }
    }

    for (int requested : { 0, 256, 300, 512, 65535, -1 })
    {
        // -7 is a sentinel: a refused image request must leave the size untouched.
        int imageSize = -7;
        const int result = p.readImage (nullptr, 0, imageSize, requested);
        if (result != pupackOk)
        {
            if (imageSize != -7)
                std::abort();
            continue;
        }
        std::vector<unsigned char> bytes (static_cast<size_t> (imageSize));
        if (p.readImage (bytes.data(), bytes.size(), imageSize, requested) != pupackOk)
            std::abort();
    }

    (void) larynthTrialBuild (p);

    // Static, so the path is built once per process and reused by every run.
    static const std::string path = copyPath();
    const int copied = p.saveCopyAs (path.c_str());
    if (copied == pupackOk)
    {
        Pupack copy (path);
        // When the original had no error, the copy must open without one and carry the identifier
        // read before any other call.
        if (p.getError() == pupackOk && (copy.getPrivate()->getError() != pupackOk || copy.getIdentifier() != identity))
            std::abort();
        std::remove (path.c_str());
    }
    else if (access (path.c_str(), F_OK) == 0)
    {
        // A copy that failed must leave no file behind at the path.
        std::abort();
    }
    return 0;
}
