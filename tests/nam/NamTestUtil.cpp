/*
 * Helpers that locate the capture files and reference vectors under the test data folder, load and
 * save raw sample files, run a model block by block, compare outputs, and give each test a
 * temporary folder that deletes itself. Sample files are copied byte for byte into typed vectors,
 * and float references are widened to double so they can be compared directly with the runtime's
 * double output.
 */
#include "NamTestUtil.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace nam::test
{
std::vector<std::string> modelNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (dataDir() / "models"))
        if (entry.path().extension() == ".nam")
            names.push_back (entry.path().stem().string());
    // Sorted because directory_iterator gives no order, so test instances and their names come out
    // the same on every run.
    std::sort (names.begin(), names.end());
    return names;
}

namespace
{
    // Raw little-endian samples of one type, as the reference files hold them.
    template <typename Sample>
    std::vector<Sample> readRaw (const std::filesystem::path& path)
    {
        std::ifstream in (path, std::ios::binary);
        if (! in)
            throw std::runtime_error ("cannot read " + path.string());
        std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        // A trailing partial sample is dropped: a 17-byte file read as double gives 2 samples and
        // ignores the last byte, and an empty file gives an empty vector.
        std::vector<Sample> samples (bytes.size() / sizeof (Sample));
        std::memcpy (samples.data(), bytes.data(), samples.size() * sizeof (Sample));
        return samples;
    }
} // namespace

std::vector<double> readDoubles (const std::filesystem::path& path) { return readRaw<double> (path); }

std::vector<double> referenceOutput (const std::string& model)
{
    const auto samples = readRaw<float> (dataDir() / "vectors" / ("out_" + model + ".f32"));
    return { samples.begin(), samples.end() };
}

void writeDoubles (const std::filesystem::path& path, const std::vector<double>& samples)
{
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (samples.data()), static_cast<std::streamsize> (samples.size() * sizeof (double)));
}

std::vector<double> render (DSP& model, const std::vector<double>& input, int block)
{
    // The input is copied because process takes non-const pointers. For 48000 samples in blocks of
    // 512 the loop makes 93 full calls and a last one of 384 frames.
    std::vector<double> in = input, out (input.size());
    for (std::size_t done = 0; done < input.size();)
    {
        const int n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (block), input.size() - done));
        double* inPtr = in.data() + done;
        double* outPtr = out.data() + done;
        model.process (&inPtr, &outPtr, n);
        done += static_cast<std::size_t> (n);
    }
    return out;
}

double maxDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double worst = 0.0;
    // Only the common length is compared, so extra samples in the longer vector are ignored and
    // two empty vectors give 0.
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
    {
        const double d = std::fabs (a[i] - b[i]);
        if (! (d <= worst))
            worst = d; // NaN counts as the worst
    }
    return worst;
}

double peak (const std::vector<double>& samples)
{
    double p = 0.0;
    for (double s : samples)
        p = std::max (p, std::fabs (s));
    return p;
}

ScratchFolder::ScratchFolder()
{
    // The counter is shared by every ScratchFolder in the process, so two folders made in one run
    // get different names even if random_device repeats a value.
    static std::atomic<int> counter { 0 };
    std::random_device random;
    folder = std::filesystem::temp_directory_path()
             / ("nam-test-" + std::to_string (random()) + "-" + std::to_string (counter++));
    std::filesystem::create_directories (folder);
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}

std::filesystem::path ScratchFolder::write (const std::string& name, const std::string& content) const
{
    const auto path = folder / name;
    std::ofstream out (path, std::ios::binary);
    out << content;
    return path;
}

std::string readText (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace nam::test
