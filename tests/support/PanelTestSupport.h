#pragma once
// Driving the main window's panels in tests: clicks and typed entries through the framework's
// own paths, and the audio service's parameters as the panels see them.

#include "audio/ZephyneAudioService.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{

// A click goes through the message loop, as a real one does.
inline void click (juce::Button& button)
{
    button.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Types into the label's editor as a user does (the editor's input restrictions apply), then
// commits the entry as the return key does.
inline void typeInto (juce::Label& label, const juce::String& typed)
{
    label.showEditor();
    if (auto* editor = label.getCurrentTextEditor())
    {
        editor->selectAll();
        editor->insertTextAtCaret (typed);
    }
    label.hideEditor (false);
}

// The parameter at that position of a node's processor.
inline juce::AudioProcessorParameter& parameterOf (const ambrel::ZephyneAudioService& service, ProcessorType type,
                                                   int index)
{
    return *service.getProcessorNode (type)->getProcessor()->getParameters()[index];
}

template <typename ProcessorClass>
ProcessorClass& processorOf (const ambrel::ZephyneAudioService& service, ProcessorType type)
{
    return dynamic_cast<ProcessorClass&> (*service.getProcessorNode (type)->getProcessor());
}

} // namespace testsupport
