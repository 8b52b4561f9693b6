#pragma once
// A byte stream over a block of memory, borrowed or owned.

#include "toolkit/Data.h"

namespace orvik
{
class MemData : public Data
{
public:
    // An empty, open stream that allocates on first write.
    MemData();
    // A stream over an existing block (length = capacity = the block's size).
    MemData (void* buffer, std::int64_t length, bool owned);
    ~MemData() override;

    int seek (std::int64_t offset, int whence) override;
    std::int64_t read (void* destination, std::int64_t count) override;
    std::int64_t write (const void* source, std::int64_t count) override;
    std::int64_t tell() override;
    int flush() override;
    int close() override;

    // Owned buffers must come from std::malloc.
    virtual int setBuffer (void* buffer, bool owned, std::int64_t length);
    virtual int reserve (std::int64_t capacity, bool exact);

    const unsigned char* getBuffer() const { return buffer; }
    std::int64_t getLength() const { return length; }
    std::int64_t getCapacity() const { return capacity; }
    bool isOwned() const { return owned; }

private:
    unsigned char* buffer = nullptr;
    std::int64_t capacity = 0;
    std::int64_t length = 0;
    std::int64_t position = 0;
    bool owned = true;
};
} // namespace orvik
