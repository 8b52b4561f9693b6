// Writes the translation files "en.tra", "ja.tra" and "zh.tra" from texts.tsv, in the
// framework's translation-file format: a comment header, "language:" and "countries:", then
// one quoted key = quoted text per line, grouped under "// GROUP:" comments. All three files
// hold the same keys in the same order.
//
// Usage: parlune_translations <texts.tsv> <output folder> [KEY=ADDRESS ...]
//
// Each KEY=ADDRESS gives a help page address of the [URL] group for every language, in place of
// the table's (which ships empty); "{lang}" in it becomes the language code.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct Entry
{
    std::string group, key, en, ja, zh;
};

std::vector<std::string> splitTabs (const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        auto tab = line.find ('\t', start);
        fields.push_back (line.substr (start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Inside the quotes only a double quote needs escaping; "\n" in the table is already the
// file format's line break.
std::string quote (const std::string& text)
{
    std::string s = "\"";
    for (char c : text)
    {
        if (c == '"')
            s += '\\';
        s += c;
    }
    return s + "\"";
}

struct Language
{
    const char* code;
    const char* name;
    std::string Entry::*text;
};

// The group whose texts are web addresses: empty means the build has no page for that link.
const char* const addressGroup = "URL";

std::string withLanguage (std::string address, const std::string& code)
{
    const std::string placeholder = "{lang}";
    for (auto at = address.find (placeholder); at != std::string::npos; at = address.find (placeholder, at))
    {
        address.replace (at, placeholder.size(), code);
        at += code.size();
    }
    return address;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: parlune_translations <texts.tsv> <output folder> [KEY=ADDRESS ...]\n";
        return 2;
    }

    std::ifstream in (argv[1], std::ios::binary);
    if (! in)
    {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }

    std::vector<Entry> entries;
    std::set<std::string> keys;
    std::string group, line;
    int lineNumber = 0;
    while (std::getline (in, line))
    {
        ++lineNumber;
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']')
        {
            group = line.substr (1, line.size() - 2);
            continue;
        }
        auto f = splitTabs (line);
        const bool mayBeEmpty = group == addressGroup;
        if (group.empty() || f.size() < 3 || f.size() > 4 || f[0].empty()
            || (! mayBeEmpty && (f[1].empty() || f[2].empty() || (f.size() == 4 && f[3].empty()))))
        {
            std::cerr << argv[1] << ":" << lineNumber << ": expected key, English, Japanese [, Chinese]\n";
            return 1;
        }
        if (! keys.insert (f[0]).second)
        {
            std::cerr << argv[1] << ":" << lineNumber << ": key " << f[0] << " appears twice\n";
            return 1;
        }
        entries.push_back ({ group, f[0], f[1], f[2], f.size() == 4 ? f[3] : f[1] });
    }

    const Language languages[] = {
        { "en", "English", &Entry::en },
        { "ja", "Japanese", &Entry::ja },
        { "zh", "Chinese (English texts)", &Entry::zh },
    };

    for (int i = 3; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const auto equals = argument.find ('=');
        const auto key = argument.substr (0, equals);
        Entry* entry = nullptr;
        for (auto& e : entries)
            if (e.key == key && e.group == addressGroup)
                entry = &e;

        if (equals == std::string::npos || entry == nullptr)
        {
            std::cerr << "not an address of the " << addressGroup << " group: " << argument << "\n";
            return 1;
        }

        for (const auto& lang : languages)
            (*entry).*lang.text = withLanguage (argument.substr (equals + 1), lang.code);
    }

    std::error_code ec;
    fs::create_directories (argv[2], ec);
    for (const auto& lang : languages)
    {
        std::ostringstream out;
        out << "// Parlune translation file: " << lang.name << "\n"
            << "// Version: v1.23\n"
            << "// Last update: 2026-12-12\n\n"
            << "language: " << lang.code << "\n"
            << "countries: " << lang.code << "\n";
        std::string current;
        for (const auto& e : entries)
        {
            if (e.group != current)
            {
                out << "\n// GROUP: " << e.group << "\n";
                current = e.group;
            }
            out << quote (e.key) << " = " << quote (e.*lang.text) << "\n";
        }
        auto path = fs::path (argv[2]) / (std::string (lang.code) + ".tra");
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (! file)
        {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
