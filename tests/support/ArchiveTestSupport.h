#pragma once
// Builders and temporary files shared by the stream, archive and package tests.

#include "tests/support/VoicePackages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
using Entries = ArchiveEntries;

inline std::string readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

inline void writeFile (const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (bytes.data(), std::streamsize (bytes.size()));
}

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "parlune-test-XXXXXX").string();
        if (mkdtemp (pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create a temporary folder";
        path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }
    std::filesystem::path operator/ (const std::string& name) const { return path / name; }

    std::filesystem::path path;
};

// Output of a shell command, and its exit status.
inline std::pair<int, std::string> run (const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen (command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = fread (buffer, 1, sizeof (buffer), pipe)) > 0)
            out.append (buffer, n);
        const int status = pclose (pipe);
        return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, out };
    }
    return { -1, out };
}
} // namespace testsupport
