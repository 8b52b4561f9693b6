#pragma once
// Joint-density GMM with diagonal covariance blocks, mapped with a hard mixture decision and
// smoothed by low-delay parameter generation.

#include "engine/AlignedBuffer.h"
#include "engine/Mlpg.h"

#include <memory>
#include <vector>

struct GMM_PARAMS
{
    int mixtures = 0;
    int xDim = 0;
    int yDim = 0;
    bool diagonal = true;
    std::vector<double> weightTerm; // ln w - 0.5 sum ln var, or -1e38
    // Per mixture, xDim values each (mixture-major).
    std::vector<double> meanX, meanY, inverseVarX, regression, conditionalPrecision;
    // The source means and inverse variances by dimension (dimension-major, stride values per
    // dimension, the mixtures padded with zeros), for scoring all mixtures of one dimension at once.
    int stride = 0;
    AlignedBuffer meanXByDim, inverseVarXByDim;
};

// Reads a wrapped model buffer. Refuses, with a message and a ModelFileError in error, a short
// or misshapen file, non-finite values and variances that are not positive.
std::unique_ptr<GMM_PARAMS> gmm_load (const unsigned char* buffer, int xDim, int yDim, int& error);

class GMMMAP
{
public:
    // Loads the GMM (source and target of 2 D values) and the delta window; status() tells
    // whether both were accepted.
    GMMMAP (int order, int delay, const unsigned char* gmmBuffer, const unsigned char* windowBuffer);
    ~GMMMAP();

    int status() const { return error; }
    int mixtures() const { return params ? params->mixtures : 0; }

    // Index of the best-scoring mixture for the joint vector x (2 D values); ties keep the lowest.
    int selectMixture (const double* x);

    // Conditional mean of mixture m, one generation step, and out[1 ... D] = the delayed estimate.
    void convert (int m, const double* x, double* out);

    const GMM_PARAMS& parameters() const { return *params; }

private:
    int order;
    int dims;
    int error = 0;
    std::unique_ptr<GMM_PARAMS> params;
    std::unique_ptr<MLPG_STATE> mlpg;
    AlignedBuffer scores;
    std::vector<double> mean, estimate;
};
