/*
 * Implements the drawing and layout helpers shared by the package tables, taking their colours
 * from the skin palette.
 */
#include "settings_ui/PupackTableLook.h"

#include "ui/SkinPalette.h"

#include <cmath>

namespace ambrel::pupacktable
{

void paintRowBackground (juce::Graphics& g, int width, int height, bool selected)
{
    g.fillAll (selected ? skin::accentBlue : skin::popupBackground);
    g.setColour (skin::white);
    // A half-pixel outline around each row.
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 0.5f);
}

void paintCellText (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (skin::white);
    g.setFont (g.getCurrentFont().withHeight (0.5f * (float) height));
    // Text is clipped to the cell width from x 5 on, so it can run 5 pixels past the cell's right
    // edge.
    g.drawText (text, 5, 0, width, height, juce::Justification::centredLeft, true);
}

int headerTextWidth (const juce::TableHeaderComponent& header, const juce::String& text)
{
    // As the stock header draws it: bold at half the header's height, 4 pixels in at each side.
    const juce::Font font ((float) header.getHeight() * 0.5f, juce::Font::bold);
    // A string that measures 57.3 pixels needs 58 + 8 + 2 = 68.
    return (int) std::ceil (font.getStringWidthFloat (text)) + 2 * 4 + 2;
}

void addColumn (juce::TableHeaderComponent& header, int columnId, const char* headerKey, int width)
{
    // Never narrower than its header text, in whatever language.
    const auto text = TRANS (headerKey);
    // The column is at least 30 wide with no maximum. With a width of 50 and a header that needs
    // 68, it opens at 68.
    header.addColumn (text, columnId, juce::jmax (width, headerTextWidth (header, text)), 30, -1,
                      juce::TableHeaderComponent::notSortable);
}

void setUpArrowButton (juce::ArrowButton& button) { button.setMouseCursor (juce::MouseCursor::PointingHandCursor); }

void layOutButtonRow (juce::Button& up, juce::Button& down, juce::Button* uninstall, int y, int width, int buttonSize,
                      int rowHeight)
{
    const auto inCell = [y, rowHeight] (int x, int cellWidth) -> juce::Rectangle<int> {
        // Each cell is inset by 8 on every side, and a cell narrower or lower than 16 leaves the
        // button empty.
        return { x + 8, y + 8, juce::jmax (0, cellWidth - 16), juce::jmax (0, rowHeight - 16) };
    };

    // The arrows shrink before they overlap. At width 60 with size 48, up gets 48 and down 12. At
    // width 100 the uninstall cell is 4 wide, so that button gets no width.
    const int upWidth = juce::jmin (buttonSize, width);
    const int downWidth = juce::jmin (buttonSize, width - upWidth);
    up.setBounds (inCell (0, upWidth));
    down.setBounds (inCell (upWidth, downWidth));

    if (uninstall != nullptr)
        uninstall->setBounds (inCell (upWidth + downWidth, juce::jmin (120, width - upWidth - downWidth)));
}

// 15% of the table height, clamped: 200 gives 36, 280 gives 42 and 400 gives 48.
int buttonSizeFor (int tableHeight) { return juce::jlimit (36, 48, (int) ((float) tableHeight * 0.15f)); }

void deselectSelectedRows (juce::ListBox& list)
{
    const auto rows = list.getSelectedRows();

    if (rows.isEmpty())
        return;

    // This is the exclusive end of the last range. Rows in gaps between ranges are deselected too,
    // although they were not selected.
    const int last = rows.getRange (rows.getNumRanges() - 1).getEnd();

    for (int row = rows[0]; row < last; ++row)
        list.deselectRow (row);
}

} // namespace ambrel::pupacktable
