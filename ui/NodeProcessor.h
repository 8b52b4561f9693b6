#pragma once

#include "audio/ZephyneAudioService.h"
#include "ui/ParameterSource.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace ambrel
{

// The processor of one graph node as a panel reaches it: asked from the audio service at every
// use, since a device change replaces every processor, and held only while the panel uses it.
// Empty when the node is missing or holds another class of processor.
template <typename ProcessorClass>
class NodeProcessor
{
public:
    NodeProcessor (const ZephyneAudioService& service, ProcessorType type)
        : node (service.getProcessorNode (type))
        , processor (node != nullptr ? dynamic_cast<ProcessorClass*> (node->getProcessor()) : nullptr)
    {
    }

    ProcessorClass* get() const noexcept { return processor; }
    ProcessorClass* operator->() const noexcept { return processor; }
    explicit operator bool() const noexcept { return processor != nullptr; }

    // The parameter at that position of the processor's list, or null.
    juce::AudioProcessorParameter* parameter (int index) const
    {
        return processor != nullptr ? processor->getParameters()[index] : nullptr;
    }

private:
    juce::AudioProcessorGraph::Node::Ptr node; // keeps the processor alive while in use
    ProcessorClass* processor;
};

template <typename ProcessorClass>
ParameterSource parameterOf (const ZephyneAudioService& service, ProcessorType type, int index)
{
    return [&service, type, index] { return NodeProcessor<ProcessorClass> (service, type).parameter (index); };
}

} // namespace ambrel
