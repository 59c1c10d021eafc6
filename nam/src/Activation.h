#pragma once

#include "Config.h"
#include "kernels/Kernels.h"

#include <string>
#include <vector>

namespace nam::detail
{
/** An activation as a model file describes it: a name, or an object with "type" and parameters. */
struct Activation
{
    kernels::Act kind = kernels::Act::identity;
    float slope = 0.01f;
    std::vector<float> slopes; // PReLU with one slope per channel
    float lo = -1.0f, hi = 1.0f, loSlope = 0.01f, hiSlope = 0.01f;

    static Activation parse (const json& config);
    static Activation sigmoid();

    /** Checks that per-channel parameters fit the rows this activation is applied to. */
    void checkRows (int rows, const std::string& context) const;

    /** Valid while this object lives and is not moved. */
    kernels::ActParams params() const;
};
} // namespace nam::detail
