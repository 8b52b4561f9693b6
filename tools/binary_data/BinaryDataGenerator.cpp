// Turns a list of files into the BinaryData module: a header with the named arrays and sizes,
// the lookup table, and one data source per input argument (a list's files share one source),
// so the build knows the sources before the inputs exist and a changed package recompiles alone.
//
// Usage: parlune_binary_data <output folder> <input>...
// An input is either a file, embedded under its own file name, or "@list" naming a text file
// with one path per line (relative paths are taken from the list's folder).
// Outputs are rewritten only when their content changes, so a rerun with the same inputs
// rebuilds nothing.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct Resource
{
    size_t group;
    fs::path path;
    std::string fileName;
    std::string identifier;
    std::string bytes;
};

// File name to identifier: "." and " " become "_", every other character that cannot stand in
// an identifier is dropped ("-" included); a leading digit gets a "_" in front.
std::string makeIdentifier (const std::string& fileName)
{
    std::string id;
    for (char c : fileName)
    {
        if (c == '.' || c == ' ')
            id += '_';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            id += c;
    }
    if (id.empty() || (id[0] >= '0' && id[0] <= '9'))
        id = "_" + id;
    return id;
}

// The lookup hash: bytes taken as signed 8-bit values, wrapping at 2^32.
uint32_t hashName (const std::string& name)
{
    uint32_t h = 0;
    for (char c : name)
        h = 31u * h + (uint32_t) (int32_t) (signed char) c;
    return h;
}

bool readFile (const fs::path& path, std::string& out)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool writeIfChanged (const fs::path& path, const std::string& content)
{
    std::string existing;
    if (readFile (path, existing) && existing == content)
        return true;
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool> (out);
}

// A string literal is far cheaper for the compiler than a list of integers; three-digit octal
// escapes never swallow a following digit.
std::string toLiteral (const std::string& bytes)
{
    std::string s;
    s.reserve (bytes.size() * 3 + bytes.size() / 24);
    s += "\"";
    int column = 0;
    for (unsigned char c : bytes)
    {
        if (column >= 100)
        {
            s += "\"\n\"";
            column = 0;
        }
        if (c == '"' || c == '\\')
        {
            s += '\\';
            s += (char) c;
            column += 2;
        }
        else if (c >= 32 && c < 127 && c != '?')
        {
            s += (char) c;
            ++column;
        }
        else
        {
            char buf[8];
            std::snprintf (buf, sizeof buf, "\\%03o", c);
            s += buf;
            column += 4;
        }
    }
    s += "\"";
    return s;
}

std::string quoted (const std::string& text)
{
    std::string s = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            s += '\\';
        s += c;
    }
    return s + "\"";
}

bool addInputs (const std::string& arg, size_t group, std::vector<Resource>& resources)
{
    if (! arg.empty() && arg[0] == '@')
    {
        fs::path listPath (arg.substr (1));
        std::ifstream list (listPath);
        if (! list)
        {
            std::cerr << "cannot read list " << listPath << "\n";
            return false;
        }
        std::string line;
        while (std::getline (list, line))
        {
            if (! line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            fs::path p (line);
            if (p.is_relative())
                p = listPath.parent_path() / p;
            resources.push_back ({ group, p, {}, {}, {} });
        }
        return true;
    }
    resources.push_back ({ group, fs::path (arg), {}, {}, {} });
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: parlune_binary_data <output folder> <file | @list>...\n";
        return 2;
    }

    const fs::path outDir (argv[1]);
    std::vector<Resource> resources;
    const size_t groups = (size_t) (argc - 2);
    for (size_t g = 0; g < groups; ++g)
        if (! addInputs (argv[g + 2], g, resources))
            return 1;

    std::map<std::string, std::string> identifiers;
    std::map<uint32_t, std::string> hashes;
    for (auto& r : resources)
    {
        r.fileName = r.path.filename().string();
        r.identifier = makeIdentifier (r.fileName);
        if (! readFile (r.path, r.bytes))
        {
            std::cerr << "cannot read " << r.path << "\n";
            return 1;
        }
        if (r.bytes.size() > 0x7fffffffu)
        {
            std::cerr << r.path << " is too large\n";
            return 1;
        }
        // The hash alone selects a resource at run time, so two names must never share one.
        if (! identifiers.emplace (r.identifier, r.fileName).second)
        {
            std::cerr << "resource name " << r.identifier << " is used by " << identifiers[r.identifier] << " and "
                      << r.fileName << "\n";
            return 1;
        }
        if (! hashes.emplace (hashName (r.identifier), r.identifier).second)
        {
            std::cerr << "resource names " << hashes[hashName (r.identifier)] << " and " << r.identifier
                      << " have the same hash\n";
            return 1;
        }
    }

    std::error_code ec;
    fs::create_directories (outDir, ec);

    std::ostringstream header;
    header << "#pragma once\n// Generated by parlune_binary_data; do not edit.\n\nnamespace BinaryData\n{\n";
    for (auto& r : resources)
        header << "    extern const char " << r.identifier << "[];\n    const int " << r.identifier
               << "Size = " << r.bytes.size() << ";\n\n";
    header
        << "    // Number of embedded resources.\n    const int namedResourceListSize = " << resources.size()
        << ";\n\n    // Resource names, in table order.\n    extern const char* namedResourceList[];\n\n"
        << "    // File names, index for index with namedResourceList.\n    extern const char* resourceFileNames[];\n\n"
        << "    // The bytes of the named resource and their count; null and 0 for a null or unknown name.\n"
        << "    const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);\n}\n";
    if (! writeIfChanged (outDir / "BinaryData.h", header.str()))
        return 1;

    std::ostringstream table;
    table << "// Generated by parlune_binary_data; do not edit.\n#include \"BinaryData.h\"\n\nnamespace BinaryData\n{\n"
          << "const char* getNamedResource (const char* resourceNameUTF8, int& numBytes)\n{\n"
          << "    unsigned int hash = 0;\n\n    if (resourceNameUTF8 != nullptr)\n"
          << "        while (*resourceNameUTF8 != 0)\n"
          << "            hash = 31u * hash + (unsigned int) (int) (signed char) *resourceNameUTF8++;\n\n"
          << "    switch (hash)\n    {\n";
    for (auto& r : resources)
        table << "        case 0x" << std::hex << hashName (r.identifier) << std::dec
              << "u: numBytes = " << r.identifier << "Size; return " << r.identifier << ";\n";
    table << "        default: break;\n    }\n\n    numBytes = 0;\n    return nullptr;\n}\n\n"
          << "const char* namedResourceList[] =\n{\n";
    for (auto& r : resources)
        table << "    " << quoted (r.identifier) << ",\n";
    table << "};\n\nconst char* resourceFileNames[] =\n{\n";
    for (auto& r : resources)
        table << "    " << quoted (r.fileName) << ",\n";
    table << "};\n}\n";
    if (! writeIfChanged (outDir / "BinaryData.cpp", table.str()))
        return 1;

    for (size_t g = 0; g < groups; ++g)
    {
        // Declared here rather than through the header, so a size change elsewhere does not
        // recompile this source.
        std::string source = "// Generated by parlune_binary_data; do not edit.\n\nnamespace BinaryData\n{\n";
        for (auto& r : resources)
            if (r.group == g)
                source += "// " + r.fileName + "\nextern const char " + r.identifier + "[];\nconst char " + r.identifier
                          + "[] =\n" + toLiteral (r.bytes) + ";\n\n";
        source += "}\n";
        if (! writeIfChanged (outDir / ("BinaryData_" + std::to_string (g) + ".cpp"), source))
            return 1;
    }

    // Sources left over from a longer list would only be dead weight; remove them.
    for (size_t i = groups;; ++i)
    {
        auto stale = outDir / ("BinaryData_" + std::to_string (i) + ".cpp");
        if (! fs::exists (stale))
            break;
        fs::remove (stale, ec);
    }
    return 0;
}
