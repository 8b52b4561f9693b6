#pragma once
// A voice-model package (".ppc"): opened from a file or from a block of memory.

#include "package/Pupack_private.h"

#include <cstddef>
#include <memory>
#include <string>

class Pupack
{
public:
    explicit Pupack (const char* utf8Path);
    explicit Pupack (const std::string& utf8Path);
    // Without copy the caller keeps the block alive as long as the package.
    Pupack (const void* data, std::size_t length, bool copy);
    Pupack (const Pupack&) = delete;
    Pupack& operator= (const Pupack&) = delete;
    virtual ~Pupack();

    Pupack_private* getPrivate() const { return impl.get(); }

    // Target identifier followed by narrator identifier: the package's key everywhere.
    std::string getIdentifier() const;

private:
    std::unique_ptr<Pupack_private> impl;
};
