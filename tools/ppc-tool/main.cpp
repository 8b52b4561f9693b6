// ppc-tool: inspects and writes voice-model packages.
//
//   ppc-tool inspect FILE.ppc
//   ppc-tool pack DIR OUT.ppc
//   ppc-tool convert --package P.ppc [options] IN.wav OUT.wav

#include "tools/ppc-tool/Convert.h"

#include "package/Pupack.h"
#include "package/PupackKey.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/ErrorCode.h"
#include "toolkit/EscapeControls.h"
#include "toolkit/FileData.h"
#include "toolkit/Tar.h"

#include <picojson.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using orvik::escapeControls;

namespace
{
void lineSink (orvik::diag::Stream stream, const char* text, void*)
{
    std::FILE* target = stream == orvik::diag::Stream::err ? stderr : stdout;
    std::fputs (text, target);
    if (! orvik::endsWith (text, "\n"))
        std::fputc ('\n', target);
}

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
        const char* meaning = p.getError() == pupackNoData ? "the file cannot be opened"
                                                           : pupackErrorText (p.getError());
        std::fprintf (stderr, "ppc-tool: %s: %s (error %d)\n", escapeControls (file).c_str(), meaning, p.getError());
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
    for (const auto& [code, value] : p.getModelJson().get<picojson::object>())
        if (value.is<picojson::object>())
            std::printf ("title [%s]: %s\n", escapeControls (code).c_str(),
                         escapeControls (p.getLocalizedString ("title", code.c_str())).c_str());

    const auto& names = p.getEntryNames();
    std::printf ("entries: %zu\n", names.size());
    for (size_t i = 0; i < names.size(); ++i)
    {
        int size = -1;
        const int result = p.readEntry (int (i), nullptr, 0, size);
        if (result == pupackOk)
            std::printf ("  %10d  %s\n", size, escapeControls (names[i]).c_str());
        else
            std::printf ("  %10s  %s\n", "?", escapeControls (names[i]).c_str());
    }
    return 0;
}

bool readWhole (const fs::path& file, std::vector<unsigned char>& bytes)
{
    std::ifstream in (file, std::ios::binary);
    if (! in)
        return false;
    bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    return ! in.bad();
}

bool isModelFile (const std::string& extension)
{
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

int pack (const char* folder, const char* out)
{
    std::error_code error;
    std::vector<fs::path> files;
    for (const auto& item : fs::directory_iterator (folder, error))
    {
        const std::string name = item.path().filename().string();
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
                   return aJson != bJson ? aJson : a.filename() < b.filename();
               });
    if (files.empty() || files.front().filename() != "model.json")
        return fail (std::string (folder) + ": no model.json");

    std::vector<unsigned char> description;
    if (! readWhole (files.front(), description))
        return fail (files.front().string() + ": cannot be read");

    if (description.size() > Pupack_private::maxModelJsonSize)
        return fail (files.front().string() + ": larger than packages may hold (1 MiB)");

    picojson::value json;
    std::string parseError;
    try
    {
        picojson::parse (json, description.begin(), description.end(), &parseError);
    }
    catch (...)
    {
        parseError = "a value is out of range";
    }
    if (! parseError.empty() || ! json.is<picojson::object>())
        return fail (files.front().string() + ": not a JSON object" + (parseError.empty() ? "" : ": " + parseError));
    const picojson::value& format = json.get ("formatVersion");
    const double formatVersion = format.is<double>() ? format.get<double>() : 2.0;
    const bool scramble = formatVersion >= pupackScrambledFormatVersion;

    const std::string temporary = std::string (out) + ".part";
    auto* stream = new orvik::FileData();
    if (stream->open (temporary.c_str(), orvik::FileData::writeFlag) != 0)
    {
        delete stream;
        return fail (temporary + ": cannot be created");
    }

    orvik::Tar tar (stream, true);
    int result = tar.open();
    std::string failedFile;
    for (const fs::path& file : files)
    {
        if (result != 0)
            break;
        std::vector<unsigned char> bytes;
        if (! readWhole (file, bytes))
            return std::remove (temporary.c_str()), fail (file.string() + ": cannot be read");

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
    const int closed = tar.close();
    if (result == 0)
        result = closed;

    if (result != 0)
    {
        std::remove (temporary.c_str());
        return fail (std::string (out) + ": writing " + failedFile + " failed: " + orvik::errorCodeText (result));
    }
    if (std::rename (temporary.c_str(), out) != 0)
    {
        std::remove (temporary.c_str());
        return fail (std::string (out) + ": cannot be written");
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::strcmp (argv[1], "inspect") == 0)
        return inspect (argv[2]);
    if (argc == 4 && std::strcmp (argv[1], "pack") == 0)
        return pack (argv[2], argv[3]);
    if (argc >= 2 && std::strcmp (argv[1], "convert") == 0)
        return convertCommand (argc - 2, argv + 2);
    return usage();
}
