#pragma once
// A fixed linear map y = M x, stored by columns so that the product is a run of independent
// multiply-adds over the outputs (vectorises without reordering any sum).

#include "engine/AlignedBuffer.h"

#include <vector>

class LinearMap
{
public:
    LinearMap() = default;
    // rowMajor holds outputs x inputs values.
    LinearMap (int outputs, int inputs, const std::vector<double>& rowMajor);

    int outputs() const { return outCount; }
    int inputs() const { return inCount; }
    // Room that apply() needs in y: the outputs rounded up to a multiple of 8.
    int paddedOutputs() const { return stride; }

    void apply (const double* x, double* y) const;

    // left * right (left: outputs x k, right: k x inputs), both given row-major. Each output
    // sums its k products in order; right must be finite.
    static std::vector<double> multiply (const std::vector<double>& left, const std::vector<double>& right, int outputs,
                                         int k, int inputs);

private:
    int outCount = 0;
    int inCount = 0;
    int stride = 0; // outputs rounded up to a multiple of 8
    AlignedBuffer columns;
};
