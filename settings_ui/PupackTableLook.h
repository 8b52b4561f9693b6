#pragma once
// What the package tables of every run mode share: row and cell drawing, their columns, the
// button cells of the block below a table and the clearing of a table's selection.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel::pupacktable
{

inline constexpr int rowHeight = 32;

// Selected rows in the accent blue, others in the popup background, each outlined in white.
void paintRowBackground (juce::Graphics& g, int width, int height, bool selected);

// White, half the row high, from 5 pixels in, cut with an ellipsis.
void paintCellText (juce::Graphics& g, const juce::String& text, int width, int height);

// The width a column needs to show its header text whole.
int headerTextWidth (const juce::TableHeaderComponent& header, const juce::String& text);

// A column with a translated header that can be moved, resized and hidden but never sorts; at
// least as wide as its header text.
void addColumn (juce::TableHeaderComponent& header, int columnId, const char* headerKey, int width);

// A white arrow button with the pointing-hand cursor.
void setUpArrowButton (juce::ArrowButton& button);

// The row of buttons under a table at y: the up and down arrows in square cells of the button
// size, then the uninstall button (when given) in a cell of up to 120 pixels; every button
// leaves 8 pixels of its cell free on each side.
void layOutButtonRow (juce::Button& up, juce::Button& down, juce::Button* uninstall, int y, int width, int buttonSize,
                      int rowHeight);

// The side of the arrow and uninstall buttons for a table of that height.
int buttonSizeFor (int tableHeight);

// Deselects every row from the first selected one to the end of the last selected range; the
// model hears of each change.
void deselectSelectedRows (juce::ListBox& list);

} // namespace ambrel::pupacktable
