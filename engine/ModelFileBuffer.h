#pragma once
// In-memory model files: the payload read from a package behind an 8-byte header ("lrx\0" and
// the payload length), and the checks every reader of such a buffer shares.

#include <cstdint>
#include <vector>

class Pupack_private;

// Results of the model-file readers (0 = accepted). The engine build maps any refusal to its
// own code for the file concerned.
enum ModelFileError : int
{
    modelFileOk = 0,
    modelFileNotWrapped = 1,       // no "lrx" header
    modelFileEmpty = 2,            // no values, or fewer than a reader needs
    modelFileBadCount = 3,         // value count that does not fit the layout
    modelFileNotFinite = 4,        // a value that is NaN or infinite
    modelFileBadVariance = 5,      // a variance that is not positive
    modelFileWindowTooWide = 6,    // a delta window beyond the generator's bands or the copy's room
    modelFileTooFewRows = 7,       // a global-variance file without its scale and bias rows
    modelFileMixtureMismatch = 8,  // the three maps of one rate disagree on the mixture count
    modelFileOutOfRange = 9,       // a mean, variance or GV value no voice model has
    modelFileBadWeights = 10,      // negative mixture weights, or weights of ".gmm" not summing to 1
    modelFileTooManyMixtures = 11, // more mixtures than the engine takes
};

constexpr int modelFileHeaderBytes = 8;

// True when buffer starts with the "lrx\0" magic.
bool is_wrapped_model_buffer (const unsigned char* buffer);

// Payload bytes of a wrapped buffer: its length field when at least 1, else 0.
int model_file_size (const unsigned char* buffer);

// The payload's values (little-endian doubles, the byte count divided by 8).
std::vector<double> model_file_values (const unsigned char* buffer);

// The buffer's leading text, for messages (the magic shows as "lrx").
const char* model_file_label (const unsigned char* buffer);

class ModelFileBuffer
{
public:
    ModelFileBuffer() = default;
    ModelFileBuffer (const ModelFileBuffer&) = delete;
    ModelFileBuffer& operator= (const ModelFileBuffer&) = delete;
    ModelFileBuffer (ModelFileBuffer&& other) noexcept
        : length (other.length)
        , data (other.data)
    {
        other.length = 0;
        other.data = nullptr;
    }
    ModelFileBuffer& operator= (ModelFileBuffer&& other) noexcept
    {
        if (this != &other)
        {
            clear();
            length = other.length;
            data = other.data;
            other.length = 0;
            other.data = nullptr;
        }
        return *this;
    }
    ~ModelFileBuffer();

    // Reads the entry rate + extension (for example ".gmm") and descrambles it for packages of
    // format 3 and above. Returns 0, or the package reader's error.
    int load (Pupack_private& package, double rate, const char* extension);

    // Wraps a copy of payload (length bytes).
    void wrap (const void* payload, int length);

    void clear();

    int length = 0;
    unsigned char* data = nullptr;
};
