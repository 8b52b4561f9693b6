/*
 * Tests the wrapped model buffer format and the loaders built on it. The format has a label and a
 * byte size in the header, followed by the values. gmm_load checks value counts, finiteness and
 * variance signs; gvpf_read checks the row shape; and ModelFileBuffer::load pulls rate files out
 * of a tar package, descrambling them for format 3. testsupport::wrapped puts raw values behind
 * the header. Each loader reports an error code and prints a diagnostic, which the tests capture
 * with CapturedLines and match against expected text.
 */
#include "tests/support/QuietDiagnostics.h"
#include "tests/support/SptkReference.h"
#include "tests/support/TestModels.h"

#include "engine/GmmMap.h"
#include "engine/GvMatrix.h"
#include "engine/ModelFileBuffer.h"
#include "package/Pupack.h"
#include "package/PupackKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using testsupport::wrapped;

TEST (ModelFile, WrappedBufferHeaderAndSize)
{
    std::vector<double> values { 1.5, -2.0, 3.25 };
    auto buffer = wrapped (values);
    ASSERT_NE (buffer.data, nullptr);
    EXPECT_EQ (std::string (model_file_label (buffer.data)), "lrx");
    EXPECT_TRUE (is_wrapped_model_buffer (buffer.data));
    // The size is in bytes, 3 doubles giving 24, and the size field starts at byte 4, right after
    // the label.
    EXPECT_EQ (model_file_size (buffer.data), 24);
    EXPECT_EQ (buffer.data[4], 24);
    EXPECT_EQ (model_file_values (buffer.data), values);

    // A size field of all one bits reads as negative, so the size is reported as 0 and no values
    // are returned.
    unsigned char negative[8] = { 'l', 'r', 'x', 0, 0xff, 0xff, 0xff, 0xff };
    EXPECT_EQ (model_file_size (negative), 0);
    EXPECT_TRUE (model_file_values (negative).empty());
}

TEST (ModelFile, GmmValueCountsAndValuesAreChecked)
{
    const int order = 2; // 21 values per mixture
    auto good = testsupport::gmmValues (order, 2, [] (int, int) { return testsupport::Mixture {}; });
    ASSERT_EQ (good.size(), 42u);

    struct Case
    {
        const char* name;
        std::vector<double> values;
        int expected;
        const char* message;
    };
    auto with = [&] (std::size_t index, double value)
    {
        auto v = good;
        v[index] = value;
        return v;
    };
    // These come to 18 and 34, so the target variance case changes index 37, inside the second
    // 21-value mixture.
    const std::size_t varXAt = 2 + 2 * 2 * 4, varYAt = 2 + 4 * 2 * 4;
    const Case cases[] = {
        { "two mixtures", good, modelFileOk, "" },
        { "one value more",
          [&]
          {
              auto v = good;
              v.push_back (1.0);
              return v;
          }(),
          modelFileBadCount, "Error get_paramvec [43], class [2], dimension X[4] Y[4], all diag covs\n" },
        { "one value less", std::vector<double> (good.begin(), good.end() - 1), modelFileBadCount,
          "Error get_paramvec [41], class [1], dimension X[4] Y[4], all diag covs\n" },
        { "fewer than one mixture", std::vector<double> (5, 1.0), modelFileBadCount, "class [0]" },
        { "empty", {}, modelFileEmpty, "Error GMM parameter; lrx\n" },
        { "not a number", with (7, std::nan ("")), modelFileNotFinite, "not finite" },
        { "infinite", with (0, std::numeric_limits<double>::infinity()), modelFileNotFinite, "not finite" },
        { "zero source variance", with (varXAt, 0.0), modelFileBadVariance, "not positive" },
        { "negative target variance", with (varYAt + 3, -1.0), modelFileBadVariance, "not positive" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::CapturedLines diagnostics;
        auto buffer = wrapped (c.values);
        int error = -1;
        // Source and target dimensions are both twice the order, matching the X[4] Y[4] in the
        // messages. The error code is written through the reference, and parameters come back only
        // on success.
        auto params = gmm_load (buffer.data, 2 * order, 2 * order, error);
        EXPECT_EQ (error, c.expected);
        EXPECT_EQ (params != nullptr, c.expected == modelFileOk);
        if (c.expected != modelFileOk)
        {
            EXPECT_TRUE (diagnostics.contains (c.message));
        }
    }

    testsupport::CapturedLines diagnostics;
    // A file name with no wrapped header must be refused as not wrapped, with no parameters
    // returned.
    const unsigned char notWrapped[8] = "x.gmm";
    int error = 0;
    EXPECT_EQ (gmm_load (notWrapped, 4, 4, error), nullptr);
    EXPECT_EQ (error, modelFileNotWrapped);
}

TEST (ModelFile, FullSizeGmmLoadsItsMixtures)
{
    // 32 mixtures of order 60: 153856 bytes.
    auto values = testsupport::gmmValues (60, 32, [] (int, int) { return testsupport::Mixture {}; });
    // Each mixture of order 60 holds 1 + 10 * 60 = 601 doubles, so 32 mixtures take 19232 doubles,
    // or 153856 bytes.
    ASSERT_EQ (values.size() * 8, 153856u);
    auto buffer = wrapped (values);
    int error = -1;
    auto params = gmm_load (buffer.data, 120, 120, error);
    ASSERT_EQ (error, modelFileOk);
    EXPECT_EQ (params->mixtures, 32);
}

TEST (ModelFile, GvMatrixShapesAreChecked)
{
    const int order = 3;
    struct Case
    {
        const char* name;
        std::vector<double> values;
        int expected;
        const char* message;
    };
    // gvValues yields two rows of the order's width. Any whole multiple of the order with at least
    // two rows is accepted, one row is too few, and seven values fit no row width.
    const Case cases[] = {
        { "scale and bias", testsupport::gvValues (order, 1.2, -0.1), modelFileOk, "" },
        { "three rows", std::vector<double> (9, 1.0), modelFileOk, "" },
        { "single row", std::vector<double> (3, 1.0), modelFileTooFewRows, "Can't read GV postfilter file: lrx\n" },
        { "not a multiple", std::vector<double> (7, 1.0), modelFileBadCount, "wrong data format: lrx\n" },
        { "empty", {}, modelFileEmpty, "Can't read GV postfilter file: lrx\n" },
        { "not finite", { 1, 1, 1, 0, std::nan (""), 0 }, modelFileNotFinite, "Can't read GV postfilter file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::CapturedLines diagnostics;
        auto buffer = wrapped (c.values);
        DMAT* gv = nullptr;
        EXPECT_EQ (gvpf_read (buffer.data, order, gv), c.expected);
        if (c.expected == modelFileOk)
        {
            ASSERT_NE (gv, nullptr);
            EXPECT_EQ (gv->rows, static_cast<int> (c.values.size()) / order);
            EXPECT_EQ (gv->cols, order);
            // Rows are stored one after another, so row 1, column 2 is value 1 * 3 + 2 = 5.
            EXPECT_EQ (gv->data[1][2], c.values[5]);
        }
        else
        {
            EXPECT_EQ (gv, nullptr);
            EXPECT_TRUE (diagnostics.contains (c.message));
        }
        dmat_free (gv);
    }
}

namespace
{
// Writes a package folder and archives it with the system's tar, scrambling the rate files
// when the format asks for it.
std::vector<unsigned char> makePackage (const std::filesystem::path& folder, double formatVersion,
                                        const std::vector<double>& gmm)
{
    std::filesystem::create_directories (folder / "pkg");
    // std::to_string writes the version with six decimals, for example 2.000000, and the package
    // must still parse it as a number.
    std::string json = "{\"formatVersion\":" + std::to_string (formatVersion)
                       + ",\"targetIdentifier\":\"t\",\"narratorIdentifier\":\"n\"}";
    auto write = [&] (const std::string& name, std::vector<unsigned char> bytes)
    {
        std::ofstream out (folder / "pkg" / name, std::ios::binary);
        out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    };
    auto bytesOf = [] (const std::vector<double>& v)
    {
        std::vector<unsigned char> b (v.size() * 8);
        std::memcpy (b.data(), v.data(), b.size());
        return b;
    };
    write ("model.json", std::vector<unsigned char> (json.begin(), json.end()));
    write ("dyn.win", bytesOf (testsupport::deltaWindow()));
    for (const char* extension : { ".gmm", ".intragmm", ".diffgmm", ".gvpf" })
    {
        // The same values go into all four rate files. From the scrambled format on, each file is
        // scrambled with a key derived from model.json's bytes and the file's extension, so the
        // reader must derive the same key.
        auto bytes = bytesOf (gmm);
        if (formatVersion >= pupackScrambledFormatVersion)
            pupackScramble (bytes.data(), bytes.size(), pupackFileKey (json.data(), json.size(), extension));
        write (std::string ("16000") + extension, bytes);
    }
    auto archive = folder / "test.ppc";
    // The ustar format with a blocking factor of 1 keeps the archive in plain 512-byte records
    // with no extra padding blocks.
    auto command = "tar --format=ustar -b 1 -cf '" + archive.string() + "' -C '" + (folder / "pkg").string()
                   + "' model.json dyn.win 16000.gmm 16000.intragmm 16000.diffgmm 16000.gvpf";
    // A nonzero exit status means the archive was not written, and every later check would fail.
    EXPECT_EQ (std::system (command.c_str()), 0);
    std::ifstream in (archive, std::ios::binary);
    return std::vector<unsigned char> (std::istreambuf_iterator<char> (in), {});
}
} // namespace

TEST (ModelFile, LoadsFromPackagesDescramblingFormatThree)
{
    auto values = testsupport::constantGmm (2, 1, 0.75);
    for (double format : { 2.0, 3.0 })
    {
        SCOPED_TRACE (format);
        testsupport::CapturedLines diagnostics;
        testsupport::TempFolder temp;
        const auto& folder = temp.path;
        ASSERT_FALSE (folder.empty());
        auto bytes = makePackage (folder, format, values);
        Pupack package (bytes.data(), bytes.size(), true);
        auto* p = package.getPrivate();
        ASSERT_NE (p, nullptr);
        // The captured first diagnostic line is added to the failure message to show why parsing
        // failed.
        ASSERT_TRUE (p->ensureParsed()) << p->getError() << " "
                                        << (diagnostics.lines.empty() ? "" : diagnostics.lines[0]);
        for (const char* extension : { ".gmm", ".intragmm", ".diffgmm", ".gvpf" })
        {
            ModelFileBuffer buffer;
            ASSERT_EQ (buffer.load (*p, 16000.0, extension), 0) << extension;
            // The length is in bytes, and for format 3 the values must come back exactly as
            // written, proving the descrambling.
            EXPECT_EQ (buffer.length, static_cast<int> (values.size() * 8));
            EXPECT_EQ (model_file_values (buffer.data), values) << extension;
        }
        ModelFileBuffer missing;
        // The package holds no 44100 Hz files, so loading one must fail.
        EXPECT_NE (missing.load (*p, 44100.0, ".gmm"), 0);
    }
}
