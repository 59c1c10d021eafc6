#pragma once

// Shared helpers for the capture-runtime tests: the shared capture files and reference outputs,
// and running a model the way the reference outputs were made.

#include "nam/dsp.h"

#include <filesystem>
#include <string>
#include <vector>

namespace nam::test
{
inline std::filesystem::path sharedDir() { return std::filesystem::path (ZEQGRIT_SHARED_DIR) / "nam"; }
inline std::filesystem::path modelPath (const std::string& name) { return sharedDir() / "models" / (name + ".nam"); }

/** The 22 capture files that have reference outputs, by name without extension. */
std::vector<std::string> modelNames();

std::vector<double> readDoubles (const std::filesystem::path& path);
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
