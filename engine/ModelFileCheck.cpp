/*
 * Checks that the values of GMM and GV model files lie in the ranges the engine accepts.
 * load_model_file asks the package for the entry's size and refuses too many mixtures before
 * reading anything. It then loads the buffer and runs the check for its kind. Each refusal prints
 * the file's name, the reason and the offending value, and the loader turns any refusal into one
 * engine error. Buffers that are not wrapped, or whose value count does not fit the layout, pass
 * these checks unrefused.
 */
#include "engine/ModelFileCheck.h"

#include "engine/LarynthError.h"
#include "engine/ModelFileBuffer.h"
#include "package/PupackError.h"
#include "package/Pupack_private.h"
#include "toolkit/Diagnostics.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using orvik::diag::Stream;

constexpr double largest = std::numeric_limits<double>::max();

std::size_t sz (long n) { return static_cast<std::size_t> (n); }

// One weight plus five blocks of 2 order values each (two means, two variances, one cross
// covariance); order 24 gives 241 values.
long valuesPerMixture (int order) { return 1 + 10L * order; }

int refuse (int error, const char* name, const char* what, double value)
{
    orvik::diag::print (Stream::err, "Model file %s: %s (%g)\n", name, what, value);
    return error;
}

// The first value of the range that is not within [low, high] (NaN never is), or null.
const double* firstOutside (const double* begin, const double* end, double low, double high)
{
    for (const double* v = begin; v != end; ++v)
        if (! (*v >= low && *v <= high))
            return v;
    return nullptr;
}
} // namespace

int check_gmm_values (const unsigned char* buffer, int order, bool normalisedWeights, const char* name)
{
    if (! is_wrapped_model_buffer (buffer) || order < 1)
        return modelFileOk;
    const auto values = model_file_values (buffer);
    const long count = static_cast<long> (values.size());
    const long mixtures = count / valuesPerMixture (order);
    // With order 24, 964 values give 4 mixtures; 965 also divide to 4 but fail the product and
    // pass unchecked.
    if (mixtures < 1 || count != mixtures * valuesPerMixture (order))
        return modelFileOk;
    if (mixtures > maxModelMixtures)
        return refuse (modelFileTooManyMixtures, name, "more mixtures than the engine takes", double (mixtures));

    // Layout after the weights: meanX, meanY, varX, covYX, varY, each of block values.
    const std::size_t block = sz (mixtures) * sz (2L * order);
    const double* weights = values.data();
    const double* meanX = weights + mixtures;
    const double* meanY = meanX + block;
    const double* varX = meanY + block;
    const double* covYX = varX + block;
    const double* varY = covYX + block;

    if (const double* bad = firstOutside (weights, meanX, 0.0, largest))
        return refuse (modelFileBadWeights, name, "a mixture weight is negative or not a number", *bad);
    if (normalisedWeights)
    {
        double sum = 0.0;
        for (const double* w = weights; w != meanX; ++w)
            sum += *w;
        // Written negated, so a NaN sum is refused too.
        if (! (std::fabs (sum - 1.0) <= mixtureWeightTolerance))
            return refuse (modelFileBadWeights, name, "the mixture weights do not sum to 1", sum);
    }
    // meanX up to varX covers both mean blocks in one pass.
    if (const double* bad = firstOutside (meanX, varX, -maxModelMean, maxModelMean))
        return refuse (modelFileOutOfRange, name, "a mean is out of range", *bad);
    for (const double* variances : { varX, varY })
        if (const double* bad = firstOutside (variances, variances + block, minModelVariance, maxModelVariance))
            return refuse (modelFileOutOfRange, name, "a variance is out of range", *bad);
    // covYX up to varY is exactly the cross-covariance block.
    if (const double* bad = firstOutside (covYX, varY, -maxModelVariance, maxModelVariance))
        return refuse (modelFileOutOfRange, name, "a cross covariance is out of range", *bad);
    return modelFileOk;
}

int check_gv_values (const unsigned char* buffer, int order, const char* name)
{
    if (! is_wrapped_model_buffer (buffer) || order < 1)
        return modelFileOk;
    const auto values = model_file_values (buffer);
    // The check needs at least the scale and bias rows and whole rows of order values; other
    // layouts pass unchecked.
    if (values.size() < sz (2L * order) || values.size() % sz (order) != 0)
        return modelFileOk;

    const double* scale = values.data();
    const double* bias = scale + order;
    if (const double* bad = firstOutside (scale, bias, 0.0, maxGvScale))
        return refuse (modelFileOutOfRange, name, "a GV scale is out of range", *bad);
    if (const double* bad = firstOutside (bias, bias + order, -maxGvBias, maxGvBias))
        return refuse (modelFileOutOfRange, name, "a GV bias is out of range", *bad);
    // Rows after the bias only need to be finite, since NaN and infinities fall outside the
    // largest double's range.
    if (const double* bad = firstOutside (bias + order, values.data() + values.size(), -largest, largest))
        return refuse (modelFileOutOfRange, name, "a value is not finite", *bad);
    return modelFileOk;
}

int load_model_file (ModelFileBuffer& buffer, Pupack_private& model, double rate, const char* extension, int order)
{
    char name[64];
    // Rate 16000 with ".gmm" gives "16000.gmm"; %.0f rounds a fractional rate.
    std::snprintf (name, sizeof (name), "%.0f%s", rate, extension);
    const bool gv = std::strcmp (extension, ".gvpf") == 0;

    int size = 0;
    if (model.readModelFile (rate, extension, nullptr, 0, size) != pupackOk)
        return larynthModelFileMissing;
    // This is estimated from the byte size before the payload is read, so an oversized file is
    // never loaded.
    const long mixtures = size / 8 / valuesPerMixture (order);
    if (! gv && mixtures > maxModelMixtures)
    {
        refuse (modelFileTooManyMixtures, name, "more mixtures than the engine takes", double (mixtures));
        return larynthTooManyMixtures;
    }

    if (buffer.load (model, rate, extension) != pupackOk)
        return larynthModelFileMissing;
    const int checked = gv ? check_gv_values (buffer.data, order, name)
                           : check_gmm_values (buffer.data, order, std::strcmp (extension, ".gmm") == 0, name);
    return checked == modelFileOk ? larynthOk : larynthModelUnreadable;
}
