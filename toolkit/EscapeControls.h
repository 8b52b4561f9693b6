#pragma once
// Texts from packages and archives end up on a terminal: their control bytes must not act there.

#include <string>

namespace orvik
{
// The text with every control byte (below 0x20, and 0x7f) written as \xNN; other bytes kept.
std::string escapeControls (const std::string& text);
} // namespace orvik
