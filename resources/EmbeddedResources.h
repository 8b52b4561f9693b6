#pragma once

#include <functional>
#include <vector>

// The embedded resource table as the binary-data module lays it out; tests supply their own.
struct ResourceTable
{
    const char* const* resourceNames = nullptr;
    const char* const* fileNames = nullptr;
    int count = 0;
    std::function<const char*(const char* resourceName, int& size)> getNamedResource;

    // False when the table lacks the resource names or the lookup, so nothing can be fetched.
    bool canFetch() const { return resourceNames != nullptr && getNamedResource != nullptr; }

    // The bytes of the entry at index, fetched by its resource name; null with size 0 when
    // there are none.
    const char* fetch (int index, int& size) const;
};

// The table compiled into the executable.
ResourceTable embeddedResources();

// The entries whose file name contains the suffix (in any case), in table order. Each one is
// the index at which its file name first stands, where a lookup by file name finds it.
std::vector<int> scanBySuffix (const ResourceTable& table, const char* suffix);
