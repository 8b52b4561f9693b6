#pragma once
// Small generated voice models for the engine tests: GMM files in the joint-density layout
// (weights, source means, target means, source variances, cross covariances, target variances).

#include "engine/ModelFileBuffer.h"

#include <functional>
#include <vector>

namespace testsupport
{
struct Mixture
{
    double weight = 1.0;
    double meanX = 0.0, meanY = 0.0, varX = 1.0, covYX = 0.0, varY = 1.0;
};

// One value per dimension i (0 ... 2D - 1) of mixture m.
using MixtureFunction = std::function<Mixture (int m, int i)>;

inline std::vector<double> gmmValues (int order, int mixtures, const MixtureFunction& f)
{
    const int dims = 2 * order;
    std::vector<double> v;
    for (int m = 0; m < mixtures; ++m)
        v.push_back (f (m, 0).weight);
    auto kind = [&] (double Mixture::*field)
    {
        for (int m = 0; m < mixtures; ++m)
            for (int i = 0; i < dims; ++i)
                v.push_back (f (m, i).*field);
    };
    kind (&Mixture::meanX);
    kind (&Mixture::meanY);
    kind (&Mixture::varX);
    kind (&Mixture::covYX);
    kind (&Mixture::varY);
    return v;
}

inline ModelFileBuffer wrapped (const std::vector<double>& values)
{
    ModelFileBuffer buffer;
    buffer.wrap (values.data(), static_cast<int> (values.size() * sizeof (double)));
    return buffer;
}

// A map whose output is the constant c in every static dimension (no regression).
inline std::vector<double> constantGmm (int order, int mixtures, double c)
{
    return gmmValues (order, mixtures,
                      [=] (int, int i)
                      {
                          Mixture mix;
                          mix.meanY = i < order ? c : 0.0;
                          return mix;
                      });
}

// GV matrix of D columns: scale row, bias row.
inline std::vector<double> gvValues (int order, double scale, double bias)
{
    std::vector<double> v (static_cast<std::size_t> (order), scale);
    v.insert (v.end(), static_cast<std::size_t> (order), bias);
    return v;
}

inline const std::vector<double>& deltaWindow()
{
    static const std::vector<double> window { -0.5, 0.0, 0.5 };
    return window;
}
} // namespace testsupport
