#pragma once
// The release notes an update dialog shows, as its notes view holds them.

#include "ui/UpdateDialog.h"
#include "ui/WrappedTextView.h"

namespace testsupport
{

inline juce::String notesTextOf (ambrel::UpdateDialog& dialog) { return dialog.getNotes().getText(); }

} // namespace testsupport
