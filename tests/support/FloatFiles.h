#pragma once
// Raw float32 files, the form the SPTK command-line tools read and write. No test framework, so
// the benchmarks use it too.

#include <filesystem>
#include <fstream>
#include <vector>

namespace testsupport
{
inline void writeFloats (const std::filesystem::path& file, const std::vector<double>& values)
{
    std::vector<float> f (values.begin(), values.end());
    std::ofstream out (file, std::ios::binary);
    out.write (reinterpret_cast<const char*> (f.data()), static_cast<std::streamsize> (f.size() * sizeof (float)));
}

inline std::vector<double> readFloats (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    std::vector<double> values;
    float f;
    while (in.read (reinterpret_cast<char*> (&f), sizeof f))
        values.push_back (f);
    return values;
}
} // namespace testsupport
