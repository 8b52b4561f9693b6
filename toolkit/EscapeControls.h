#pragma once
// Texts from packages and archives end up on a terminal: their control bytes must not act there.

#include <string>

namespace orvik
{
// The text with every control written out: C0 bytes and 0x7f as \xNN, C1 controls and the
// bidirectional formatting characters as \uNNNN, and each byte that is not part of well-formed
// UTF-8 as \xNN. Every other character is kept.
std::string escapeControls (const std::string& text);
} // namespace orvik
