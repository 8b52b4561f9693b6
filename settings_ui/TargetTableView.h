#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The target table of the normal run mode: a plain table list box.
class TargetTableView : public juce::TableListBox
{
public:
    using juce::TableListBox::TableListBox;
};

} // namespace ambrel
