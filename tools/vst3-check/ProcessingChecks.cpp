/*
 * Drives a plug-in's audio processor the way a host would and records each outcome in a Report.
 * checkProcessing creates one instance and runs it through several stages: two full cycles of
 * setup, activation, many block shapes, a latency check and deactivation; then each parameter at
 * its extremes; then a sweep of sample rates and modes; then 64-bit processing, a mono layout and
 * finally the tail. A Driver owns the input and output BusBuffers, the parameter change containers
 * and the process context. For each block it fills the inputs, poisons the outputs with NaN, calls
 * process and scans the result for non-finite samples. Calls must go setup, then activate, then
 * run, then deactivate, because activate rebuilds the buffers from the current bus arrangements.
 */
#include "Checks.h"

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <type_traits>

namespace zeqgrit::vst3check
{
namespace
{
    // Upper bound on a block. It is passed as maxSamplesPerBlock and used as the length of every
    // channel buffer, so no Block may ask for more samples than this.
    constexpr int32 maximumBlock = 512;

    /** The buffers of every audio bus of one direction. */
    template <typename Sample>
    class BusBuffers
    {
    public:
        // All channel vectors are created first and the raw pointers are collected afterwards, bus
        // by bus in the same order. For example, {2, 1} gives three vectors, two pointers for bus
        // 0 and one for bus 1. The AudioBusBuffers point into the pointer vectors, so those must
        // not be resized after this.
        void prepare (const std::vector<int32>& channelsPerBus, int32 maximumSamples)
        {
            channels.clear();
            pointers.assign (channelsPerBus.size(), {});
            buses.assign (channelsPerBus.size(), {});

            for (size_t bus = 0; bus < channelsPerBus.size(); ++bus)
                for (int32 channel = 0; channel < channelsPerBus[bus]; ++channel)
                    channels.emplace_back (static_cast<size_t> (maximumSamples));

            size_t next = 0;

            for (size_t bus = 0; bus < channelsPerBus.size(); ++bus)
            {
                for (int32 channel = 0; channel < channelsPerBus[bus]; ++channel)
                    pointers[bus].push_back (channels[next++].data());

                buses[bus].numChannels = channelsPerBus[bus];

                // The AudioBusBuffers field that gets set follows the sample type, matching the
                // symbolic sample size given in setup.
                if constexpr (std::is_same_v<Sample, float>)
                    buses[bus].channelBuffers32 = pointers[bus].data();
                else
                    buses[bus].channelBuffers64 = pointers[bus].data();
            }
        }

        void fill (bool noise, std::mt19937& random)
        {
            // Noise stays within half of full scale, so sound input cannot itself be the source of
            // a non-finite sample.
            std::uniform_real_distribution<Sample> level (Sample (-0.5), Sample (0.5));

            for (auto& channel : channels)
                for (auto& sample : channel)
                    sample = noise ? level (random) : Sample (0);

            // Silent input flags every channel, for example 2 channels gives (1 << 2) - 1 = 3.
            // Noise gets no flags. With 64 or more channels the shift would overflow, so those
            // buses get no flags at all.
            for (auto& bus : buses)
                bus.silenceFlags = noise || bus.numChannels >= 64 ? 0 : (uint64 (1) << bus.numChannels) - 1;
        }

        // Output the plug-in leaves unwritten shows up as not finite.
        void poison()
        {
            // Clearing the flags makes the plug-in set them itself for any channel it chooses to
            // leave unwritten; firstNonFinite skips only the channels it flagged.
            for (auto& channel : channels)
                std::fill (channel.begin(), channel.end(), std::numeric_limits<Sample>::quiet_NaN());

            for (auto& bus : buses)
                bus.silenceFlags = 0;
        }

        /** Where the first sample that is not finite sits, among the channels not flagged silent. */
        std::string firstNonFinite (int32 numSamples) const
        {
            // Buses and channels are scanned in order and the first hit wins. Channels at index 64
            // or above are always scanned, because the flags cannot name them.
            for (size_t bus = 0; bus < buses.size(); ++bus)
            {
                for (int32 channel = 0; channel < buses[bus].numChannels; ++channel)
                {
                    if (channel < 64 && (buses[bus].silenceFlags & (uint64 (1) << channel)) != 0)
                        continue;

                    const auto* samples = pointers[bus][static_cast<size_t> (channel)];

                    for (int32 i = 0; i < numSamples; ++i)
                        if (! std::isfinite (samples[i]))
                            return cat ("bus ", bus, " channel ", channel, " sample ", i, " is ", samples[i]);
                }
            }

            return {};
        }

        // Returns null rather than a pointer into an empty vector, so ProcessData sees no buses at
        // all when there are none.
        Vst::AudioBusBuffers* data() noexcept { return buses.empty() ? nullptr : buses.data(); }
        int32 count() const noexcept { return static_cast<int32> (buses.size()); }

        std::vector<std::vector<Sample>> channels;
        std::vector<std::vector<Sample*>> pointers;
        std::vector<Vst::AudioBusBuffers> buses;
    };

    // One process call's shape. flush overrides numSamples and the buses to nothing. inPlace
    // applies only when the input and output bus counts match. context false sends no
    // ProcessContext.
    struct Block
    {
        int32 numSamples = maximumBlock;
        bool noise = true;
        bool inputChanges = false;
        bool outputChanges = false;
        bool context = true;
        bool inPlace = false;
        bool flush = false;
    };

    // A bus whose arrangement query fails keeps arrangement 0 and so counts as having no channels.
    std::vector<int32> channelCounts (Vst::IComponent& component, Vst::IAudioProcessor& processor, Vst::BusDirection direction)
    {
        std::vector<int32> counts;

        for (int32 bus = 0; bus < component.getBusCount (Vst::kAudio, direction); ++bus)
        {
            Vst::SpeakerArrangement arrangement = 0;
            processor.getBusArrangement (direction, bus, arrangement);
            counts.push_back (Vst::SpeakerArr::getChannelCount (arrangement));
        }

        return counts;
    }

    /** Drives one instance through processing as a host does, and says what went wrong. */
    template <typename Sample>
    class Driver
    {
    public:
        // knownIds keeps every listed parameter, including bypass, so output changes to bypass are
        // still accepted. Only automated leaves it out.
        Driver (Context& contextIn, Instance& instanceIn, std::vector<Vst::ParameterInfo> parametersIn)
            : parameters (std::move (parametersIn)), context (contextIn), component (*instanceIn.component),
              processor (*instanceIn.processor)
        {
            for (const auto& info : parameters)
            {
                knownIds.insert (info.id);

                // Random automation of the bypass would send half the blocks through the
                // framework's bypass instead of the effect; the extremes check covers it.
                if ((info.flags & Vst::ParameterInfo::kIsBypass) == 0)
                    automated.push_back (info);
            }
        }

        // The sample size follows Sample, so a Driver<double> asks for 64-bit processing. The
        // setup is kept for building the ProcessData and context of later blocks.
        tresult setup (double sampleRate, int32 mode)
        {
            processSetup.processMode = mode;
            processSetup.symbolicSampleSize = std::is_same_v<Sample, float> ? Vst::kSample32 : Vst::kSample64;
            processSetup.maxSamplesPerBlock = maximumBlock;
            processSetup.sampleRate = sampleRate;
            return processor.setupProcessing (processSetup);
        }

        /** Activates every audio bus and the component, as a host does before processing. */
        std::string activate()
        {
            // Buses are activated before setActive, and the buffers are sized afterwards from the
            // arrangements the processor reports then. Any change to the bus arrangements
            // therefore takes effect on the next activate.
            for (const auto direction : { Vst::kInput, Vst::kOutput })
                for (int32 bus = 0; bus < component.getBusCount (Vst::kAudio, direction); ++bus)
                    if (const auto result = component.activateBus (Vst::kAudio, direction, bus, true); result != kResultOk)
                        return cat ("activateBus returned ", resultText (result));

            inputs.prepare (channelCounts (component, processor, Vst::kInput), maximumBlock);
            outputs.prepare (channelCounts (component, processor, Vst::kOutput), maximumBlock);

            if (const auto result = component.setActive (true); result != kResultOk)
                return cat ("setActive(true) returned ", resultText (result));

            // The latency and the restart counter are taken as a baseline here, once the component
            // is active; run compares against both. Project time restarts at zero for each
            // activation.
            latency = processor.getLatencySamples();
            latencyNote.clear();
            latencyRestartsBefore = context.handler.latencyRestarts.load();
            timeInSamples = 0;

            // kNotImplemented is accepted because setProcessing is optional for a plug-in.
            if (const auto result = processor.setProcessing (true); result != kResultOk && result != kNotImplemented)
                return cat ("setProcessing(true) returned ", resultText (result));

            return {};
        }

        // Undoes activate in reverse order; the first failure stops the sequence and is returned.
        std::string deactivate()
        {
            if (const auto result = processor.setProcessing (false); result != kResultOk && result != kNotImplemented)
                return cat ("setProcessing(false) returned ", resultText (result));

            if (const auto result = component.setActive (false); result != kResultOk)
                return cat ("setActive(false) returned ", resultText (result));

            return {};
        }

        /** Runs one process call; empty when all went well. */
        std::string run (const Block& block)
        {
            // Inputs get fresh noise or silence and outputs start as NaN, so any output sample the
            // plug-in leaves unwritten is caught below.
            inputs.fill (block.noise, random);
            outputs.poison();

            // In place, the outputs get a copy of the input bus structs, so each output channel
            // pointer equals its input one. Output flags start at zero, as with poison.
            const bool inPlace = block.inPlace && inputs.buses.size() == outputs.buses.size();
            std::vector<Vst::AudioBusBuffers> inPlaceOutputs;

            if (inPlace)
            {
                inPlaceOutputs = inputs.buses;

                for (auto& bus : inPlaceOutputs)
                    bus.silenceFlags = 0;
            }

            inputChanges.clear();
            outputChanges.clear();

            // The count is at least 1, so a 0-sample block still gets changes at offset 0 rather
            // than at -1.
            if (block.inputChanges)
                addInputChanges (std::max<int32> (block.numSamples, 1));

            // At 120 beats per minute there are two quarter notes per second, so projectTimeMusic
            // is seconds times 2. For example, 96000 samples at 48000 Hz gives 4.0.
            processContext.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid
                                 | Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kProjectTimeMusicValid;
            processContext.sampleRate = processSetup.sampleRate;
            processContext.projectTimeSamples = timeInSamples;
            processContext.tempo = 120.0;
            processContext.projectTimeMusic = static_cast<double> (timeInSamples) / processSetup.sampleRate * 2.0;
            processContext.timeSigNumerator = 4;
            processContext.timeSigDenominator = 4;

            Vst::ProcessData data;
            data.processMode = processSetup.processMode;
            data.symbolicSampleSize = processSetup.symbolicSampleSize;
            // A flush call has no samples and no buses but still carries input parameter changes,
            // as a host sends them while stopped.
            data.numSamples = block.flush ? 0 : block.numSamples;
            data.numInputs = block.flush ? 0 : inputs.count();
            data.numOutputs = block.flush ? 0 : outputs.count();
            data.inputs = block.flush ? nullptr : inputs.data();
            data.outputs = block.flush ? nullptr : (inPlace ? inPlaceOutputs.data() : outputs.data());
            data.inputParameterChanges = block.inputChanges ? &inputChanges : nullptr;
            data.outputParameterChanges = block.outputChanges ? &outputChanges : nullptr;
            data.inputEvents = nullptr;
            data.outputEvents = nullptr;
            data.processContext = block.context ? &processContext : nullptr;

            const auto result = processor.process (data);
            // Time advances even when process fails; a flush adds nothing.
            timeInSamples += data.numSamples;

            if (result != kResultOk)
                return cat ("process returned ", resultText (result), " for ", data.numSamples, " samples");

            // The silence flags the plug-in wrote on the shared output structs are copied back, so
            // the scan of the input buffers skips the channels it marked silent.
            if (inPlace)
            {
                for (size_t bus = 0; bus < inPlaceOutputs.size(); ++bus)
                    inputs.buses[bus].silenceFlags = inPlaceOutputs[bus].silenceFlags;

                if (auto where = inputs.firstNonFinite (data.numSamples); ! where.empty())
                    return cat ("in place, ", data.numSamples, " samples: ", where);
            }
            else if (auto where = outputs.firstNonFinite (data.numSamples); ! where.empty())
            {
                return cat (data.numSamples, " samples: ", where);
            }

            if (block.outputChanges)
                if (auto wrong = checkOutputChanges (data.numSamples); ! wrong.empty())
                    return wrong;

            // A latency change only leaves a note (the first one) and does not fail the block;
            // runCycle reports it under its own latency step.
            const auto now = processor.getLatencySamples();

            // A latency may only move if the plug-in tells the host to restart.
            if (now != latency && context.handler.latencyRestarts.load() == latencyRestartsBefore && latencyNote.empty())
                latencyNote = cat ("latency moved from ", latency, " to ", now, " samples without a restart request");

            return {};
        }

        /** The next block with input changes carries exactly these, at its start. */
        void setAll (const std::vector<std::pair<Vst::ParamID, double>>& values)
        {
            // The values wait until the next block that has input changes; blocks without them
            // leave the values pending.
            pendingValues = values;
        }

        std::vector<std::pair<Vst::ParamID, double>> defaults() const
        {
            std::vector<std::pair<Vst::ParamID, double>> values;

            for (const auto& info : parameters)
                values.emplace_back (info.id, info.defaultNormalizedValue);

            return values;
        }

        uint32 latency = 0;
        std::string latencyNote;
        std::vector<Vst::ParameterInfo> parameters;

    private:
        // Pending values take the place of that block's automation, all at offset 0, and are used
        // once.
        void addInputChanges (int32 numSamples)
        {
            if (! pendingValues.empty())
            {
                for (const auto& [id, value] : pendingValues)
                    inputChanges.add (id, 0, value);

                pendingValues.clear();
                return;
            }

            // A few parameters per block, each with points spread over it, working through the
            // whole list over successive blocks.
            std::uniform_real_distribution<double> value (0.0, 1.0);

            // Up to four parameters per block, taken round-robin through nextParameter, which
            // keeps counting across blocks and cycles. A 64-sample block gives offsets {0, 21, 42,
            // 63}. A 1-sample block gives {0, 0, 0, 0}, which the set reduces to {0}, so each
            // point has its own offset.
            for (int n = 0; n < 4 && ! automated.empty(); ++n)
            {
                const auto& info = automated[nextParameter++ % automated.size()];
                std::set<int32> offsets { 0, numSamples / 3, (2 * numSamples) / 3, numSamples - 1 };

                for (const auto offset : offsets)
                    inputChanges.add (info.id, offset, value (random));
            }
        }

        // Each point's offset must lie in [0, max(numSamples, 1)) and its value in [0, 1]. The
        // comparison is negated so that a NaN value also fails.
        std::string checkOutputChanges (int32 numSamples)
        {
            for (const auto& queue : outputChanges.queues)
            {
                if (knownIds.count (queue->id) == 0)
                    return cat ("output parameter changes name unlisted parameter ", queue->id);

                for (const auto& [offset, value] : queue->points)
                    if (offset < 0 || offset >= std::max<int32> (numSamples, 1) || ! (value >= 0.0 && value <= 1.0))
                        return cat ("output parameter change of ", queue->id, " at offset ", offset, " to ", value);
            }

            return {};
        }

        Context& context;
        Vst::IComponent& component;
        Vst::IAudioProcessor& processor;
        std::set<Vst::ParamID> knownIds;
        std::vector<Vst::ParameterInfo> automated;

        Vst::ProcessSetup processSetup {};
        Vst::ProcessContext processContext {};
        BusBuffers<Sample> inputs, outputs;
        ParameterChanges inputChanges, outputChanges;
        std::vector<std::pair<Vst::ParamID, double>> pendingValues;
        // A fixed seed makes every run produce the same noise and automation, so a failure can be
        // reproduced.
        std::mt19937 random { 20240615u };
        size_t nextParameter = 0;
        int64 timeInSamples = 0;
        // Count of latency restart requests seen by the handler at activation; a latency change is
        // excused only if this count has moved since.
        int latencyRestartsBefore = 0;
    };

    /** Runs the blocks, stopping at the first failure; empty when all went well. */
    template <typename Sample>
    std::string runBlocks (Driver<Sample>& driver, std::initializer_list<Block> blocks, int repeat = 1)
    {
        for (int i = 0; i < repeat; ++i)
            for (const auto& block : blocks)
                if (auto wrong = driver.run (block); ! wrong.empty())
                    return wrong;

        return {};
    }

    // Shorthands for the Block shapes used below; each starts from the defaults of noise, context
    // and no changes.
    Block silence (int32 n)  { Block b; b.numSamples = n; b.noise = false; return b; }
    Block noise (int32 n)    { Block b; b.numSamples = n; return b; }
    Block changes (int32 n)  { Block b; b.numSamples = n; b.inputChanges = true; return b; }

    Block bare (int32 n)
    {
        Block b;
        b.numSamples = n;
        b.context = false;
        return b;
    }

    Block reporting (int32 n)
    {
        Block b;
        b.numSamples = n;
        b.inputChanges = true;
        b.outputChanges = true;
        return b;
    }

    // A flush carries input changes, so it also delivers any values that setAll left pending.
    Block flush()
    {
        Block b;
        b.flush = true;
        b.inputChanges = true;
        return b;
    }

    Block inPlace (int32 n)
    {
        Block b;
        b.numSamples = n;
        b.inPlace = true;
        return b;
    }

    // Any mode other than offline is named realtime.
    std::string modeName (int32 mode) { return mode == Vst::kOffline ? "offline" : "realtime"; }

    // A cycle that fails setup or activation returns at once without deactivating. firstLatency is
    // null in the first cycle and points to that cycle's latency in the second.
    void runCycle (Report& report, Driver<float>& driver, int cycle, uint32* firstLatency)
    {
        const auto prefix = cat ("processing.cycle[", cycle, "]");

        report.enter (prefix + ".setup");
        const auto setup = driver.setup (48000.0, Vst::kRealtime);

        if (! report.expect (setup == kResultOk, prefix + ".setup", "32-bit, realtime, 48000 Hz, up to 512 samples",
                             cat ("setupProcessing returned ", resultText (setup))))
            return;

        report.enter (prefix + ".activate");
        const auto activation = driver.activate();

        if (! report.expect (activation.empty(), prefix + ".activate", "buses and component active, processing on", activation))
            return;

        const auto step = [&] (const std::string& name, const std::string& passDetail, const std::string& wrong)
        {
            report.enter (prefix + "." + name);
            report.expect (wrong.empty(), prefix + "." + name, passDetail, wrong);
        };

        step ("silence", "blocks of 0, 1, 64 and 512 samples of silence: finite output",
              runBlocks (driver, { silence (0), silence (1), silence (64), silence (512) }));

        step ("noise", "blocks of 512, 64, 1, 0 and 511 samples of noise: finite output",
              runBlocks (driver, { noise (512), noise (64), noise (1), noise (0), noise (511) }));

        // Enough blocks for every parameter to move a few times; then back to the defaults, so
        // that the blocks after these see the effect as a host would first run it.
        const auto blocksForAll = static_cast<int> (driver.parameters.size() / 4 + 1);
        auto automation = runBlocks (driver, { changes (1), changes (64), changes (512) }, blocksForAll);

        if (automation.empty())
        {
            // The defaults need a block with input changes to be delivered, hence the extra
            // changes block.
            driver.setAll (driver.defaults());
            automation = runBlocks (driver, { changes (64) });
        }

        step ("parameter-changes",
              cat ("input parameter changes at offsets 0, 1/3, 2/3 and the end of blocks of 1, 64 and 512 samples, ",
                   3 * blocksForAll, " blocks: finite output"),
              automation);

        step ("no-containers", "no parameter changes either way, no event lists, no process context: finite output",
              runBlocks (driver, { bare (64), bare (512), bare (1) }));

        step ("output-parameter-changes", "with an output parameter changes container: only listed parameters, offsets and values in range",
              runBlocks (driver, { reporting (512), reporting (64) }, 4));

        step ("parameter-flush", "parameter changes with no audio (0 samples, no buses) accepted",
              runBlocks (driver, { flush(), noise (64) }));

        step ("in-place", "input and output sharing buffers: finite output", runBlocks (driver, { inPlace (512), inPlace (64) }));

        report.enter (prefix + ".latency");
        // A latency move seen during processing is reported first. Otherwise the latency must
        // equal that of the first cycle.
        std::string latencyProblem = driver.latencyNote;

        if (latencyProblem.empty() && firstLatency != nullptr && driver.latency != *firstLatency)
            latencyProblem = cat (driver.latency, " samples, but ", *firstLatency, " in the first cycle with the same setup");

        report.expect (latencyProblem.empty(), prefix + ".latency",
                       cat (driver.latency, " samples, unchanged while processing",
                            firstLatency != nullptr ? " and the same as in the first cycle" : ""),
                       latencyProblem);

        report.enter (prefix + ".stop");
        const auto stopped = driver.deactivate();
        report.expect (stopped.empty(), prefix + ".stop", "processing off, component inactive", stopped);
    }
} // namespace

void checkProcessing (Context& context, Report& report)
{
    report.enter ("processing");
    // Everything below shares this one instance, and it is closed at the end.
    auto instance = Instance::create (context, report, false);

    if (instance == nullptr)
        return;

    auto& processor = *instance->processor;
    const auto parameters = listParameters (*instance->controller);

    report.enter ("processing.sample-size-32");
    const auto can32 = processor.canProcessSampleSize (Vst::kSample32);
    report.expect (can32 == kResultOk, "processing.sample-size-32", "supported",
                   cat ("canProcessSampleSize(kSample32) returned ", resultText (can32)));

    Driver<float> driver (context, *instance, parameters);

    // Taken after the first cycle, so the second cycle's latency is compared with a value from the
    // same setup.
    uint32 firstLatency = 0;
    runCycle (report, driver, 1, nullptr);
    firstLatency = driver.latency;
    runCycle (report, driver, 2, &firstLatency);

    // Each parameter alone at either end, then all of them together, with noise going through.
    report.enter ("processing.parameter-extremes");
    std::string extremes;

    // The assignment inside the condition leaves any activation error in extremes for the failure
    // message.
    if (driver.setup (48000.0, Vst::kRealtime) != kResultOk || ! (extremes = driver.activate()).empty())
    {
        report.fail ("processing.parameter-extremes", "could not start processing: " + extremes);
    }
    else
    {
        // After the first failure the remaining calls do nothing, and the failure is prefixed with
        // the case that caused it.
        auto runWith = [&] (const std::vector<std::pair<Vst::ParamID, double>>& values, const std::string& what)
        {
            if (! extremes.empty())
                return;

            driver.setAll (values);
            extremes = runBlocks (driver, { changes (512), noise (512) });

            if (! extremes.empty())
                extremes = what + ": " + extremes;
        };

        const auto defaults = driver.defaults();

        // This uses the full parameter list, bypass included, unlike random automation. Each
        // parameter goes to 0, back to the defaults, then to 1 and back again; 3 parameters give
        // 12 calls of two blocks each.
        for (const auto& info : parameters)
        {
            for (const auto end : { 0.0, 1.0 })
            {
                runWith ({ { info.id, end } }, cat ("\"", toUtf8 (info.title), "\" at ", end));
                runWith (defaults, "back to the defaults");
            }
        }

        for (const auto end : { 0.0, 1.0 })
        {
            std::vector<std::pair<Vst::ParamID, double>> all;

            for (const auto& info : parameters)
                all.emplace_back (info.id, end);

            runWith (all, cat ("every parameter at ", end));
        }

        runWith (defaults, "back to the defaults");

        const auto stopped = driver.deactivate();

        // A deactivation error is reported only when no processing error came first.
        if (extremes.empty())
            extremes = stopped;

        report.expect (extremes.empty(), "processing.parameter-extremes",
                       cat ("each of ", parameters.size(), " parameters at 0 and at 1, then all at 0 and all at 1: finite output"),
                       extremes);
    }

    // Six combinations reuse the same driver. Each one is set up, activated and deactivated in
    // turn, and the latency shown is the one read at its activation.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto mode : { Vst::kRealtime, Vst::kOffline })
        {
            const auto name = cat ("processing.setup[", rate, " Hz ", modeName (mode), "]");
            report.enter (name);

            std::string wrong;

            if (const auto result = driver.setup (rate, mode); result != kResultOk)
                wrong = cat ("setupProcessing returned ", resultText (result));
            else if (wrong = driver.activate(); wrong.empty())
            {
                wrong = runBlocks (driver, { noise (512), changes (512), noise (100), noise (512) });
                const auto stopped = driver.deactivate();

                if (wrong.empty())
                    wrong = stopped;
            }

            report.expect (wrong.empty(), name, cat ("set up, activated, 4 blocks processed, latency ", driver.latency, " samples"), wrong);
        }
    }

    report.enter ("processing.sample-size-64");
    const auto can64 = processor.canProcessSampleSize (Vst::kSample64);

    if (can64 == kResultOk)
    {
        // A separate Driver<double> on the same instance, with its own 64-bit buffers and its own
        // seeded generator.
        Driver<double> driver64 (context, *instance, parameters);
        std::string wrong;

        if (const auto result = driver64.setup (48000.0, Vst::kRealtime); result != kResultOk)
            wrong = cat ("canProcessSampleSize(kSample64) says yes, but setupProcessing returned ", resultText (result));
        else if (wrong = driver64.activate(); wrong.empty())
        {
            wrong = runBlocks (driver64, { noise (512), changes (64), silence (512) });
            const auto stopped = driver64.deactivate();

            if (wrong.empty())
                wrong = stopped;
        }

        report.expect (wrong.empty(), "processing.sample-size-64", "supported: 64-bit blocks processed, finite output", wrong);
    }
    else
    {
        // Aggregate order is process mode, sample size, maximum block, then sample rate. The
        // plug-in should refuse this setup.
        Vst::ProcessSetup setup64 { Vst::kRealtime, Vst::kSample64, maximumBlock, 48000.0 };
        const auto refused = processor.setupProcessing (setup64);
        report.expect (refused != kResultOk, "processing.sample-size-64", "not supported, and setupProcessing refuses it",
                       "canProcessSampleSize(kSample64) says no, but setupProcessing accepted it");
    }

    report.enter ("processing.mono");
    {
        Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
        std::string wrong;

        // One mono input bus and one mono output bus. The activate below rereads the arrangements,
        // so the buffers get one channel each.
        if (const auto result = processor.setBusArrangements (&mono, 1, &mono, 1); result != kResultOk)
            wrong = cat ("setBusArrangements(mono, mono) returned ", resultText (result));
        else if (const auto setup = driver.setup (48000.0, Vst::kRealtime); setup != kResultOk)
            wrong = cat ("setupProcessing returned ", resultText (setup));
        else if (wrong = driver.activate(); wrong.empty())
        {
            wrong = runBlocks (driver, { noise (512), changes (64), silence (512), inPlace (512) });
            const auto stopped = driver.deactivate();

            if (wrong.empty())
                wrong = stopped;
        }

        // Stereo is set back whatever the outcome; its result is not checked.
        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        processor.setBusArrangements (&stereo, 1, &stereo, 1);

        report.expect (wrong.empty(), "processing.mono", "mono in, mono out: finite output", wrong);
    }

    report.enter ("processing.tail");
    const auto tail = processor.getTailSamples();
    // The tail is only reported, never judged.
    report.pass ("processing.tail", tail == Vst::kInfiniteTail ? std::string ("infinite") : cat (tail, " samples"));

    instance->close (report, false);
}
} // namespace zeqgrit::vst3check
