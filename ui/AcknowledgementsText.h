#pragma once

namespace ambrel
{

// The licence notices of what the application is built from and draws with, as plain ASCII.
const char* getAcknowledgementsText();

} // namespace ambrel
