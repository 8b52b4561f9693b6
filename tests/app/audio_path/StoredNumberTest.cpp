/*
 * Checks how numbers are written to and read from settings: formatStoredNumber's text,
 * ProcessorSetup's XML attributes, and the selector's per-package values, which survive a restart
 * through testsupport::Launch. A value with a nonzero decimal exponent is written in
 * mantissa-exponent form and the rest are written plain, and either form reads back. Loading also
 * guards against damaged text: values that are not finite fall back to a default and finite ones
 * are limited to their range. Nested scopes close one Launch before the next starts, so each run
 * sees what the previous one stored.
 */
#include "services/StoredNumber.h"
#include "audio/ProcessorSetup.h"

#include "tests/support/PupackTestSupport.h"

#include <gtest/gtest.h>

TEST (StoredNumber, WritesTheStoredFormAndReadsBothForms)
{
    // Values whose decimal exponent is zero are written plain and the rest take an exponent; a
    // float widened to double shows every double digit, as 0.1f does.
    const std::pair<double, const char*> rows[] = {
        { 0.5, "5.0e-1" },
        { 1.0, "1.0" },
        { 0.0, "0.0" },
        { 12.0, "1.2e1" },
        { -3.5, "-3.5" },
        { 0.25, "2.5e-1" },
        { 100.0, "1.0e2" },
        { -0.001, "-1.0e-3" },
        { 9.75, "9.75" },
        { (double) 0.1f, "1.000000014901161e-1" },
        { (double) -6.7f, "-6.699999809265137" },
        { 0.0625, "6.25e-2" },
        { 123456.0, "1.23456e5" },
    };
    for (const auto& [value, text] : rows)
    {
        EXPECT_EQ (ambrel::formatStoredNumber (value), text) << value;
        // The values stored are floats: they come back exactly.
        EXPECT_EQ ((float) juce::String (text).getDoubleValue(), (float) value) << text;
    }

    // JUCE's attribute reader accepts both forms alike.
    juce::XmlElement e ("X");
    e.setAttribute ("A", "5.0e-1");
    e.setAttribute ("B", "0.5");
    EXPECT_EQ (e.getDoubleAttribute ("A"), 0.5);
    EXPECT_EQ (e.getDoubleAttribute ("B"), 0.5);
}

TEST (ProcessorSetup, SavesInTableOrderAndReadsBothNumberForms)
{
    ProcessorSetup setup;
    setup.reverbProgram = 4;
    setup.voiceOffsetGainLevel = 0.25f;
    // Only reverbProgram and voiceOffsetGainLevel are changed; the other attributes show what a
    // fresh ProcessorSetup holds.
    const auto e = setup.save();
    // Attribute order follows the setup's table, and the program number is written as a plain
    // integer.
    EXPECT_EQ (e->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()).trim(),
               R"(<PROCESSORSETUP VoiceMuteState="0.0" BGMMuteState="0.0" DuckingChoice="0.0" )"
               R"(ReverbLevel="1.000000014901161e-1" ReverbProgram="4" VoiceLarynthBypass="0.0" )"
               R"(VoiceLarynthCoefficientGV="1.0" VoiceOffsetGainLevel="2.5e-1" NoiseGateLevel="0.0" )"
               R"(MixerInputBLevel="1.0" MixerOutputLevel="1.0"/>)");

    ProcessorSetup reloaded;
    reloaded.load (*e);
    // Relies on ProcessorSetup's equality to compare every field.
    EXPECT_EQ (reloaded, setup);

    // Older or hand-edited files may hold the plain form.
    juce::XmlElement plain ("PROCESSORSETUP");
    plain.setAttribute ("ReverbLevel", "0.5");
    plain.setAttribute ("MixerOutputLevel", "5.0e-1");
    // The same setup is loaded again; only the two attributes present are checked.
    reloaded.load (plain);
    EXPECT_EQ (reloaded.reverbLevel, 0.5f);
    EXPECT_EQ (reloaded.mixerOutputLevel, 0.5f);
}

// The selection's offset gain and GV coefficient are stored in the same form and come back
// unchanged after a restart; a file holding the plain form reads alike.
TEST (StoredNumber, SelectionValuesRoundTripThroughTheSettingsFile)
{
    // A separate home folder, so the installed package and settings stay apart from any others.
    testsupport::ScopedHome home;
    const auto package = testsupport::makePackage (home.folder.getChildFile ("drops/quill.ppc"), { "Quill", "Soft" });
    {
        testsupport::Launch run (RunMode::normal);
        ASSERT_TRUE (run.start().install (package.getFullPathName()));
    }

    // Finds the package's stored element in the normal-mode section, or null if either is absent.
    const auto storedValues = [] (testsupport::Launch& run) -> juce::XmlElement*
    {
        auto* section = run.store.getSection ("PupackMetaDataForNormal");
        return section != nullptr ? section->getChildByAttribute ("Identifier", "quillsoft") : nullptr;
    };

    struct Row
    {
        float offset, gv;
        const char* offsetText;
        const char* gvText;
    };
    // Each row pairs values with the text they must be stored as, following the same rule as
    // formatStoredNumber.
    const Row rows[] {
        { -3.5f, 0.5f, "-3.5", "5.0e-1" },
        { 12.0f, 1.0f, "1.2e1", "1.0" },
        { 0.0f, 0.0f, "0.0", "0.0" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.offsetText);
        {
            testsupport::Launch run (RunMode::normal);
            run.start();
            auto& selector = run.selector();
            selector.rebuildItems();
            selector.setOffsetDecibel ("quillsoft", row.offset);
            selector.setCoefficientGV ("quillsoft", row.gv);
            // Writes the values into the store that is read just below.
            selector.saveProperties();

            auto* stored = storedValues (run);
            ASSERT_NE (stored, nullptr);
            EXPECT_EQ (stored->getStringAttribute ("OffsetDecibel"), row.offsetText);
            EXPECT_EQ (stored->getStringAttribute ("CoefficientGV"), row.gvText);
        }

        // A new run, started after the previous one closed, must read the values back exactly.
        testsupport::Launch restarted (RunMode::normal);
        restarted.start();
        restarted.selector().rebuildItems();
        EXPECT_EQ (restarted.selector().getOffsetDecibel ("quillsoft"), row.offset);
        EXPECT_EQ (restarted.selector().getCoefficientGV ("quillsoft"), row.gv);
    }

    testsupport::Launch edited (RunMode::normal);
    edited.start();
    auto* stored = storedValues (edited);
    ASSERT_NE (stored, nullptr);
    // The in-memory store is edited before the selector rebuilds, as a hand-edited file would be
    // read.
    stored->setAttribute ("OffsetDecibel", "-0.5");
    stored->setAttribute ("CoefficientGV", "2.5e-1");
    edited.selector().rebuildItems();
    EXPECT_EQ (edited.selector().getOffsetDecibel ("quillsoft"), -0.5f);
    EXPECT_EQ (edited.selector().getCoefficientGV ("quillsoft"), 0.25f);
    // Rebuilding writes the value back in the stored form.
    EXPECT_EQ (storedValues (edited)->getStringAttribute ("OffsetDecibel"), "-5.0e-1");
}

namespace
{
// What a stored text reads as for a value with this default and range.
struct StoredText
{
    const char* text;
    double expected; // used when useDefault is false
    bool useDefault;
};

// Cases for a given range: not-a-number, the infinities and 1e999, which overflows to infinity,
// take the default; large finite values are limited to the range ends; 0.25 lies inside both
// ranges used and is kept.
std::vector<StoredText> storedTexts (double minimum, double maximum)
{
    return {
        { "nan", 0, true },          { "-nan", 0, true },         { "NaN", 0, true },
        { "inf", 0, true },          { "-inf", 0, true },         { "1e999", 0, true },
        { "-1e999", 0, true },       { "1e300", maximum, false }, { "-1e300", minimum, false },
        { "1.5e3", maximum, false }, { "-40", minimum, false },   { "2.5e-1", 0.25, false },
    };
}
} // namespace

// A hand-edited or damaged settings file can hold any text where a number belongs; what a
// control receives is finite and within its range (a NaN made a slider and its value chase each
// other for ever).
TEST (ProcessorSetup, NumbersThatAreNotFiniteTakeTheirDefaultAndTheOthersAreLimited)
{
    const struct
    {
        const char* name;
        // Pointer to the float member the attribute loads into, so one loop covers every field.
        float ProcessorSetup::*field;
        double defaultValue;
    } fields[] = {
        { "VoiceMuteState", &ProcessorSetup::voiceMuteState, 0.0 },
        { "BGMMuteState", &ProcessorSetup::bgmMuteState, 0.0 },
        { "DuckingChoice", &ProcessorSetup::duckingChoice, 0.0 },
        { "ReverbLevel", &ProcessorSetup::reverbLevel, 0.3 },
        { "VoiceLarynthBypass", &ProcessorSetup::voiceLarynthBypass, 0.0 },
        { "VoiceLarynthCoefficientGV", &ProcessorSetup::voiceLarynthCoefficientGV, 1.0 },
        { "VoiceOffsetGainLevel", &ProcessorSetup::voiceOffsetGainLevel, 0.5 },
        { "NoiseGateLevel", &ProcessorSetup::noiseGateLevel, 0.5 },
        { "MixerInputBLevel", &ProcessorSetup::mixerInputBLevel, 1.0 },
        { "MixerOutputLevel", &ProcessorSetup::mixerOutputLevel, 1.0 },
    };

    for (const auto& field : fields)
    {
        // Every field here has a 0 to 1 range.
        for (const auto& stored : storedTexts (0.0, 1.0))
        {
            SCOPED_TRACE (testing::Message() << field.name << "=\"" << stored.text << '"');
            juce::XmlElement element ("PROCESSORSETUP");
            // Each element holds only the one attribute under test; the others are absent.
            element.setAttribute (field.name, stored.text);

            ProcessorSetup setup;
            setup.load (element);
            EXPECT_EQ (setup.*field.field, (float) (stored.useDefault ? field.defaultValue : stored.expected));
        }
    }
}

TEST (StoredNumber, SelectionValuesThatAreNotFiniteTakeTheirDefaultAndTheOthersAreLimited)
{
    testsupport::ScopedHome home;
    const auto package = testsupport::makePackage (home.folder.getChildFile ("drops/quill.ppc"), { "Quill", "Soft" });
    {
        testsupport::Launch run (RunMode::normal);
        ASSERT_TRUE (run.start().install (package.getFullPathName()));
        // Rebuilding and saving creates the package's stored element that the later runs edit.
        run.selector().rebuildItems();
        run.selector().saveProperties();
    }

    // Offset gain -12 to 12 dB, GV coefficient 0 to 1; both read 0 when missing.
    const struct
    {
        const char* name;
        double minimum, maximum;
    } values[] = { { "OffsetDecibel", -12.0, 12.0 }, { "CoefficientGV", 0.0, 1.0 } };

    for (const auto& value : values)
    {
        for (const auto& stored : storedTexts (value.minimum, value.maximum))
        {
            SCOPED_TRACE (testing::Message() << value.name << "=\"" << stored.text << '"');
            testsupport::Launch run (RunMode::normal);
            run.start();
            auto* section = run.store.getSection ("PupackMetaDataForNormal");
            auto* child = section != nullptr ? section->getChildByAttribute ("Identifier", "quillsoft") : nullptr;
            ASSERT_NE (child, nullptr);
            // Damaged text goes into the store before the selector reads it.
            child->setAttribute (value.name, stored.text);

            auto& selector = run.selector();
            selector.rebuildItems();
            const float read = juce::String (value.name) == "OffsetDecibel" ? selector.getOffsetDecibel ("quillsoft")
                                                                            : selector.getCoefficientGV ("quillsoft");
            // Both values default to 0, so text that is not finite reads as 0.
            EXPECT_EQ (read, (float) (stored.useDefault ? 0.0 : stored.expected));
        }
    }
}
