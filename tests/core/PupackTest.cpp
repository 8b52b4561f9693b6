/*
 * Tests the Pupack package reader. Tar archives are built in memory with makeArchive or written to
 * temporary files, opened through Pupack, and inspected through its Pupack_private object. The
 * tests cover description parsing and its limits, finding, reading and re-checking entries, sample
 * rates, localised texts, identifiers, image choice, damaged or truncated archives, and
 * saveCopyAs. Errors show up as pupack codes, either from getError after opening or as the return
 * of each read or copy call. A read that fails leaves the caller's size or buffer untouched.
 */
#include "package/Pupack.h"
#include "package/ModelJson.h"
#include "package/PupackKey.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/MemData.h"

#include "tests/support/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

using testsupport::Entries;
using testsupport::makeArchive;

namespace
{
// Combines top-level texts with per-language overrides; the identifier built from targetIdentifier
// and narratorIdentifier is "tidnid".
const std::string fullJson = R"({
  "version": 3, "formatVersion": 3, "pitch": 1.25, "volume": 0.5,
  "title": "Top title", "target": "Target", "narrator": "Narrator",
  "targetIdentifier": "tid", "narratorIdentifier": "nid",
  "zh": { "title": "zh title", "target": "zh target" },
  "zh-TW": { "title": "tw title", "target": "" },
  "ja": { "title": "ja title" }
})";

// Builds the four model entries for one rate, each holding 16 bytes, and can leave out one
// extension to make the rate incomplete.
Entries rateFiles (const char* rate, const char* skip = nullptr)
{
    Entries files;
    for (const char* ext : { ".gmm", ".intragmm", ".diffgmm", ".gvpf" })
        if (skip == nullptr || std::strcmp (ext, skip) != 0)
            files.emplace_back (std::string (rate) + ext, std::string (16, 'm'));
    return files;
}

// Appends b after a; the order of entries matters because entry indexes follow archive order.
Entries operator+ (Entries a, const Entries& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Collects what the package reader writes.
struct CapturedOutput
{
    // The sink is global: the constructor installs this object as the sink and the destructor
    // removes it, so only one instance should be alive at a time.
    CapturedOutput() { orvik::diag::setSink (&CapturedOutput::sink, this); }
    ~CapturedOutput() { orvik::diag::setSink (nullptr, nullptr); }
    static void sink (orvik::diag::Stream, const char* text, void* self)
    {
        static_cast<CapturedOutput*> (self)->text += text;
    }
    std::string text;
};

struct MemoryPackage
{
    // bytes is declared before package, so it is filled first and package's constructor receives a
    // pointer to bytes that already exist.
    explicit MemoryPackage (const Entries& entries)
        : bytes (makeArchive (entries))
        , package (bytes.data(), bytes.size(), false)
    {
    }
    explicit MemoryPackage (std::string archive)
        : bytes (std::move (archive))
        , package (bytes.data(), bytes.size(), false)
    {
    }
    Pupack_private& p() { return *package.getPrivate(); }

    std::string bytes;
    Pupack package;
};

TEST (Pupack, OpensAndReadsTheDescription)
{
    MemoryPackage m (Entries { { "model.json", fullJson }, { "dyn.win", "w" } } + rateFiles ("16000")
                     + rateFiles ("44100"));
    Pupack_private& p = m.p();
    ASSERT_EQ (p.getError(), pupackOk);
    EXPECT_TRUE (p.isParsed());
    EXPECT_EQ (p.getVersion(), 3.0);
    EXPECT_EQ (p.getFormatVersion(), 3.0);
    EXPECT_EQ (p.getPitch(), 1.25);
    EXPECT_EQ (p.getVolume(), 0.5);
    EXPECT_EQ (p.getSupportedRates(), (std::vector<double> { 16000.0, 44100.0 }));
    EXPECT_TRUE (p.supportsSampleRate (44100.0));
    EXPECT_FALSE (p.supportsSampleRate (48000.0));
    // A memory package has an empty path, and its identifier is targetIdentifier followed by
    // narratorIdentifier.
    EXPECT_EQ (m.package.getIdentifier(), "tidnid");
    EXPECT_EQ (std::string (p.getModelJsonBytes().begin(), p.getModelJsonBytes().end()), fullJson);
    EXPECT_EQ (p.getPath(), "");
}

// Text nested levels deep: open repeated, then the core, then close repeated.
std::string nested (const std::string& open, const std::string& core, const std::string& close, int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += open;
    text += core;
    for (int i = 0; i < levels; ++i)
        text += close;
    return text;
}

TEST (Pupack, DescriptionErrorsAndDefaults)
{
    const struct
    {
        const char* what;
        std::string json;
        int error;
        double pitch;
        double formatVersion;
    } cases[] = {
        { "array", "[1,2]", pupackBadDescription, 1, 2 },
        { "not JSON", "pitch = 2", pupackBadDescription, 1, 2 },
        { "text after the object is ignored", "{} x", pupackOk, 1, 2 },
        { "number out of range", R"({"pitch": 1e999})", pupackBadDescription, 1, 2 },
        { "deep nesting", std::string (5000, '[') + std::string (5000, ']'), pupackBadDescription, 1, 2 },
        { "deep objects", nested ("{\"a\":", "1", "}", 100000), pupackBadDescription, 1, 2 },
        { "objects at the depth limit", nested ("{\"a\":", R"({"pitch": 2})", "}", maxModelJsonDepth - 1), pupackOk, 1,
          2 },
        { "objects past the depth limit", nested ("{\"a\":", R"({"pitch": 2})", "}", maxModelJsonDepth),
          pupackBadDescription, 1, 2 },
        { "brackets in texts do not nest", R"({"pitch": 2, "title": ")" + std::string (1000, '{') + R"(\"[[["})",
          pupackOk, 2, 2 },
        { "pitch as text", R"({"pitch": "1.2", "formatVersion": 3})", pupackOk, 1, 3 },
        { "members of other types", R"({"pitch": null, "formatVersion": [3], "version": {}})", pupackOk, 1, 2 },
        { "empty object", "{}", pupackOk, 1, 2 },
    };
    // A description that is missing or refused leaves the defaults: pitch 1, formatVersion 2,
    // version 0, and no sample rates. "Objects at the depth limit" wraps the inner object
    // maxModelJsonDepth - 1 times and parses; one more wrapper is refused.
    for (const auto& c : cases)
    {
        MemoryPackage m (Entries { { "model.json", c.json } });
        EXPECT_EQ (m.p().getError(), c.error) << c.what;
        EXPECT_EQ (m.p().getPitch(), c.pitch) << c.what;
        EXPECT_EQ (m.p().getFormatVersion(), c.formatVersion) << c.what;
        EXPECT_EQ (m.p().getVersion(), 0.0) << c.what;
        EXPECT_TRUE (m.p().getSupportedRates().empty()) << c.what;
    }
}

// Every text the program takes from a description has a bound, counted in UTF-8 bytes; a package
// with one text past it is refused as a damaged one. Four packages of a million-character name once
// made the settings grow past what their own check accepts.
TEST (Pupack, TextsPastTheirBoundsMakeADamagedPackage)
{
    // Bounds are counted in bytes: were the name bound 256, a Japanese title of 86 characters
    // would take 258 bytes and be refused.
    const auto name = Pupack_private::maxNameBytes;
    const auto description = Pupack_private::maxDescriptionBytes;
    const auto quoted = [] (const std::string& text) { return "\"" + text + "\""; };
    const auto text = [] (size_t bytes) { return std::string (bytes, 'a'); };
    // Three bytes a character in UTF-8.
    const auto japanese = [] (size_t characters)
    {
        std::string t;
        for (size_t i = 0; i < characters; ++i)
            t += "\xe5\xa3\xb0";
        return t;
    };

    const struct
    {
        std::string what, json;
        bool opens;
    } cases[] = {
        { "every text at its bound",
          "{\"targetIdentifier\":" + quoted (text (name)) + ",\"narratorIdentifier\":" + quoted (text (name))
              + ",\"title\":" + quoted (text (name)) + ",\"target\":" + quoted (text (name))
              + ",\"narrator\":" + quoted (text (name)) + ",\"description\":" + quoted (text (description))
              + ",\"ja\":{\"title\":" + quoted (text (name)) + ",\"description\":" + quoted (text (description)) + "}}",
          true },
        { "a target identifier a byte longer", "{\"targetIdentifier\":" + quoted (text (name + 1)) + "}", false },
        { "a narrator identifier a byte longer", "{\"narratorIdentifier\":" + quoted (text (name + 1)) + "}", false },
        { "a target of a million characters", "{\"target\":" + quoted (std::string (1000000, '&')) + "}", false },
        { "a narrator a byte longer", "{\"narrator\":" + quoted (text (name + 1)) + "}", false },
        { "a title a byte longer", "{\"title\":" + quoted (text (name + 1)) + "}", false },
        { "a description a byte longer", "{\"description\":" + quoted (text (description + 1)) + "}", false },
        { "a Japanese title in bytes", "{\"ja\":{\"title\":" + quoted (japanese (name / 3 + 1)) + "}}", false },
        { "an escaped character counts once", "{\"title\":" + quoted (std::string (2 * name, '\\')) + "}", true },
        { "a localised target a byte longer", "{\"zh-TW\":{\"target\":" + quoted (text (name + 1)) + "}}", false },
        { "a localised description a byte longer", "{\"zh\":{\"description\":" + quoted (text (description + 1)) + "}}",
          false },
        { "texts the program never reads",
          "{\"notes\":" + quoted (text (description + 1)) + ",\"ja\":{\"notes\":" + quoted (text (description + 1))
              + "}}",
          true },
        { "a long name that is no text", "{\"title\":[" + quoted (text (name + 1)) + "]}", true },
    };
    for (const auto& c : cases)
    {
        MemoryPackage m (Entries { { "model.json", c.json } });
        EXPECT_EQ (m.p().getError(), c.opens ? pupackOk : pupackBadDescription) << c.what;
        EXPECT_EQ (m.p().isParsed(), c.opens) << c.what;
        if (! c.opens)
        {
            // A refused description exposes neither an identifier nor any localised text.
            EXPECT_EQ (m.package.getIdentifier(), "") << c.what;
            EXPECT_EQ (m.p().getLocalizedString ("title", "ja"), "") << c.what;
        }
    }
}

TEST (Pupack, ArchiveAndContentErrors)
{
    const std::string good = makeArchive ({ { "model.json", "{}" } });
    const struct
    {
        const char* what;
        std::string archive;
        int error;
    } cases[] = {
        { "only model.json", good, pupackOk },
        { "three zero blocks", good + std::string (512, '\0'), pupackBadArchive },
        { "cut short", good.substr (0, good.size() - 512), pupackBadArchive },
        { "not an archive", std::string (1024, 'x'), pupackBadArchive },
        { "empty archive", "", pupackBadDescription },
        { "no model.json", makeArchive ({ { "dyn.win", "w" } }), pupackBadDescription },
        { "empty model.json", makeArchive ({ { "model.json", "" } }), pupackBadDescription },
        { "model.json in a folder", makeArchive ({ { "pkg/model.json", "{}" } }), pupackOk },
        { "companion model.json only", makeArchive ({ { "._model.json", "{}" } }), pupackBadDescription },
        { "model.json over 1 MiB", makeArchive ({ { "model.json", "{\"a\":\"" + std::string (1 << 20, 'a') + "\"}" } }),
          pupackBadDescription },
    };
    // Appending one more zero block, cutting off the last block, or supplying bytes that are not
    // tar is a bad archive. An empty archive, a missing or empty model.json, a description over 1
    // MiB, or one found only under a "._" name is a bad description. A model.json inside a folder
    // is accepted.
    for (const auto& c : cases)
    {
        MemoryPackage m (c.archive);
        EXPECT_EQ (m.p().getError(), c.error) << c.what;
        EXPECT_EQ (m.p().isParsed(), c.error == pupackOk) << c.what;
        EXPECT_EQ (m.package.getIdentifier(), "") << c.what;
        EXPECT_FALSE (m.p().supportsSampleRate (16000)) << c.what;
    }
}

TEST (Pupack, ARateNeedsAllFourModelFiles)
{
    MemoryPackage m (
        Entries { { "model.json", "{}" } } + rateFiles ("16000", ".gvpf") + rateFiles ("48000")
        + Entries { { "44100.gmm", "" }, { "44100.intragmm", "" }, { "44100.diffgmm", "" }, { "44100.gvpf", "" } });
    // 16000 lacks its .gvpf and is not listed, while 44100's four empty entries are enough for
    // that rate.
    ASSERT_EQ (m.p().getError(), pupackOk);
    // Sizes do not matter, not even empty entries.
    EXPECT_EQ (m.p().getSupportedRates(), (std::vector<double> { 44100.0, 48000.0 }));
}

TEST (Pupack, UnknownEntriesAreListedAndReportedOnce)
{
    CapturedOutput output;
    MemoryPackage m (Entries { { "._model.json", "{\"title\":\"hidden\"}" },
                               { "model.json", "{\"title\":\"shown\"}" },
                               { "notes.txt", "n" },
                               { "dir/odd\x01\x1b[2Jname", "x" },
                               { "empty.bin", "" },
                               { "22050.gmm", "m" },
                               { "abc.gvpf", "m" },
                               { "16000.gmm", "m" },
                               { "img1.png", "i" },
                               { ".hidden", "h" } });
    ASSERT_EQ (m.p().getError(), pupackOk);
    EXPECT_EQ (m.p().getLocalizedString ("title", nullptr), "shown");
    // Entry names keep their raw bytes but lose the folder part; the "._" copy of model.json is
    // listed, yet the title read is the one from model.json.
    EXPECT_EQ (m.p().getEntryNames(),
               (std::vector<std::string> { "._model.json", "model.json", "notes.txt", "odd\x01\x1b[2Jname", "empty.bin",
                                           "22050.gmm", "abc.gvpf", "16000.gmm", "img1.png", ".hidden" }));
    // Only four names are reported, with control bytes written as \x escapes; the images, the "._"
    // and dot names, empty.bin and 16000.gmm produce no message.
    EXPECT_EQ (output.text, "unknown file type in archive [notes.txt]"
                            "unknown file type in archive [odd\\x01\\x1b[2Jname]"
                            "unknown file type in archive [22050.gmm]"
                            "unknown file type in archive [abc.gvpf]");
}

TEST (Pupack, LocalisedTexts)
{
    MemoryPackage m (Entries { { "model.json", fullJson } });
    const struct
    {
        const char* key;
        const char* language;
        const char* expected;
    } cases[] = {
        { "title", nullptr, "Top title" },
        { "title", "zh_TW", "tw title" },
        { "title", "zh-TW", "tw title" },
        { "title", "zh_CN", "zh title" },
        { "title", "zh", "zh title" },
        { "title", "ja_JP.UTF-8", "ja title" },
        { "title", "en", "Top title" },
        { "title", "", "Top title" },
        // An empty localised text falls back to the top level, not to the shorter code.
        { "target", "zh_TW", "Target" },
        { "target", "zh_CN", "zh target" },
        { "narrator", "ja", "Narrator" },
        { "description", "ja", "" },
        { "zh", nullptr, "" },
        { "version", nullptr, "" },
    };
    // A language code may use "_" or "-", and any suffix after a "." is ignored. Lookup tries the
    // full code, then its two-letter part, then the top level. Keys with no text value, such as a
    // language object or a number, give an empty result.
    for (const auto& c : cases)
        EXPECT_EQ (m.p().getLocalizedString (c.key, c.language), c.expected)
            << c.key << " / " << (c.language ? c.language : "null");

    const std::string longCode = "zh_TW" + std::string (100, 'x');
    // A code this long is not matched as zh_TW, but its two-letter part still finds the zh text.
    EXPECT_EQ (m.p().getLocalizedString ("title", longCode.c_str()), "zh title");
}

TEST (Pupack, Identifiers)
{
    const struct
    {
        const char* json;
        const char* identity;
    } cases[] = {
        { R"({"targetIdentifier":"t","narratorIdentifier":"n","target":"T","narrator":"N"})", "tn" },
        { R"({"target":"T","narrator":"N"})", "TN" },
        { R"({"targetIdentifier":"","target":"T","narratorIdentifier":5,"narrator":"N"})", "TN" },
        { R"({"ja":{"target":"x"}})", "" },
    };
    // Each half of the identifier falls back to the target or narrator name when its identifier is
    // missing, empty or not a text. Without top-level names the identifier stays empty.
    for (const auto& c : cases)
    {
        MemoryPackage m (Entries { { "model.json", c.json } });
        EXPECT_EQ (m.package.getIdentifier(), c.identity) << c.json;
    }
}

TEST (Pupack, ReadingEntries)
{
    MemoryPackage m (Entries {
        { "model.json", "{}" }, { "dyn.win", "first" }, { "a/dyn.win", "second!" }, { "44100.gmm", "gmm bytes" } });
    Pupack_private& p = m.p();
    ASSERT_EQ (p.getError(), pupackOk);

    // Duplicates: the later entry wins.
    const int index = p.findEntry ("dyn.win");
    // Entries are indexed in archive order (model.json 0, dyn.win 1, a/dyn.win 2, 44100.gmm 3),
    // and the name is matched without its folder.
    EXPECT_EQ (index, 2);
    EXPECT_EQ (p.findEntry ("missing"), -1);

    int size = -1;
    // A null buffer asks only for the size, here the seven bytes of "second!".
    EXPECT_EQ (p.readEntry (index, nullptr, 0, size), pupackOk);
    EXPECT_EQ (size, 7);
    std::string buffer (7, '\0');
    EXPECT_EQ (p.readEntry (index, buffer.data(), buffer.size(), size), pupackOk);
    EXPECT_EQ (buffer, "second!");

    // A buffer that no longer fits the entry is refused, not overrun.
    char small[4] = { 'k', 'e', 'e', 'p' };
    EXPECT_EQ (p.readEntry (index, small, sizeof (small), size), pupackReadFailed);
    EXPECT_EQ (std::string (small, 4), "keep");

    for (int bad : { -1, 4, 1000 })
    {
        size = 77;
        // Index -1 is out of range, and so are 4 and 1000 with four entries; each is refused with
        // size left at 77.
        EXPECT_EQ (p.readEntry (bad, nullptr, 0, size), pupackBadDescription) << bad;
        EXPECT_EQ (size, 77);
    }

    std::string gmm (9, '\0');
    EXPECT_EQ (p.readModelFile (44100.0, ".gmm", nullptr, 0, size), pupackOk);
    EXPECT_EQ (size, 9);
    EXPECT_EQ (p.readModelFile (44100.0, ".gmm", gmm.data(), gmm.size(), size), pupackOk);
    EXPECT_EQ (gmm, "gmm bytes");
    // A rate or an extension that has no entry is reported as a bad description.
    EXPECT_EQ (p.readModelFile (16000.0, ".gmm", nullptr, 0, size), pupackBadDescription);
    EXPECT_EQ (p.readModelFile (44100.0, ".gvpf", nullptr, 0, size), pupackBadDescription);
}

// A memory stream that counts the bytes read through it.
class CountingStream : public orvik::MemData
{
public:
    // Adds the byte count of every read to a counter that the test owns and that must outlive the
    // stream.
    CountingStream (std::string& bytes, std::int64_t& counter)
        : orvik::MemData (bytes.data(), std::int64_t (bytes.size()), false)
        , count (counter)
    {
    }
    std::int64_t read (void* destination, std::int64_t n) override
    {
        const std::int64_t got = orvik::MemData::read (destination, n);
        count += got;
        return got;
    }

private:
    std::int64_t& count;
};

TEST (Pupack, TheArchiveIsIndexedOnceAndEachReadChecksItsHeader)
{
    // Many small entries: indexing again for every read would read the whole chain of headers
    // each time.
    Entries entries { { "model.json", "{}" } };
    for (int i = 0; i < 400; ++i)
        entries.emplace_back ("img" + std::to_string (i) + ".png", "p");
    std::string bytes = makeArchive (entries);
    std::int64_t bytesRead = 0;
    Pupack_private p (std::make_unique<CountingStream> (bytes, bytesRead), "");
    ASSERT_EQ (p.getError(), pupackOk);
    const std::int64_t afterOpen = bytesRead;
    EXPECT_LE (afterOpen, std::int64_t (bytes.size()));

    for (int i = 0; i < int (entries.size()); ++i)
    {
        int size = 0;
        char data[2];
        ASSERT_EQ (p.readEntry (i, nullptr, 0, size), pupackOk);
        ASSERT_EQ (p.readEntry (i, data, sizeof (data), size), pupackOk);
    }
    int size = 0;
    ASSERT_EQ (p.readImage (nullptr, 0, size, 200), pupackOk);
    // Per read: its header block and its data, nothing more.
    const std::int64_t perRead = 2 * 512;
    // 401 entries are each read twice and an image is read once; the bound allows three
    // header-and-data pairs per entry.
    EXPECT_LE (bytesRead - afterOpen, std::int64_t (entries.size()) * 3 * perRead);

    // A header that changed on the source after indexing is not trusted.
    const size_t header = 512 * 2; // img0.png's header, after model.json and its block
    ASSERT_EQ (bytes.compare (header, 8, "img0.png"), 0);
    // Renames the indexed entry to img9.png on the source bytes, so that its header no longer
    // matches the index.
    bytes[header + 3] = '9';
    EXPECT_EQ (p.readEntry (1, nullptr, 0, size), pupackBadArchive);
    char buffer[4];
    EXPECT_EQ (p.readEntry (1, buffer, sizeof (buffer), size), pupackBadArchive);
    // Only the altered entry fails; the next one still reads.
    EXPECT_EQ (p.readEntry (2, buffer, sizeof (buffer), size), pupackOk);
}

TEST (Pupack, ChoosingAnImage)
{
    MemoryPackage m (Entries { { "model.json", "{}" },
                               { "img256.png", "256" },
                               { "sub/img512.png", "512" },
                               { "img.png", "zero" },
                               { "._img300.png", "hidden" } });
    const struct
    {
        int requested;
        const char* chosen;
    } cases[] = {
        { 300, "256" }, { 384, "256" },  { 385, "512" }, { 60000, "512" },
        { 0, "zero" },  { 100, "zero" }, { -5, "zero" },
    };
    for (const auto& c : cases)
    {
        int size = 0;
        ASSERT_EQ (m.p().readImage (nullptr, 0, size, c.requested), pupackOk) << c.requested;
        std::string bytes (size_t (size), '\0');
        ASSERT_EQ (m.p().readImage (bytes.data(), bytes.size(), size, c.requested), pupackOk) << c.requested;
        EXPECT_EQ (bytes, c.chosen) << c.requested;
    }

    // Ties keep the entry that comes first.
    MemoryPackage reversed (Entries { { "model.json", "{}" }, { "img512.png", "512" }, { "img256.png", "256" } });
    int size = 0;
    ASSERT_EQ (reversed.p().readImage (nullptr, 0, size, 384), pupackOk);
    EXPECT_EQ (size, 3);
    std::string bytes (3, '\0');
    ASSERT_EQ (reversed.p().readImage (bytes.data(), bytes.size(), size, 384), pupackOk);
    EXPECT_EQ (bytes, "512");

    const struct
    {
        const char* what;
        Entries entries;
        int requested;
    } none[] = {
        { "no images", { { "model.json", "{}" } }, 256 },
        { "too far away", { { "model.json", "{}" }, { "img70000.png", "x" } }, 0 },
        { "huge number", { { "model.json", "{}" }, { "img99999999999999999999.png", "x" } }, 256 },
    };
    for (const auto& c : none)
    {
        MemoryPackage package (c.entries);
        int unchanged = 42;
        EXPECT_EQ (package.p().readImage (nullptr, 0, unchanged, c.requested), pupackNoData) << c.what;
        EXPECT_EQ (unchanged, 42) << c.what;
    }
    MemoryPackage empty (std::string {});
    int unchanged = 42;
    EXPECT_EQ (empty.p().readImage (nullptr, 0, unchanged, 256), pupackNoData);
}

TEST (Pupack, FilePackages)
{
    testsupport::TempDir dir;
    const std::string path = (dir / "voice.ppc").string();
    testsupport::writeFile (path, makeArchive (Entries { { "model.json", fullJson } } + rateFiles ("48000")));

    Pupack package (path);
    EXPECT_EQ (package.getPrivate()->getError(), pupackOk);
    EXPECT_EQ (package.getPrivate()->getPath(), path);
    EXPECT_EQ (package.getIdentifier(), "tidnid");
    EXPECT_TRUE (package.getPrivate()->supportsSampleRate (48000));

    // Neither opened nor waited for: a FIFO would block the open until someone writes to it.
    const auto fifo = dir / "fifo.ppc";
    ASSERT_EQ (mkfifo (fifo.c_str(), 0600), 0);
    Pupack pipe (fifo.string());
    // A FIFO is neither opened nor waited on; it reads as no data, just like a missing file.
    EXPECT_EQ (pipe.getPrivate()->getError(), pupackNoData);

    Pupack missing ((dir / "missing.ppc").string());
    EXPECT_EQ (missing.getPrivate()->getError(), pupackNoData);
    EXPECT_FALSE (missing.getPrivate()->supportsSampleRate (48000));
    int size = 5;
    // A package that failed to open refuses reads as a bad archive and refuses copies without
    // creating the destination file.
    EXPECT_EQ (missing.getPrivate()->readEntry (0, nullptr, 0, size), pupackBadArchive);
    EXPECT_EQ (missing.getPrivate()->saveCopyAs ((dir / "copy.ppc").c_str()), pupackNoDataToCopy);
    EXPECT_FALSE (std::filesystem::exists (dir / "copy.ppc"));
}

TEST (Pupack, CopiedMemoryKeepsNoReferenceToTheBlock)
{
    std::string bytes = makeArchive ({ { "model.json", fullJson }, { "dyn.win", "abc" } });
    // With the last argument true, the package keeps its own bytes, so zeroing the source block
    // afterwards changes nothing it reads.
    Pupack package (bytes.data(), bytes.size(), true);
    std::fill (bytes.begin(), bytes.end(), '\0');
    int size = 0;
    char out[3];
    EXPECT_EQ (package.getPrivate()->readEntry (1, out, sizeof (out), size), pupackOk);
    EXPECT_EQ (std::string (out, 3), "abc");
    EXPECT_EQ (package.getIdentifier(), "tidnid");
}

TEST (Pupack, TruncatedPackagesFailCleanly)
{
    const std::string bytes = makeArchive (Entries { { "model.json", fullJson }, { "dyn.win", std::string (700, 'w') } }
                                           + rateFiles ("16000"));
    // Cuts fall inside the first header, on block boundaries, and within the last blocks; each
    // must fail to open, expose no identifier and offer no image.
    for (size_t cut : { size_t (0), size_t (1), size_t (511), size_t (512), size_t (1024), size_t (1536),
                        bytes.size() - 1024, bytes.size() - 512, bytes.size() - 1 })
    {
        MemoryPackage m (bytes.substr (0, cut));
        EXPECT_NE (m.p().getError(), pupackOk) << cut;
        EXPECT_EQ (m.package.getIdentifier(), "") << cut;
        int size = 0;
        EXPECT_NE (m.p().readImage (nullptr, 0, size, 256), pupackOk) << cut;
    }
}

class PupackCopy : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    std::string source = (dir / "source.ppc").string();
    std::string destination = (dir / "copy.ppc").string();

    // Counts the directory's entries, so tests can show that a copy leaves no stray temporary
    // files.
    size_t filesInDir() const
    {
        return size_t (
            std::distance (std::filesystem::directory_iterator (dir.path), std::filesystem::directory_iterator()));
    }
};

TEST_F (PupackCopy, WritesACleanArchiveOfThePackagesOwnEntries)
{
    testsupport::writeFile (source, makeArchive (Entries { { "model.json", fullJson },
                                                           { "._img256.png", "apple" },
                                                           { "empty", "" },
                                                           { "sub/img256.png", "png" },
                                                           { "dyn.win", "w" } }
                                                 + rateFiles ("44100")));
    Pupack package (source);
    ASSERT_EQ (package.getPrivate()->getError(), pupackOk);
    testsupport::writeFile (destination, "old contents");
    ASSERT_EQ (package.getPrivate()->saveCopyAs (destination.c_str()), pupackOk);
    // The destination is overwritten, and only source and copy remain in the folder.
    EXPECT_EQ (filesInDir(), 2u);

    Pupack copy (destination);
    Pupack_private& c = *copy.getPrivate();
    ASSERT_EQ (c.getError(), pupackOk);
    // The copy drops the "._" entry and the empty one and keeps the others in order; the names
    // listed lose their folder part.
    EXPECT_EQ (c.getEntryNames(), (std::vector<std::string> { "model.json", "img256.png", "dyn.win", "44100.gmm",
                                                              "44100.intragmm", "44100.diffgmm", "44100.gvpf" }));
    EXPECT_EQ (copy.getIdentifier(), package.getIdentifier());
    EXPECT_EQ (c.getSupportedRates(), package.getPrivate()->getSupportedRates());
    EXPECT_EQ (c.getLocalizedString ("title", "zh_TW"), "tw title");
    EXPECT_EQ (c.getModelJsonBytes(), package.getPrivate()->getModelJsonBytes());

    // The full stored name is kept.
    const std::string copied = testsupport::readFile (destination);
    EXPECT_NE (copied.find ("sub/img256.png"), std::string::npos);
}

TEST_F (PupackCopy, MemoryPackagesCanBeWrittenOut)
{
    const std::string bytes = makeArchive ({ { "model.json", fullJson }, { "dyn.win", "w" } });
    Pupack package (bytes.data(), bytes.size(), false);
    ASSERT_EQ (package.getPrivate()->saveCopyAs (destination.c_str()), pupackOk);
    Pupack copy (destination);
    EXPECT_EQ (copy.getIdentifier(), "tidnid");
}

TEST_F (PupackCopy, AFailedCopyLeavesTheDestinationAsItWas)
{
    // A stored name of exactly 100 characters reads fine but cannot be written again.
    const std::string longName (100, 'n');
    testsupport::writeFile (source, makeArchive ({ { "model.json", fullJson } }));
    std::string bytes = testsupport::readFile (source);
    std::string header = bytes.substr (0, 512);
    // A 100-byte name fills the whole name field with no terminator. The checksum is then
    // recomputed and stored as six octal digits, a NUL and a space.
    std::memcpy (header.data(), longName.data(), 100);
    unsigned sum = orvik::Tar::headerChecksum (reinterpret_cast<const unsigned char*> (header.data()));
    std::snprintf (header.data() + 148, 8, "%06o", sum);
    header[155] = ' ';
    // The result is the original header and data, the renamed header, then the data and end blocks
    // again, so the long-named entry becomes the last one.
    bytes = bytes.substr (0, bytes.size() - 1024) + header + bytes.substr (512);
    testsupport::writeFile (source, bytes);

    Pupack package (source);
    ASSERT_EQ (package.getPrivate()->getError(), pupackOk);
    ASSERT_EQ (package.getPrivate()->getEntryNames().back(), longName);

    testsupport::writeFile (destination, "old contents");
    // The copy fails while writing, the existing destination keeps its old contents, and no extra
    // file is left behind.
    EXPECT_EQ (package.getPrivate()->saveCopyAs (destination.c_str()), pupackReadFailed);
    EXPECT_EQ (testsupport::readFile (destination), "old contents");
    EXPECT_EQ (filesInDir(), 2u);

    EXPECT_NE (package.getPrivate()->saveCopyAs ((dir / "no-such-folder" / "copy.ppc").c_str()), pupackOk);
    EXPECT_EQ (filesInDir(), 2u);
}

TEST_F (PupackCopy, CopyingOntoItselfIsRefused)
{
    const std::string bytes = makeArchive ({ { "model.json", fullJson }, { "dyn.win", "w" } });
    testsupport::writeFile (source, bytes);
    Pupack package (source);
    ASSERT_EQ (package.getPrivate()->getError(), pupackOk);
    EXPECT_NE (package.getPrivate()->saveCopyAs (source.c_str()), pupackOk);
    const std::string viaLink = (dir / "link.ppc").string();
    std::filesystem::create_symlink (source, viaLink);
    // A symbolic link to the source is refused as well; the source and the open package are left
    // unchanged.
    EXPECT_NE (package.getPrivate()->saveCopyAs (viaLink.c_str()), pupackOk);
    EXPECT_EQ (testsupport::readFile (source), bytes);
    EXPECT_EQ (package.getIdentifier(), "tidnid");
}

TEST (Pupack, ScrambledModelFilesReadBackWithTheirKeys)
{
    const std::string json = R"({"formatVersion":3,"target":"t"})";
    std::string plain (4808, '\0');
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = char (i * 7);
    std::string stored = plain;
    // The key comes from the description bytes and the extension under the default seed, the same
    // key the reader's caller uses below.
    pupackScramble (stored.data(), stored.size(), pupackFileKey (json.data(), json.size(), ".diffgmm"));

    MemoryPackage m (Entries { { "model.json", json }, { "16000.diffgmm", stored } });
    ASSERT_EQ (m.p().getError(), pupackOk);
    ASSERT_GE (m.p().getFormatVersion(), pupackScrambledFormatVersion);

    int size = 0;
    ASSERT_EQ (m.p().readModelFile (16000, ".diffgmm", nullptr, 0, size), pupackOk);
    std::string read (size_t (size), '\0');
    ASSERT_EQ (m.p().readModelFile (16000, ".diffgmm", read.data(), read.size(), size), pupackOk);
    // readModelFile returns the stored bytes as they are; descrambling is left to the caller.
    EXPECT_EQ (read, stored);
    const auto& description = m.p().getModelJsonBytes();
    pupackDescramble (read.data(), read.size(), pupackFileKey (description.data(), description.size(), ".diffgmm"));
    EXPECT_EQ (read, plain);
}
} // namespace
