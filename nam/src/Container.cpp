// SlimmableContainer: several complete models of growing size. A host that never chooses a size
// runs the largest, so only that one is reset and run.

#include "Build.h"
#include "Limits.h"

#include <sstream>

namespace nam::detail
{
namespace
{
// Holds several complete submodels and forwards every call to the last one; the others are kept
// but are never reset, prepared or run.
class Container final : public Model
{
public:
    // The models must be non-empty; the output count comes from the last model.
    Container (std::vector<ModelPtr> models) : Model (models.back()->numOutputs()), submodels (std::move (models))
    {
        active = submodels.back().get();
    }

    void Reset (double sampleRate, int maxBufferSize) override
    {
        // The container's own prewarm setting is passed down first, so a flag set on the container
        // governs the model that actually resets.
        active->SetPrewarmOnReset (prewarmOnReset);
        active->Reset (sampleRate, maxBufferSize);
    }
    void process (double** input, double** output, int numFrames) override { active->process (input, output, numFrames); }
    void prewarm() override { active->prewarm(); }

    long long GetPrewarmSamples() const override { return active->GetPrewarmSamples(); }
    bool settlesExactly() const override { return active->settlesExactly(); }
    double workPerSample() const override { return active->workPerSample(); }
    // The container owns no signal buffers of its own; all of its state lives in the submodels.
    std::int64_t stateFloats() const override { return 0; }

    void processChunk (const float* in, float* out, std::ptrdiff_t outStride, int n) override
    {
        active->processChunk (in, out, outStride, n);
    }

protected:
    // The size argument is ignored; only the active submodel is prepared.
    void onPrepare (int) override { active->prepare(); }

private:
    std::vector<ModelPtr> submodels;
    Model* active = nullptr;
};

std::string text (double value)
{
    std::ostringstream s;
    // Uses default stream formatting, so 48000 prints as "48000" and 44100.5 as "44100.5".
    s << value;
    return s.str();
}
} // namespace

ModelPtr buildContainer (const json& config, const std::vector<float>&, double expectedRate, BuildContext& context)
{
    // The container's own weights are not used (normally there are none).
    const auto submodels = config.is_object() ? config.find ("submodels") : config.end();
    // A non-object config, a missing key, a non-array and an empty array all give the same
    // message.
    if (! config.is_object() || submodels == config.end() || ! submodels->is_array() || submodels->empty())
        fail ("SlimmableContainer: 'submodels' must be a non-empty array");

    std::vector<ModelPtr> models;
    double previous = 0.0;
    for (std::size_t i = 0; i < submodels->size(); ++i)
    {
        // Each entry must itself be a JSON object, or the reader's constructor throws.
        const ConfigReader entry ((*submodels)[i], "SlimmableContainer: submodel " + std::to_string (i));
        const double maxValue = entry.number ("max_value");
        // Values must strictly increase, so 0.5 followed by 0.5 fails; the first entry's value is
        // not compared with anything.
        if (i > 0 && ! (maxValue > previous))
            fail ("ContainerModel: submodels must be sorted by ascending max_value");
        previous = maxValue;

        // Every submodel is built with the shared context, even though only the last one runs.
        ModelPtr model = buildNested (entry.get ("model"), context);
        const double rate = model->GetExpectedSampleRate();
        // A mismatch fails only when both rates are known (-1 means none). A submodel at -1 under
        // a container at 48000 passes, while 44100 against 48000 fails.
        if (rate != expectedRate && rate != -1.0 && expectedRate != -1.0)
            fail ("ContainerModel: submodel " + std::to_string (i) + " expected sample rate (" + text (rate)
                  + ") doesn't match the container's (" + text (expectedRate) + ")");
        models.push_back (std::move (model));
    }
    // After the loop, previous holds the last submodel's value, which must reach 1.0.
    if (! (previous >= 1.0))
        fail ("ContainerModel: last submodel max_value must be >= 1.0");
    return std::make_unique<Container> (std::move (models));
}
} // namespace nam::detail
