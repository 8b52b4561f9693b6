#pragma once
// What every voice model the engine can use satisfies, checked as each model file is loaded.
//
// A model file descrambled with the wrong key (a package read with another package key seed, or
// whose "model.json" changed after packing) starts with 128 bytes of wild values, and a file
// edited by hand can hold values no voice has. Either would convert to noise or silence without
// a word, so the engine build refuses them.

class ModelFileBuffer;
class Pupack_private;

// More mixtures cost memory and build time without a better voice: the built-in models have at
// most 128.
constexpr int maxModelMixtures = 1024;
// Means are mel-cepstral coefficients and their deltas, in nepers: speech stays within a few.
constexpr double maxModelMean = 100.0;
constexpr double minModelVariance = 1.0e-12;
// Far above any spread of speech: a model may give a dimension a huge variance so that it does
// not count when a mixture is chosen (the built-in models use 1e8).
constexpr double maxModelVariance = 1.0e10;
// The GV post-filter scales the converted cepstrum by a ratio of spreads and adds a bias in
// cepstral units.
constexpr double maxGvScale = 10.0;
constexpr double maxGvBias = maxModelMean;
// The ".gmm" weights are a distribution over its mixtures.
constexpr double mixtureWeightTolerance = 1.0e-3;

// A ModelFileError for the values of a wrapped GMM buffer of the order: finite values, weights
// not negative (and summing to 1 within the tolerance when normalisedWeights), means, variances
// and cross covariances within the limits above. A buffer of the wrong shape passes: the reader
// refuses it. The name goes into the message that explains a refusal.
int check_gmm_values (const unsigned char* buffer, int order, bool normalisedWeights, const char* name);

// The same for a wrapped ".gvpf" buffer: finite values, scale row within [0, maxGvScale], bias
// row within maxGvBias either side of 0.
int check_gv_values (const unsigned char* buffer, int order, const char* name);

// Loads the model file rate + extension (".gmm", ".intragmm", ".diffgmm" or ".gvpf") into the
// buffer and checks it. A LarynthError: ok, model file missing, too many mixtures (checked from
// the entry's size, before anything is read) or model unreadable.
int load_model_file (ModelFileBuffer& buffer, Pupack_private& model, double rate, const char* extension, int order);
