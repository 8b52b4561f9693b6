/*
 * Holds the built-in characters and narrators as function-local static tables. Each table is built
 * once, on first call, and every later call returns the same vector. A package is named by joining
 * a character's identifier with a narrator's file code. modelJson writes the JSON for one such
 * pairing: the format numbers, the character's pitch, volume and formant scale, both identifiers,
 * and the English, Japanese and Chinese texts. The helpers quoted, number and texts shape the
 * JSON's strings, numbers and per-language blocks, and none of them keeps state.
 */
#include "tools/voice-models/Characters.h"

#include <cstdio>

namespace voicegen
{
const std::vector<Character>& builtInCharacters()
{
    // A function-local static is initialised once, thread-safely since C++11, and the returned
    // reference stays valid for the rest of the program.
    static const std::vector<Character> cast = {
        { "brindle",
          { "Brindle", "ブリンドル", "布林德尔" },
          { "A slow, kindly hill giant who hums while he stacks boulders.",
            "岩を積みながら鼻歌を歌う、のんびりした優しい丘の巨人。",
            "一边堆石头一边哼歌的慢性子、心地善良的山丘巨人。" },
          0.86,
          -5.0,
          0.60,
          1.10,
          1.00,
          128,
          0xff7a5c3e,
          0 },
        { "marrow",
          { "Captain Marrow", "マロウ船長", "马罗船长" },
          { "A weathered ferry captain with a voice made for foggy harbours.",
            "霧の港に響く声を持つ、年季の入った渡し船の船長。", "饱经风霜的渡船船长，嗓音仿佛为雾中的港口而生。" },
          0.92,
          1.5,
          0.72,
          1.00,
          1.05,
          128,
          0xff2f5f8a,
          1 },
        { "tolvar",
          { "Tolvar", "トルヴァール", "托尔瓦" },
          { "The patient keeper of a library that floats above the clouds.", "雲の上に浮かぶ図書館の、辛抱強い管理人。",
            "一座漂浮在云端的图书馆里耐心的管理员。" },
          0.96,
          -4.0,
          0.85,
          1.00,
          1.00,
          128,
          0xff5b4b8a,
          2 },
        { "nettle",
          { "Nettle", "ネトル", "妮特尔" },
          { "A hedge witch who brews tea for travellers and tells their fortunes.",
            "旅人にお茶を淹れて運勢を占う、生け垣の魔女。", "为旅人煮茶并为他们占卜的树篱女巫。" },
          1.00,
          3.0,
          0.95,
          1.00,
          1.10,
          32,
          0xff3f7a4a,
          3 },
        { "sennet",
          { "Sennet", "セネット", "塞内特" },
          { "The smooth late-night host of a radio station nobody can find on the dial.",
            "誰もダイヤルで見つけられないラジオ局の、なめらかな深夜の司会者。",
            "一家谁也调不到频道的电台里，声音圆润的深夜主持人。" },
          1.03,
          -4.0,
          1.10,
          0.95,
          1.00,
          32,
          0xff8a3f5f,
          4 },
        { "quill",
          { "Quill", "クイル", "奎尔" },
          { "A quick courier who delivers letters across the rooftops.",
            "屋根の上を駆けて手紙を届ける、すばしこい配達人。", "在屋顶间飞奔送信的敏捷信使。" },
          1.07,
          3.0,
          1.25,
          1.00,
          1.05,
          32,
          0xffc07a2a,
          5 },
        { "lumi",
          { "Lumi", "ルミ", "露米" },
          { "A lantern spirit who lights the way for anyone lost at night.", "夜に迷った人の道を照らす、ランタンの精。",
            "为夜里迷路的人照亮道路的灯笼精灵。" },
          1.12,
          -4.0,
          1.40,
          0.90,
          1.10,
          32,
          0xffd8b23a,
          6 },
        { "pipwick",
          { "Pipwick", "ピップウィック", "皮普威克" },
          { "A tinker sprite who cannot leave a clock unopened.",
            "時計を見ると分解せずにはいられない、いたずら好きの修理妖精。", "看到钟表就忍不住拆开的修补小妖。" },
          1.16,
          3.0,
          1.60,
          0.90,
          1.00,
          32,
          0xff3a9aa8,
          7 },
        { "kestrel",
          { "Kestrel", "ケストレル", "凯斯翠尔" },
          { "A young sky rider who races the wind on a paper glider.", "紙のグライダーで風と競う、若い空の騎手。",
            "驾着纸滑翔机与风赛跑的年轻天空骑手。" },
          1.20,
          0.0,
          1.80,
          0.85,
          1.05,
          32,
          0xffb84a3a,
          8 },
    };
    return cast;
}

const std::vector<Narrator>& builtInNarrators()
{
    // This is the same once-only static as the cast above, so the reference returned below can be
    // held by callers.
    static const std::vector<Narrator> narrators = {
        { "low",
          "_lo",
          { "Lower voice", "低めの声", "低音声线" },
          100.0,
          { { "en-us+m3", 38, 160 },
            { "en+m1", 32, 150, true, 0.92 },
            { "en-us+m7", 44, 170, true, 1.08 },
            { "en-us+m4", 36, 155, true, 0.96 },
            { "en+m6", 42, 165, true, 1.04 } } },
        { "high",
          "_hi",
          { "Higher voice", "高めの声", "高音声线" },
          210.0,
          { { "en-us+f2", 62, 160 },
            { "en+f4", 68, 155, true, 0.92 },
            { "en-us+f1", 58, 170, true, 1.08 },
            { "en+f2", 72, 150, true, 0.96 },
            { "en-us+f4", 56, 165, true, 1.04 } } },
    };
    return narrators;
}

// The parts are joined with no separator, so any separator must come from the file code: a file
// code of "_lo" turns "brindle" into "brindle_lo".
std::string packageName (const Character& c, const Narrator& n) { return c.identifier + n.fileCode; }

namespace
{
std::string quoted (const std::string& text)
{
    std::string out = "\"";
    // Reading each byte as unsigned char keeps UTF-8 bytes of 0x80 and up from turning negative
    // and falling into the control-character branch.
    for (unsigned char ch : text)
    {
        if (ch == '"' || ch == '\\')
        {
            out += '\\';
            out += char (ch);
        }
        else if (ch < 0x20)
        {
            char buffer[8];
            std::snprintf (buffer, sizeof buffer, "\\u%04x", ch);
            out += buffer;
        }
        else
        {
            out += char (ch);
        }
    }
    return out + "\"";
}

std::string number (double v)
{
    char buffer[32];
    // %.6g keeps six significant digits and drops trailing zeros, so 0.86 prints as 0.86 and 1.00
    // as 1.
    std::snprintf (buffer, sizeof buffer, "%.6g", v);
    return buffer;
}

std::string texts (const std::string& title, const std::string& target, const std::string& narrator,
                   const std::string& description, const std::string& indent)
{
    // The four lines are joined by commas with none after the last, so the caller appends whatever
    // comma or closing brace follows.
    return indent + "\"title\": " + quoted (title) + ",\n" + indent + "\"target\": " + quoted (target) + ",\n" + indent
           + "\"narrator\": " + quoted (narrator) + ",\n" + indent + "\"description\": " + quoted (description);
}
} // namespace

std::string modelJson (const Character& c, const Narrator& n)
{
    std::string json = "{\n";
    json += "  \"version\": 1,\n";
    json += "  \"formatVersion\": 3,\n";
    json += "  \"pitch\": " + number (c.pitch) + ",\n";
    json += "  \"volume\": " + number (c.volume) + ",\n";
    // Not read by the engine: what voice_bench and the tests hold the package to.
    json += "  \"formantScale\": " + number (c.formantScale) + ",\n";
    json += "  \"targetIdentifier\": " + quoted (c.identifier) + ",\n";
    json += "  \"narratorIdentifier\": " + quoted (n.identifier) + ",\n";
    // The English texts sit at the top level and the other two languages in nested objects. Each
    // title joins the target and narrator names, with ASCII parentheses in English and full-width
    // ones in Japanese and Chinese.
    json += texts (c.name.en + " (" + n.name.en + ")", c.name.en, n.name.en, c.description.en, "  ") + ",\n";
    json += "  \"ja\": {\n"
            + texts (c.name.ja + "（" + n.name.ja + "）", c.name.ja, n.name.ja, c.description.ja, "    ") + "\n  },\n";
    // The last member ends without a trailing comma, which keeps the JSON valid.
    json += "  \"zh\": {\n"
            + texts (c.name.zh + "（" + n.name.zh + "）", c.name.zh, n.name.zh, c.description.zh, "    ") + "\n  }\n";
    json += "}\n";
    return json;
}
} // namespace voicegen
