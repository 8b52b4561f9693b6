// ppc-tool: inspects and writes voice-model packages.
//
//   ppc-tool inspect FILE.ppc
//   ppc-tool pack DIR OUT.ppc
//   ppc-tool convert --package P.ppc [options] IN.wav OUT.wav

#include "tools/ppc-tool/Convert.h"
#include "tools/ppc-tool/FileChecks.h"

#include "package/ModelJson.h"
#include "package/Pupack.h"
#include "package/PupackKey.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/ErrorCode.h"
#include "toolkit/EscapeControls.h"
#include "toolkit/FileData.h"
#include "toolkit/ReplacementFile.h"
#include "toolkit/Tar.h"

#include <picojson.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using orvik::escapeControls;

namespace
{
// This is the diagnostics sink that inspect installs. Text for the err stream goes to stderr and
// the rest to stdout, and a newline is added only when the text lacks one, so each message ends on
// its own line.
void lineSink (orvik::diag::Stream stream, const char* text, void*)
{
    std::FILE* target = stream == orvik::diag::Stream::err ? stderr : stdout;
    std::fputs (text, target);
    if (! orvik::endsWith (text, "\n"))
        std::fputc ('\n', target);
}

// Prints the inspect and pack lines, then convert's own usage lines. Exit code 2 marks bad usage,
// the same code convertCommand uses.
int usage()
{
    std::fprintf (stderr,
                  "usage: ppc-tool inspect FILE.ppc\n"
                  "       ppc-tool pack DIR OUT.ppc\n%s",
                  convertUsage());
    return 2;
}

int inspect (const char* file)
{
    orvik::diag::setSink (lineSink, nullptr);
    Pupack package (file);
    Pupack_private& p = *package.getPrivate();
    if (p.getError() != pupackOk)
    {
        // pupackNoData goes through unopenedPackageReason, which adds the path's kind when it is
        // no regular file. Other codes use the package's own error text.
        const std::string meaning = p.getError() == pupackNoData ? unopenedPackageReason (file)
                                                                 : pupackErrorText (p.getError());
        std::fprintf (stderr, "ppc-tool: %s: %s (error %d)\n", escapeControls (file).c_str(), meaning.c_str(),
                      p.getError());
        return 1;
    }

    std::printf ("package: %s\n", escapeControls (file).c_str());
    std::printf ("identifier: %s\n", escapeControls (package.getIdentifier()).c_str());
    std::printf ("target identifier: %s\n", escapeControls (p.getTargetIdentifier()).c_str());
    std::printf ("narrator identifier: %s\n", escapeControls (p.getNarratorIdentifier()).c_str());
    std::printf ("version: %g\n", p.getVersion());
    std::printf ("format version: %g\n", p.getFormatVersion());
    std::printf ("pitch: %g\n", p.getPitch());
    std::printf ("volume: %g\n", p.getVolume());
    std::printf ("supported rates:");
    for (double rate : p.getSupportedRates())
        std::printf (" %.0f", rate);
    std::printf (p.getSupportedRates().empty() ? " none\n" : "\n");

    std::printf ("title: %s\n", escapeControls (p.getLocalizedString ("title", nullptr)).c_str());
    // A localized title line is printed for each top-level member of model.json that is itself an
    // object, keyed by that member's name.
    for (const auto& [code, value] : p.getModelJson().get<picojson::object>())
        if (value.is<picojson::object>())
            std::printf ("title [%s]: %s\n", escapeControls (code).c_str(),
                         escapeControls (p.getLocalizedString ("title", code.c_str())).c_str());

    const auto& names = p.getEntryNames();
    std::printf ("entries: %zu\n", names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        int size = -1;
        // Called with no buffer and length 0, readEntry is used here only to fill size. An entry
        // whose size cannot be had is listed with "?".
        const int result = p.readEntry (int (i), nullptr, 0, size);
        if (result == pupackOk)
            std::printf ("  %10d  %s\n", size, escapeControls (names[i]).c_str());
        else
            std::printf ("  %10s  %s\n", "?", escapeControls (names[i]).c_str());
    }
    return 0;
}

// Reads a regular file whole when it holds at most limit bytes; otherwise a reason in error. The
// size is checked on the opened file before anything is read.
bool readWhole (const fs::path& file, std::int64_t limit, std::vector<unsigned char>& bytes, std::string& error)
{
    const int fd = openInputFile (file.c_str(), error);
    if (fd < 0)
        return false;
    // fstat on the open descriptor checks the size of the very file that is then read, not
    // whatever the path names later.
    struct stat status;
    bool ok = fstat (fd, &status) == 0;
    if (ok && status.st_size > limit)
    {
        error = "larger than a package entry may hold (" + std::to_string (limit) + " bytes)";
        ::close (fd);
        return false;
    }
    if (ok)
    {
        bytes.resize (size_t (status.st_size));
        size_t done = 0;
        // Reads until the buffer is full, retrying on EINTR. An error or an early end of file (got
        // 0) sets ok to false, so a file that shrank after fstat fails instead of leaving zero
        // bytes at the end.
        while (ok && done < bytes.size())
        {
            const ssize_t got = ::read (fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            ok = got > 0;
            done += ok ? size_t (got) : 0;
        }
    }
    ::close (fd);
    // A failed fstat and a failed read both end here with the same message.
    if (! ok)
        error = "cannot be read";
    return ok;
}

bool isModelFile (const std::string& extension)
{
    // Extensions are compared exactly, dot included and case-sensitive. Only these entries are
    // scrambled.
    for (const char* e : { ".gmm", ".intragmm", ".diffgmm", ".gvpf" })
        if (extension == e)
            return true;
    return false;
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "ppc-tool: %s\n", escapeControls (message).c_str());
    return 1;
}

// Rounds up to whole 512-byte tar blocks: 1 gives 512, 512 stays 512, and 513 gives 1024.
std::int64_t paddedSize (std::int64_t size) { return (size + 511) / 512 * 512; }

// Builds a package from the visible regular files of folder: model.json first, then the rest by
// name, each as one tar entry. When model.json's formatVersion calls for it, model files are
// scrambled with keys derived from model.json. The result is committed to out only after every
// entry and the archive close succeeded.
int pack (const char* folder, const char* out)
{
    std::error_code error;
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator (folder, error))
    {
        const std::string name = item.path().filename().string();
        // Hidden files (leading dot) and items that are not regular files, such as subfolders, are
        // left out.
        if (item.is_regular_file() && ! name.empty() && name[0] != '.')
            files.push_back (item.path());
    }
    if (error)
        return fail (std::string (folder) + ": cannot read the folder");

    // The description first, then everything else in name order.
    std::sort (files.begin(), files.end(),
               [] (const fs::path& a, const fs::path& b)
               {
                   const bool aJson = a.filename() == "model.json", bJson = b.filename() == "model.json";
                   // model.json sorts before every other name. The rest compare by filename alone,
                   // since all lie in the same folder.
                   return aJson != bJson ? aJson : a.filename() < b.filename();
               });
    // After the sort, model.json can only be at the front, so checking the first file shows
    // whether it exists.
    if (files.empty() || files.front().filename() != "model.json")
        return fail (std::string (folder) + ": no model.json");

    std::vector<std::string> inputs;
    for (const fs::path& file : files)
        inputs.push_back (file.string());
    if (const std::string refusal = outputRefusal (out, inputs); ! refusal.empty())
        return fail (std::string (out) + ": " + refusal);

    // Sizes first, so a file too large for a package is refused before anything is read.
    std::int64_t archiveSize = 1024;
    // The estimate starts with 1024 bytes for the two closing tar blocks and adds, per file, a
    // 512-byte header plus its padded data. For example, one 100-byte file gives 1024 + 512 + 512
    // = 2048.
    for (const fs::path& file : files)
    {
        const auto size = fs::file_size (file, error);
        if (! error)
            archiveSize += 512 + paddedSize (std::int64_t (size));
    }
    if (archiveSize > orvik::Tar::maxArchiveSize)
        return fail (std::string (folder) + ": the files make a package larger than packages may be (2 GiB)");

    std::vector<unsigned char> description;
    std::string readError;
    // model.json is read with its own limit and kept in description, which serves both for parsing
    // and for deriving the keys.
    if (! readWhole (files.front(), std::int64_t (Pupack_private::maxModelJsonSize), description, readError))
        return fail (files.front().string() + ": " + readError);

    picojson::value json;
    std::string parseError;
    if (! parseModelJson (description.data(), description.size(), json, parseError) || ! json.is<picojson::object>())
        return fail (files.front().string() + ": not a JSON object" + (parseError.empty() ? "" : ": " + parseError));
    const picojson::value& format = json.get ("formatVersion");
    // A missing or non-numeric formatVersion counts as 2.0. Scrambling applies from
    // pupackScrambledFormatVersion upward.
    const double formatVersion = format.is<double>() ? format.get<double>() : 2.0;
    const bool scramble = formatVersion >= pupackScrambledFormatVersion;

    orvik::ReplacementFile replacement (out);
    // stream is deleted here only when the temporary file could not be created or adopted;
    // otherwise it is passed to Tar below.
    auto* stream = new orvik::FileData();
    if (! replacement.isCreated()
        || stream->adopt (replacement.releaseDescriptor(), replacement.getTemporaryPath().c_str(),
                          orvik::FileData::writeFlag)
               != 0)
    {
        delete stream;
        return fail (std::string (out) + ": cannot be written");
    }

    orvik::Tar tar (stream, true);
    int result = tar.open();
    std::string failedFile;
    for (const fs::path& file : files)
    {
        // A failed beginEntry, write or finishEntry stops the loop, and failedFile then names that
        // entry.
        if (result != 0)
            break;
        // The description is stored exactly as the keys were derived from it.
        std::vector<unsigned char> bytes;
        if (file == files.front())
            bytes = description;
        else if (! readWhole (file, orvik::Tar::maxEntrySize, bytes, readError))
            return fail (file.string() + ": " + readError);

        const std::string extension = file.extension().string();
        if (scramble && isModelFile (extension))
            pupackScramble (bytes.data(), bytes.size(),
                            pupackFileKey (description.data(), description.size(), extension.c_str()));

        failedFile = file.filename().string();
        result = tar.beginEntry (failedFile.c_str());
        if (result == 0)
            result = tar.write (bytes.data(), std::int64_t (bytes.size()));
        if (result == 0)
            result = tar.finishEntry();
    }
    // close runs even after a failure. Its own error is reported only when every entry succeeded.
    const int closed = tar.close();
    if (result == 0)
        result = closed;

    if (result != 0)
        return fail (std::string (out) + ": writing " + failedFile + " failed: " + orvik::errorCodeText (result));
    // Reached only when every entry and the close succeeded.
    if (! replacement.commit())
        return fail (std::string (out) + ": cannot be written");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // inspect and pack need exact argument counts. convert receives everything after its name.
    // Anything else prints usage and returns 2.
    if (argc == 3 && std::strcmp (argv[1], "inspect") == 0)
        return inspect (argv[2]);
    if (argc == 4 && std::strcmp (argv[1], "pack") == 0)
        return pack (argv[2], argv[3]);
    if (argc >= 2 && std::strcmp (argv[1], "convert") == 0)
        return convertCommand (argc - 2, argv + 2);
    return usage();
}
