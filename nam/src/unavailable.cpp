// Placeholder until the model runtime lands: every load fails with a clear message.
#include <nam/dsp.h>

#include <stdexcept>

namespace nam
{
double DSP::GetLoudness() const
{
    if (! hasLoudness)
        throw std::runtime_error ("Asked for loudness of a model that doesn't know how loud it is!");
    return loudness;
}

std::unique_ptr<DSP> get_dsp (const std::filesystem::path&, dspData&, DspLoadOptions)
{
    throw std::runtime_error ("Capture files cannot be read by this build");
}

std::unique_ptr<DSP> get_dsp (dspData&, DspLoadOptions)
{
    throw std::runtime_error ("Capture files cannot be read by this build");
}
} // namespace nam
