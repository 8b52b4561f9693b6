#pragma once
// Checks ppc-tool makes on the paths it is given, before it reads or writes anything.

#include <string>
#include <vector>

// "it is a FIFO, not a regular file" and the like for a path that is there but no regular file,
// else empty: the reason such a path is never opened.
std::string nonRegularReason (const char* path);

// Why out must not be replaced by a new file: it exists and is no regular file, or it is one of
// the inputs (the same file under any name). Empty when it may.
std::string outputRefusal (const char* out, const std::vector<std::string>& inputs);

// Why a package file could not be opened: "the file cannot be opened", and what the path is when
// it is no regular file.
std::string unopenedPackageReason (const char* path);

// Opens an input file (regular files only, see orvik::openRegularFileForReading): its
// descriptor, or -1 with "cannot be read: " and the reason in error.
int openInputFile (const char* path, std::string& error);
