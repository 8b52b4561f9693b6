#pragma once

#include "services/PupackSelectorViewModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ambrel
{

// The package page of the settings panel: a title, the package list of the run mode and a drop
// zone that installs ".ppc" files. Built anew each time the panel opens. Message thread only.
class PupackSelectorEditor : public juce::Component, public PupackSelectorViewModel::Listener
{
public:
    // Installs the ".ppc" files dropped on it, in the order dropped; other files are skipped.
    class DragAndDropArea : public juce::Component, public juce::FileDragAndDropTarget
    {
    public:
        enum DropState
        {
            idle = 0,
            hovering = 1,
        };

        explicit DragAndDropArea (PupackSelectorViewModel& viewModel);

        void paint (juce::Graphics& g) override;

        bool isInterestedInFileDrag (const juce::StringArray& files) override;
        void fileDragEnter (const juce::StringArray& files, int x, int y) override;
        void fileDragExit (const juce::StringArray& files) override;
        void filesDropped (const juce::StringArray& files, int x, int y) override;

        DropState getDropState() const noexcept { return dropState; }

        static bool isPackageFileName (const juce::String& path);

    private:
        PupackSelectorViewModel& viewModel;
        DropState dropState = idle;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragAndDropArea)
    };

    explicit PupackSelectorEditor (PupackSelectorViewModel& viewModel);
    ~PupackSelectorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void pupackSelectorChanged() override;

    // A TableViewForNormal in the normal run mode, else a TableViewForDevelop.
    juce::Component& getTableView() noexcept { return *tableView; }
    DragAndDropArea& getDropArea() noexcept { return *dropArea; }

private:
    PupackSelectorViewModel& viewModel;
    std::unique_ptr<juce::Label> title;
    std::unique_ptr<juce::Component> tableView;
    std::unique_ptr<DragAndDropArea> dropArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PupackSelectorEditor)
};

} // namespace ambrel
