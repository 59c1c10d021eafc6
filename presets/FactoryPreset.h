#pragma once

#include <utility>
#include <vector>

namespace zeqgrit
{
/** One built-in preset: its listed name and the parameters it sets, as real values in each
    parameter's own unit (dB, Hz, ms, an index for choices), in the order they are applied.
    Everything it does not name stays at its default. */
struct FactoryPreset
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};
} // namespace zeqgrit
