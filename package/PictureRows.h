#pragma once
// A PNG or JPEG picture read one row at a time, on the system libpng and libjpeg. Package pictures
// come from anyone, so every way a picture can be broken ends as a false answer: each library call
// runs under a jump point of its own, and nothing the libraries print reaches a stream. Pictures
// announcing more than the allowed side are refused before the libraries allocate anything.

#include <cstddef>
#include <memory>

namespace orvik
{

class PictureRows
{
public:
    struct Options
    {
        int largestSide = 4096;
        // False for the program's own, built-in pictures: their checksums could only tell what
        // the build already checked, and computing them is a good part of a large decode.
        bool checkSums = true;
        // Rows carry an alpha byte even when the picture has no transparency (then 255).
        bool alwaysAlpha = false;
    };

    virtual ~PictureRows() = default;

    // The picture's header read and checked; null when the bytes are no PNG or JPEG, their header
    // is broken, or a side is 0 or above the largest. The bytes must outlive the reader.
    static std::unique_ptr<PictureRows> open (const void* data, std::size_t size, const Options& options);

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }
    // The picture has transparency: an alpha channel, or a transparent colour or palette entries.
    bool hasAlpha() const noexcept { return alpha; }
    // 4 (red, green, blue, alpha not premultiplied) with alpha or when always asked for, else 3.
    int getChannels() const noexcept { return channels; }
    std::size_t getRowBytes() const noexcept { return (std::size_t) width * (std::size_t) channels; }

    // The next row, top to bottom, into getRowBytes() bytes. False when the data is broken or all
    // rows were read; after a false answer every later call answers false.
    bool readRow (unsigned char* row);

protected:
    PictureRows() = default;
    PictureRows (const PictureRows&) = delete;
    PictureRows& operator= (const PictureRows&) = delete;

    virtual bool readHeader (const Options& options) = 0;
    // The row after the one before; false when the data is broken. Called once per row at most.
    virtual bool decodeRow (unsigned char* row) = 0;

    int width = 0, height = 0, channels = 3;
    bool alpha = false;
    int rowsRead = 0;

private:
    bool failed = false;
};

} // namespace orvik
