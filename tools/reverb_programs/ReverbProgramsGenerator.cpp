// Writes "reverb.xml": the six room types of the reverb, each setting room size, damping and
// width. Lines end in CR LF; the values keep the one-decimal form ("0.0", "1.0").
//
// Usage: parlune_reverb_programs <output file>

#include <fstream>
#include <iostream>
#include <string>

namespace
{
struct Program
{
    const char* name;
    const char* roomSize;
    const char* damping;
    const char* width;
};

constexpr Program programs[] = {
    { "ROOM S", "0.4", "0.1", "0.5" }, { "ROOM M", "0.6", "0.1", "0.8" },  { "HALL S", "0.7", "0.3", "0.8" },
    { "HALL M", "0.8", "0.3", "1.0" }, { "HALL L", "0.95", "0.3", "1.0" }, { "PLATE", "0.8", "0.0", "1.0" },
};

std::string parameter (const char* id, const char* value)
{
    // "id" first, "value" second: the reverb reads the attributes by position.
    return std::string ("    <Parameter id=\"") + id + "\" value=\"" + value + "\"/>\r\n";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: parlune_reverb_programs <output file>\n";
        return 2;
    }

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Programs>\r\n";
    for (const auto& p : programs)
    {
        xml += std::string ("  <Program name=\"") + p.name + "\">\r\n";
        xml += parameter ("REVERB_ROOM_SIZE", p.roomSize);
        xml += parameter ("REVERB_DAMPING", p.damping);
        xml += parameter ("REVERB_WIDTH", p.width);
        xml += "  </Program>\r\n";
    }
    xml += "</Programs>"; // no line end after the root

    std::ofstream out (argv[1], std::ios::binary | std::ios::trunc);
    out << xml;
    if (! out)
    {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
