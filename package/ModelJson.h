#pragma once
// Parsing a package description ("model.json").

#include <picojson.h>

#include <cstddef>
#include <string>

// Descriptions nest two levels deep (language objects); the parser recurses once per level of
// objects without a limit of its own, so deeper text is refused before it is parsed.
constexpr int maxModelJsonDepth = 64;

// Parses the bytes as one JSON value. False, with a reason in error, for text that is not JSON,
// numbers out of range and nesting deeper than maxModelJsonDepth.
bool parseModelJson (const void* bytes, std::size_t size, picojson::value& out, std::string& error);
