#pragma once
// The sample rates the engine converts at, in the order a model is chosen: the first rate for
// which a package holds every model file ("16000.gmm", ...) is the one it runs at.

namespace engine_rates
{
inline constexpr int rates[] = { 16000, 44100, 48000 };
} // namespace engine_rates
