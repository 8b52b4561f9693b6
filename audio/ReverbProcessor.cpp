/*
 * Wraps a juce::Reverb whose six 0-to-1 parameters are copied into it each block, and a program
 * list parsed from XML, embedded or given, into a ValueTree whose children set those parameters by
 * ID. A block runs the reverb or, once input and tail have stayed silent for restAfterSamples, is
 * cleared and skipped. prepareToPlay sets the rate and that count; reset empties the room and the
 * quiet count.
 */
#include "audio/ReverbProcessor.h"

#include "BinaryData.h"

namespace
{
juce::AudioParameterFloat* addLevel (juce::AudioProcessor& processor, const char* id, const char* name,
                                     float defaultValue)
{
    auto p = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                          juce::NormalisableRange<float> (0.0f, 1.0f), defaultValue);
    auto* raw = p.get();
    processor.addParameter (p.release());
    return raw;
}

juce::ValueTree parsePrograms (const juce::String& programXml)
{
    // Unparsable XML gives an invalid tree with no children: no programs, empty names, and
    // programs that change nothing.
    if (auto xml = juce::XmlDocument::parse (programXml))
        return juce::ValueTree::fromXml (*xml);

    return {};
}
} // namespace

ReverbProcessor::ReverbProcessor()
    : ReverbProcessor (getEmbeddedProgramXml())
{
}

ReverbProcessor::ReverbProcessor (const juce::String& programXml)
{
    dryLevel = addLevel (*this, "REVERB_DRY_LEVEL", "Dry Level", 1.0f);
    wetLevel = addLevel (*this, "REVERB_WET_LEVEL", "Wet Level", 0.3f);
    roomSize = addLevel (*this, "REVERB_ROOM_SIZE", "Room Size", 0.5f);
    damping = addLevel (*this, "REVERB_DAMPING", "Damping", 0.3f);
    width = addLevel (*this, "REVERB_WIDTH", "Width", 0.3f);
    freezeMode = addLevel (*this, "REVERB_FREEZE_MODE", "Freeze Mode", 0.0f);

    programTree = parsePrograms (programXml);
}

juce::String ReverbProcessor::getEmbeddedProgramXml()
{
    return juce::String::fromUTF8 (BinaryData::reverb_xml, BinaryData::reverb_xmlSize);
}

const juce::String ReverbProcessor::getName() const { return "Reverb"; }

void ReverbProcessor::prepareToPlay (double sampleRate, int)
{
    reverb.setSampleRate (sampleRate);
    // Truncated to whole samples.
    restAfterSamples = (int) (restAfterSeconds * sampleRate);
}

void ReverbProcessor::reset()
{
    reverb.reset();
    quietSamples = 0;
}

void ReverbProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = roomSize->get();
    parameters.damping = damping->get();
    parameters.wetLevel = wetLevel->get();
    parameters.dryLevel = dryLevel->get();
    parameters.width = width->get();
    parameters.freezeMode = freezeMode->get();
    reverb.setParameters (parameters);

    const auto numSamples = buffer.getNumSamples();
    // The magnitude is taken over every channel.
    const bool silentInput = buffer.getMagnitude (0, numSamples) <= silentLevel;

    // Silence after a tail that has died away stays silence: nothing to reverberate. A frozen
    // room sounds on for good.
    if (silentInput && quietSamples >= restAfterSamples && ! parameters.freezeMode)
    {
        // quietSamples is left as it is, so the silent blocks that follow are cleared too until
        // input returns.
        buffer.clear();
        return;
    }

    // With more than two channels the reverb is not run and the block passes dry.
    if (buffer.getNumChannels() == 1)
        reverb.processMono (buffer.getWritePointer (0), numSamples);
    else if (buffer.getNumChannels() == 2)
        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    // What the room still holds comes out within its longest path; quiet that long, it holds
    // nothing more.
    quietSamples = silentInput && buffer.getMagnitude (0, numSamples) <= silentLevel ? quietSamples + numSamples : 0;
}

int ReverbProcessor::getNumPrograms()
{
    int count = 0;

    // Only Program children count, while getChild counts every child, so another child type shifts
    // the indices.
    for (const auto& child : programTree)
        if (child.hasType ("Program"))
            ++count;

    return count;
}

int ReverbProcessor::getCurrentProgram() { return currentProgram; }

void ReverbProcessor::setCurrentProgram (int index)
{
    // Choosing the current program again reapplies nothing, even if its parameters moved since.
    if (index == currentProgram)
        return;

    applyProgram (index);
}

const juce::String ReverbProcessor::getProgramName (int index)
{
    const auto program = programTree.getChild (index);

    // The name is the first property's value, whatever that property is called.
    if (! program.isValid() || program.getNumProperties() < 1)
        return {};

    return program.getProperty (program.getPropertyName (0)).toString();
}

void ReverbProcessor::applyProgram (int index)
{
    // Out-of-range programs change no value but still become current.
    for (const auto& setting : programTree.getChild (index))
    {
        // A setting needs an ID (first property) and a value (second); text that is not a number
        // gives 0.
        if (setting.getNumProperties() < 2)
            continue;

        const auto id = setting.getProperty (setting.getPropertyName (0)).toString();
        const auto value = static_cast<float> (
            setting.getProperty (setting.getPropertyName (1)).toString().getDoubleValue());

        for (auto* parameter : getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
                withId != nullptr && withId->getParameterID() == id)
                withId->setValue (value);
    }

    currentProgram = index;
}
