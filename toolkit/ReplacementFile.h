#pragma once
// A new file that takes the place of a destination only once it is complete.
//
// It is created exclusively, under a fresh name in the destination's folder, without following a
// link planted there, so it can be neither someone else's file nor a path into another folder.
// commit() renames it over the destination; otherwise it is removed, and the destination never
// sees half a file.

#include <string>

namespace orvik
{
class ReplacementFile
{
public:
    explicit ReplacementFile (const std::string& destination);
    ReplacementFile (const ReplacementFile&) = delete;
    ReplacementFile& operator= (const ReplacementFile&) = delete;
    ~ReplacementFile();

    // False when no temporary file could be created (the folder is missing or not writable).
    bool isCreated() const { return ! temporary.empty(); }
    const std::string& getTemporaryPath() const { return temporary; }

    // The open descriptor to write through; commit() closes it.
    int getDescriptor() const { return descriptor; }
    // Hands the open descriptor to the caller, who writes and closes it; -1 when none.
    int releaseDescriptor();

    // Closes the descriptor when still held and renames the finished file over the destination;
    // false when either fails (the temporary file then goes).
    bool commit();

    // The system's error number of the creation or the commit that failed; 0 when none did.
    int getError() const { return error; }

private:
    std::string destination;
    std::string temporary;
    int descriptor = -1;
    int error = 0;
    bool committed = false;
};
} // namespace orvik
