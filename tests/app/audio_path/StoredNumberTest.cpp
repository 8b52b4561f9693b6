#include "services/StoredNumber.h"
#include "audio/ProcessorSetup.h"

#include "tests/support/PupackTestSupport.h"

#include <gtest/gtest.h>

TEST (StoredNumber, WritesTheStoredFormAndReadsBothForms)
{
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
    const auto e = setup.save();
    EXPECT_EQ (e->toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()).trim(),
               R"(<PROCESSORSETUP VoiceMuteState="0.0" BGMMuteState="0.0" DuckingChoice="0.0" )"
               R"(ReverbLevel="1.000000014901161e-1" ReverbProgram="4" VoiceLarynthBypass="0.0" )"
               R"(VoiceLarynthCoefficientGV="1.0" VoiceOffsetGainLevel="2.5e-1" NoiseGateLevel="0.0" )"
               R"(MixerInputBLevel="1.0" MixerOutputLevel="1.0"/>)");

    ProcessorSetup reloaded;
    reloaded.load (*e);
    EXPECT_EQ (reloaded, setup);

    // Older or hand-edited files may hold the plain form.
    juce::XmlElement plain ("PROCESSORSETUP");
    plain.setAttribute ("ReverbLevel", "0.5");
    plain.setAttribute ("MixerOutputLevel", "5.0e-1");
    reloaded.load (plain);
    EXPECT_EQ (reloaded.reverbLevel, 0.5f);
    EXPECT_EQ (reloaded.mixerOutputLevel, 0.5f);
}

// The selection's offset gain and GV coefficient are stored in the same form and come back
// unchanged after a restart; a file holding the plain form reads alike.
TEST (StoredNumber, SelectionValuesRoundTripThroughTheSettingsFile)
{
    testsupport::ScopedHome home;
    const auto package = testsupport::makePackage (home.folder.getChildFile ("drops/quill.ppc"), { "Quill", "Soft" });
    {
        testsupport::Launch run (RunMode::normal);
        ASSERT_TRUE (run.start().install (package.getFullPathName()));
    }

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
            selector.saveProperties();

            auto* stored = storedValues (run);
            ASSERT_NE (stored, nullptr);
            EXPECT_EQ (stored->getStringAttribute ("OffsetDecibel"), row.offsetText);
            EXPECT_EQ (stored->getStringAttribute ("CoefficientGV"), row.gvText);
        }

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
    stored->setAttribute ("OffsetDecibel", "-0.5");
    stored->setAttribute ("CoefficientGV", "2.5e-1");
    edited.selector().rebuildItems();
    EXPECT_EQ (edited.selector().getOffsetDecibel ("quillsoft"), -0.5f);
    EXPECT_EQ (edited.selector().getCoefficientGV ("quillsoft"), 0.25f);
    EXPECT_EQ (storedValues (edited)->getStringAttribute ("OffsetDecibel"), "-5.0e-1");
}
