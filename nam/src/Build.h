#pragma once

// From a filled record to a running model: the architecture registry and the checks that every
// architecture shares.

#include "Config.h"
#include "Model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nam::detail
{
struct BuildContext
{
    int depth = 0;                  // models inside models
    std::int64_t stateFloats = 0;   // signal buffers of every model built so far
};

/** Counts buffers against limits::maxStateFloats before they are allocated. */
void reserveState (BuildContext& context, std::int64_t floats);

/** Fails with the version gate's message unless `version` is supported. */
void checkVersion (const std::string& version);

/** Builds and prepares a model of a named architecture. */
ModelPtr buildModel (const std::string& architecture, const json& config, const std::vector<float>& weights,
                     double expectedSampleRate, BuildContext& context);

/** Builds a model from a complete ".nam" object inside another model's configuration. */
ModelPtr buildNested (const json& model, BuildContext& context);

ModelPtr buildLinear (const json& config, const std::vector<float>& weights, double expectedSampleRate, BuildContext&);
ModelPtr buildConvNet (const json& config, const std::vector<float>& weights, double expectedSampleRate, BuildContext&);
ModelPtr buildLstm (const json& config, const std::vector<float>& weights, double expectedSampleRate, BuildContext&);
ModelPtr buildWaveNet (const json& config, const std::vector<float>& weights, double expectedSampleRate, BuildContext&);
ModelPtr buildContainer (const json& config, const std::vector<float>& weights, double expectedSampleRate, BuildContext&);
} // namespace nam::detail
