#pragma once

// Shared helpers for the capture-runtime tests: the capture files and reference outputs in the
// repository's test data, and running a model the way the reference outputs were made.

#include "nam/dsp.h"

#include <filesystem>
#include <string>
#include <vector>

namespace nam::test
{
inline std::filesystem::path dataDir() { return std::filesystem::path (ZEQGRIT_TEST_DATA_DIR) / "nam"; }
inline std::filesystem::path modelPath (const std::string& name) { return dataDir() / "models" / (name + ".nam"); }

/** The 22 capture files that have reference outputs, by name without extension. */
std::vector<std::string> modelNames();

std::vector<double> readDoubles (const std::filesystem::path& path);

/** The reference output of a model, widened to double: the original library computes in float,
    so its outputs are stored as float32 without loss. */
std::vector<double> referenceOutput (const std::string& model);
void writeDoubles (const std::filesystem::path& path, const std::vector<double>& samples);

/** Runs `input` through the model in blocks of `block` frames (the last one shorter). */
std::vector<double> render (DSP& model, const std::vector<double>& input, int block);

/** Largest |a - b| over the samples, and the peak of |reference|. */
double maxDifference (const std::vector<double>& a, const std::vector<double>& b);
double peak (const std::vector<double>& samples);

/** A folder under the system's temporary folder, removed with its contents. */
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path write (const std::string& name, const std::string& content) const;

private:
    std::filesystem::path folder;
};

std::string readText (const std::filesystem::path& path);
} // namespace nam::test
