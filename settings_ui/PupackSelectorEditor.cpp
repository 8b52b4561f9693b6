/*
 * Builds the package page and keeps it in step with the view model, which it listens to from
 * construction until destruction. On each change notice it refreshes whichever table view it made.
 * The layout stacks a title, the table and the drop area, with the table taking 85% of the space
 * below the title. The nested drop area accepts a drag that holds at least one ".ppc" name, shows
 * a hover state while that drag is over it, and passes every package file dropped to the view
 * model to install.
 */
#include "settings_ui/PupackSelectorEditor.h"

#include "settings_ui/SettingsPageGrid.h"
#include "settings_ui/TableViewForDevelop.h"
#include "settings_ui/TableViewForNormal.h"

namespace ambrel
{

PupackSelectorEditor::PupackSelectorEditor (PupackSelectorViewModel& model)
    : viewModel (model)
{
    title = std::make_unique<juce::Label>();
    title->setText (TRANS ("SettingUI_Pupack"), juce::dontSendNotification);
    title->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*title);

    // The library's run mode, so the page lists the packages the way the view model orders them.
    if (viewModel.getRunMode() == RunMode::normal)
        tableView = std::make_unique<TableViewForNormal> (viewModel);
    else
        tableView = std::make_unique<TableViewForDevelop> (viewModel);

    addAndMakeVisible (*tableView);

    dropArea = std::make_unique<DragAndDropArea> (viewModel);
    addAndMakeVisible (*dropArea);

    viewModel.addListener (this);
}

PupackSelectorEditor::~PupackSelectorEditor()
{
    // The listener is removed first so that no change notice reaches children that are being
    // destroyed. The children then go in the reverse order of their creation.
    viewModel.removeListener (this);
    dropArea.reset();
    tableView.reset();
    title.reset();
}

void PupackSelectorEditor::pupackSelectorChanged()
{
    // The view is held as a plain Component, so its kind is recovered by dynamic_cast. A view of
    // neither kind is not refreshed, but the page still repaints.
    if (auto* normal = dynamic_cast<TableViewForNormal*> (tableView.get()))
        normal->refresh();
    else if (auto* develop = dynamic_cast<TableViewForDevelop*> (tableView.get()))
        develop->refresh();

    repaint();
}

void PupackSelectorEditor::paint (juce::Graphics&)
{
    // Transparent over the panel's background. The table repaints itself when the selection
    // changes; asking it to repaint from here would repaint the page again at every frame.
}

void PupackSelectorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // The title is at most 48 pixels high, and less on a shorter page.
    const int titleHeight = juce::jmin (48, h);
    title->setBounds (0, 0, w, titleHeight);

    const int rest = h - titleHeight;
    // For h = 448: the title takes 48, rest = 400 and the table 340, placed at y 56 with height
    // 324. The drop area goes at y 396 with height 44. Each part keeps an 8-pixel inset.
    const int tableHeight = juce::jmin (rest, (int) ((float) rest * 0.85f));
    tableView->setBounds (8, titleHeight + 8, juce::jmax (0, w - 16), juce::jmax (0, tableHeight - 16));
    dropArea->setBounds (8, titleHeight + tableHeight + 8, juce::jmax (0, w - 16),
                         juce::jmax (0, rest - tableHeight - 16));

    // The title font is 60% of the title height.
    SettingsPageGrid::setBoldFontHeight (*title, 0.6f * (float) titleHeight);
}

PupackSelectorEditor::DragAndDropArea::DragAndDropArea (PupackSelectorViewModel& model)
    : viewModel (model)
{
}

bool PupackSelectorEditor::DragAndDropArea::isPackageFileName (const juce::String& path)
{
    // A relative name resolves against the working directory. Only the name's extension is
    // checked, not whether the file exists.
    return juce::File::getCurrentWorkingDirectory().getChildFile (path).hasFileExtension ("ppc");
}

bool PupackSelectorEditor::DragAndDropArea::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One package name is enough for the whole drag to be accepted.
    for (const auto& file : files)
        if (isPackageFileName (file))
            return true;

    return false;
}

void PupackSelectorEditor::DragAndDropArea::fileDragEnter (const juce::StringArray& files, int, int)
{
    // A drag without a package leaves the area idle.
    if (! isInterestedInFileDrag (files))
        return;

    dropState = hovering;
    repaint();
}

void PupackSelectorEditor::DragAndDropArea::fileDragExit (const juce::StringArray&)
{
    dropState = idle;
    repaint();
}

void PupackSelectorEditor::DragAndDropArea::filesDropped (const juce::StringArray& files, int, int)
{
    // Files of other kinds are skipped without a word; the library reports a package it cannot
    // install.
    for (const auto& file : files)
        if (isPackageFileName (file))
            viewModel.installPupackFile (juce::File::getCurrentWorkingDirectory().getChildFile (file));

    dropState = idle;
    repaint();
}

void PupackSelectorEditor::DragAndDropArea::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The font is 30% of the area's height, but no more than 24 pixels.
    g.setFont (g.getCurrentFont().withHeight (juce::jmin (0.3f * (float) h, 24.0f)));

    // Green install text while a package drag hovers, white drop hint otherwise.
    if (dropState == hovering)
    {
        g.setColour (juce::Colour (0xff008000));
        g.drawText (TRANS ("Pupack_Install"), 0, 0, w, h, juce::Justification::centred, true);
    }
    else
    {
        g.setColour (juce::Colour (0xffffffff));
        g.drawText (TRANS ("Pupack_DropArea"), 0, 0, w, h, juce::Justification::centred, true);
    }

    g.setColour (juce::Colour (0xffffffff));
    // The white frame is drawn in both states, with 5-pixel corners and a 3-pixel line.
    g.drawRoundedRectangle (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), 5.0f, 3.0f);
}

} // namespace ambrel
