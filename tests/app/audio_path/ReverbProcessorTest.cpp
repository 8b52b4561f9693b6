// The reverb processor's parameters and room-type programs.
#include <gtest/gtest.h>

#include "audio/ReverbProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
// The program document most tests hand to the processor: six programs, each setting room size,
// damping and width by parameter id, with the same values, in the same order, as the programs
// table below.
const char* const programXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                               "\r\n"
                               "<Programs>\r\n"
                               "  <Program name=\"ROOM S\">\r\n"
                               "    <Parameter id=\"REVERB_ROOM_SIZE\" value=\"0.4\"/>\r\n"
                               "    <Parameter id=\"REVERB_DAMPING\" value=\"0.1\"/>\r\n"
                               "    <Parameter id=\"REVERB_WIDTH\" value=\"0.5\"/>\r\n"
                               "  </Program>\r\n"
                               "  <Program name=\"ROOM M\">\r\n"
                               "    <Parameter id=\"REVERB_ROOM_SIZE\" value=\"0.6\"/>\r\n"
                               "    <Parameter id=\"REVERB_DAMPING\" value=\"0.1\"/>\r\n"
                               "    <Parameter id=\"REVERB_WIDTH\" value=\"0.8\"/>\r\n"
                               "  </Program>\r\n"
                               "  <Program name=\"HALL S\">\r\n"
                               "    <Parameter id=\"REVERB_ROOM_SIZE\" value=\"0.7\"/>\r\n"
                               "    <Parameter id=\"REVERB_DAMPING\" value=\"0.3\"/>\r\n"
                               "    <Parameter id=\"REVERB_WIDTH\" value=\"0.8\"/>\r\n"
                               "  </Program>\r\n"
                               "  <Program name=\"HALL M\">\r\n"
                               "    <Parameter id=\"REVERB_ROOM_SIZE\" value=\"0.8\"/>\r\n"
                               "    <Parameter id=\"REVERB_DAMPING\" value=\"0.3\"/>\r\n"
                               "    <Parameter id=\"REVERB_WIDTH\" value=\"1.0\"/>\r\n"
                               "  </Program>\r\n"
                               "  <Program name=\"HALL L\">\r\n"
                               "    <Parameter id=\"REVERB_ROOM_SIZE\" value=\"0.95\"/>\r\n"
                               "    <Parameter id=\"REVERB_DAMPING\" value=\"0.3\"/>\r\n"
                               "    <Parameter id=\"REVERB_WIDTH\" value=\"1.0\"/>\r\n"
                               "  </Program>\r\n"
                               "  <Program name=\"PLATE\">\r\n"
                               "    <Parameter id=\"REVERB_ROOM_SIZE\" value=\"0.8\"/>\r\n"
                               "    <Parameter id=\"REVERB_DAMPING\" value=\"0.0\"/>\r\n"
                               "    <Parameter id=\"REVERB_WIDTH\" value=\"1.0\"/>\r\n"
                               "  </Program>\r\n"
                               "</Programs>\r\n";

// Expected name and room values for one program, so a test can compare what applying a program
// sets against what the document says.
struct Program
{
    const char* name;
    float room, damping, width;
};

// In document order, so entry i is the processor's program i, as the program-name test checks.
const Program programs[] = {
    { "ROOM S", 0.4f, 0.1f, 0.5f }, { "ROOM M", 0.6f, 0.1f, 0.8f },  { "HALL S", 0.7f, 0.3f, 0.8f },
    { "HALL M", 0.8f, 0.3f, 1.0f }, { "HALL L", 0.95f, 0.3f, 1.0f }, { "PLATE", 0.8f, 0.0f, 1.0f },
};

// Dry, wet, room, damping, width, freeze: the values in index order.
std::array<float, 6> values (ReverbProcessor& reverb)
{
    // getValue gives the normalised value, which equals the real one here only because every
    // parameter's range is 0 to 1, as the parameter test checks.
    std::array<float, 6> v {};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = reverb.getParameters()[static_cast<int> (i)]->getValue();
    return v;
}

// Checks only indices 2 to 4 (room size, damping, width); dry, wet and freeze are left to the
// caller.
void expectRoom (ReverbProcessor& reverb, float room, float damping, float width)
{
    const auto v = values (reverb);
    EXPECT_FLOAT_EQ (v[2], room);
    EXPECT_FLOAT_EQ (v[3], damping);
    EXPECT_FLOAT_EQ (v[4], width);
}
} // namespace

TEST (Reverb, ParametersInIndexOrder)
{
    ReverbProcessor reverb (programXml);
    // Each row gives id, display name and default value, in parameter index order; the room
    // defaults 0.5, 0.3 and 0.3 are what a processor holds before any program has been applied.
    const std::tuple<const char*, const char*, float> rows[] = {
        { "REVERB_DRY_LEVEL", "Dry Level", 1.0f }, { "REVERB_WET_LEVEL", "Wet Level", 0.3f },
        { "REVERB_ROOM_SIZE", "Room Size", 0.5f }, { "REVERB_DAMPING", "Damping", 0.3f },
        { "REVERB_WIDTH", "Width", 0.3f },         { "REVERB_FREEZE_MODE", "Freeze Mode", 0.0f },
    };

    ASSERT_EQ (reverb.getParameters().size(), 6);
    EXPECT_EQ (reverb.getName(), "Reverb");
    for (int i = 0; i < 6; ++i)
    {
        const auto& [id, name, defaultValue] = rows[i];
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (reverb.getParameters()[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), id);
        // The length limit of 100 keeps the display name from being shortened before it is
        // compared.
        EXPECT_EQ (p->getName (100), name);
        EXPECT_EQ (p->range.start, 0.0f);
        EXPECT_EQ (p->range.end, 1.0f);
        EXPECT_FLOAT_EQ (p->get(), defaultValue) << id;
    }
    // Program 0 counts as current from the start, though its values have not been applied, as the
    // test further down shows.
    EXPECT_EQ (reverb.getCurrentProgram(), 0);
}

TEST (Reverb, ProgramNamesAndOutOfRange)
{
    ReverbProcessor reverb (programXml);
    ASSERT_EQ (reverb.getNumPrograms(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (reverb.getProgramName (i), programs[i].name);
    // Names past the end and negative indices both come back empty rather than failing.
    EXPECT_EQ (reverb.getProgramName (6), "");
    EXPECT_EQ (reverb.getProgramName (-1), "");
}

// Each program sets room size, damping and width and leaves dry, wet and freeze alone.
TEST (Reverb, EveryProgramSetsItsRoom)
{
    // Starts at 1 because choosing program 0 while it is already current changes nothing, so it
    // would not show its room.
    for (int i = 1; i < 6; ++i)
    {
        ReverbProcessor reverb (programXml);
        // Wet level moved away from its default 0.3, so a program that reset it would change
        // after[1] and fail the check below.
        reverb.getParameters()[1]->setValue (0.7f);
        const auto before = values (reverb);

        reverb.setCurrentProgram (i);

        SCOPED_TRACE (programs[i].name);
        expectRoom (reverb, programs[i].room, programs[i].damping, programs[i].width);
        const auto after = values (reverb);
        EXPECT_EQ (after[0], before[0]);
        EXPECT_EQ (after[1], before[1]);
        EXPECT_EQ (after[5], before[5]);
        EXPECT_EQ (reverb.getCurrentProgram(), i);
    }
}

TEST (Reverb, ChoosingTheCurrentProgramChangesNothingButApplyingItDoes)
{
    ReverbProcessor reverb (programXml);
    // Program 0 is already current, so the defaults 0.5, 0.3, 0.3 stay; only switching away to 1
    // and back applies 0.4, 0.1, 0.5.
    reverb.setCurrentProgram (0);
    expectRoom (reverb, 0.5f, 0.3f, 0.3f);

    reverb.setCurrentProgram (1);
    reverb.setCurrentProgram (0);
    expectRoom (reverb, 0.4f, 0.1f, 0.5f);

    // A rebuilt graph restores a stored program 0 in full.
    ReverbProcessor rebuilt (programXml);
    // applyProgram sets the values even when the program is already current, which choosing it
    // with setCurrentProgram does not.
    rebuilt.applyProgram (0);
    expectRoom (rebuilt, 0.4f, 0.1f, 0.5f);
    EXPECT_EQ (rebuilt.getCurrentProgram(), 0);
}

TEST (Reverb, OutOfRangeProgramChangesNoValueButBecomesCurrent)
{
    // One past the end, further out, and negative: none of them moves a value, yet each is
    // reported as current afterwards.
    for (const auto index : { 6, 9, -1 })
    {
        ReverbProcessor reverb (programXml);
        const auto before = values (reverb);
        reverb.setCurrentProgram (index);
        EXPECT_EQ (values (reverb), before) << index;
        EXPECT_EQ (reverb.getCurrentProgram(), index);
    }
}

TEST (Reverb, UnreadableProgramDocumentGivesNoPrograms)
{
    // Empty, cut off mid-tag, and not XML: each yields no programs, and choosing a program then
    // leaves the defaults.
    for (const auto* text : { "", "<Programs><Program name=", "not xml at all" })
    {
        ReverbProcessor reverb (text);
        EXPECT_EQ (reverb.getNumPrograms(), 0) << text;
        EXPECT_EQ (reverb.getProgramName (0), "");
        reverb.setCurrentProgram (2);
        expectRoom (reverb, 0.5f, 0.3f, 0.3f);
    }
}

TEST (Reverb, ProcessesMonoAndStereoAndLeavesOtherWidthsAlone)
{
    // One and two channels get the room; a three-channel block must pass through unchanged.
    for (const auto channels : { 1, 2, 3 })
    {
        ReverbProcessor reverb (programXml);
        reverb.prepareToPlay (48000.0, 4800);
        // Parameter 0 is the dry level; with it at zero, anything after sample 100 can only be the
        // reverb's tail.
        reverb.getParameters()[0]->setValue (0.0f); // wet only

        juce::AudioBuffer<float> block (channels, 4800);
        block.clear();
        for (int c = 0; c < channels; ++c)
            block.setSample (c, 0, 1.0f);

        juce::MidiBuffer midi;
        reverb.processBlock (block, midi);

        // From sample 100 to the block's end (100 + 4700 = 4800), across all channels.
        const auto tail = block.getMagnitude (0, 100, 4700);
        if (channels == 3)
        {
            EXPECT_EQ (tail, 0.0f);
            EXPECT_EQ (block.getSample (0, 0), 1.0f);
        }
        else
        {
            EXPECT_GT (tail, 0.0f) << channels;
        }
    }
}

// After its tail has died away, silence passes as zeros without running the room; the next sound
// comes out as from a room that never stopped. A frozen room sounds on.
TEST (Reverb, RestsInSilenceOnceTheTailHasDiedAway)
{
    for (const bool frozen : { false, true })
    {
        SCOPED_TRACE (frozen);
        ReverbProcessor reverb (programXml);
        reverb.prepareToPlay (48000.0, 256);
        // HALL L, room size 0.95, the largest of the six, so its tail takes longest to die.
        reverb.setCurrentProgram (4); // the longest room

        // The same room run on every block.
        juce::Reverb room;
        // A plain juce::Reverb with identical parameters run on every block; matching it to within
        // 1e-5 shows that skipping silent blocks never changes the output.
        room.setSampleRate (48000.0);
        juce::Reverb::Parameters parameters;
        const auto v = values (reverb);
        parameters.dryLevel = v[0];
        parameters.wetLevel = v[1];
        parameters.roomSize = v[2];
        parameters.damping = v[3];
        parameters.width = v[4];
        room.setParameters (parameters);

        // 48000 * 20 / 256 = 3750 blocks, twenty seconds at 48 kHz.
        const int blocks = 48000 * 20 / 256;
        double largestDifference = 0.0;
        int zeroBlocks = 0, blocksAfterSecondClick = 0;
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> block (2, 256), reference (2, 256);
            block.clear();
            // Clicks at block 0 and at block 3650, leaving 99 blocks after the second to hear it
            // ring.
            if (b == 0 || b == blocks - 100)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, 10, 0.8f);
            // Copied before processing, so both rooms get the same click.
            reference.makeCopyOf (block);

            // A room frozen once it rings keeps ringing.
            if (frozen && b == 20)
            {
                // Block 20 is about 0.1 s after the first click, while the room still rings, so
                // freezing holds sound.
                reverb.getParameters()[5]->setValue (1.0f);
                parameters.freezeMode = 1.0f;
                room.setParameters (parameters);
            }

            reverb.processBlock (block, midi);
            room.processStereo (reference.getWritePointer (0), reference.getWritePointer (1), 256);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    largestDifference = std::max (largestDifference,
                                                  (double) std::abs (block.getSample (c, i) - reference.getSample (c, i)));
            // Counts only blocks that are exactly zero, which the processor gives when it rests
            // rather than running the room.
            if (block.getMagnitude (0, 256) == 0.0f)
                ++zeroBlocks;
            if (b > blocks - 100 && block.getMagnitude (0, 256) > 1.0e-3f)
                ++blocksAfterSecondClick;
        }

        EXPECT_LT (largestDifference, 1.0e-5);
        // Unfrozen, the tail dies well before the second click, so over a quarter of the 3750
        // blocks (937) must be silent; frozen, none may be.
        EXPECT_EQ (zeroBlocks > blocks / 4, ! frozen) << zeroBlocks << " of " << blocks << " silent";
        // Needs more than 50 of the 99 blocks after the second click above 1e-3, so the room woke
        // and rang as if it had never rested.
        EXPECT_GT (blocksAfterSecondClick, 50) << "the second click reverberates";
    }
}

// The embedded document holds exactly the programs above.
TEST (Reverb, EmbeddedProgramsMatchTheirValues)
{
    for (int i = 0; i < 6; ++i)
    {
        // Built without a document, so it reads its embedded programs, which must equal the table
        // above.
        ReverbProcessor reverb;
        ASSERT_EQ (reverb.getNumPrograms(), 6);
        EXPECT_EQ (reverb.getProgramName (i), programs[i].name);
        reverb.applyProgram (i);
        expectRoom (reverb, programs[i].room, programs[i].damping, programs[i].width);
    }
}
