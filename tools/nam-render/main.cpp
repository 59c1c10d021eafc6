// nam-render: runs a capture file over raw audio, the way the capture host runs it.
//   nam-render MODEL.nam RATE BLOCK IN.f64 OUT.f64
// Fresh load, Reset(RATE, BLOCK), the input (raw little-endian float64, mono) processed in blocks
// of BLOCK frames, the output written the same way. A file the runtime refuses prints its message
// and exits with 1; bad arguments exit with 2.

#include "nam/dsp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

namespace
{
int usage()
{
    std::cerr << "usage: nam-render MODEL.nam RATE BLOCK IN.f64 OUT.f64\n"
                 "  RATE: the host sample rate passed to Reset (Hz, > 0)\n"
                 "  BLOCK: frames per process call (1 or more)\n"
                 "  IN.f64, OUT.f64: raw little-endian float64 mono samples\n";
    return 2;
}

bool readSamples (const char* path, std::vector<double>& samples)
{
    std::ifstream in (path, std::ios::binary | std::ios::ate);
    if (! in)
        return false;
    const auto size = static_cast<std::size_t> (in.tellg());
    in.seekg (0);
    std::vector<char> bytes (size);
    if (! in.read (bytes.data(), static_cast<std::streamsize> (size)))
        return false;
    samples.resize (size / sizeof (double));
    std::memcpy (samples.data(), bytes.data(), samples.size() * sizeof (double));
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 6)
        return usage();

    char* end = nullptr;
    errno = 0;
    const double rate = std::strtod (argv[2], &end);
    if (errno != 0 || end == argv[2] || *end != '\0' || ! (rate > 0.0))
        return usage();
    errno = 0;
    const long block = std::strtol (argv[3], &end, 10);
    if (errno != 0 || end == argv[3] || *end != '\0' || block < 1 || block > (1 << 24))
        return usage();

    std::vector<double> input;
    if (! readSamples (argv[4], input))
    {
        std::cerr << "nam-render: cannot read " << argv[4] << "\n";
        return 2;
    }

    std::unique_ptr<nam::DSP> model;
    try
    {
        nam::dspData data;
        model = nam::get_dsp (argv[1], data);
    }
    catch (const std::exception& e)
    {
        std::cout << e.what() << std::endl;
        return 1;
    }

    model->Reset (rate, static_cast<int> (block));
    std::vector<double> output (input.size());
    for (std::size_t done = 0; done < input.size();)
    {
        const int n = static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (block), input.size() - done));
        double* in = input.data() + done;
        double* out = output.data() + done;
        model->process (&in, &out, n);
        done += static_cast<std::size_t> (n);
    }

    std::ofstream out (argv[5], std::ios::binary);
    out.write (reinterpret_cast<const char*> (output.data()), static_cast<std::streamsize> (output.size() * sizeof (double)));
    if (! out)
    {
        std::cerr << "nam-render: cannot write " << argv[5] << "\n";
        return 2;
    }
    return 0;
}
