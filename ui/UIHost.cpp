/*
 * Finds hosts by walking parent components with dynamic_cast, so any component that also derives
 * from UIHost is found.
 */
#include "ui/UIHost.h"

namespace ambrel
{

UIHost* UIHost::findAbove (const juce::Component& component)
{
    for (auto* c = component.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (auto* host = dynamic_cast<UIHost*> (c))
            return host;

    return nullptr;
}

UIHost* UIHost::parentOf (const juce::Component& component)
{
    return dynamic_cast<UIHost*> (component.getParentComponent());
}

} // namespace ambrel
