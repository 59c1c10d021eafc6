/*
 * Builds a live plug-in instance for the checks and runs the component and bus checks on it.
 * Instance::create creates and initialises the component, then finds or derives the controller. It
 * connects the two when both offer connection points, installs the host's component handler and
 * syncs the controller to the component's state, reporting each step through StepReporter. close
 * undoes this in reverse order and reports each step, while the destructor does the same quietly
 * for instances that are dropped early. checkComponent and checkBuses each open an instance, probe
 * it and close it.
 */
#include "Checks.h"

#include <cstring>

namespace zeqgrit::vst3check
{
namespace
{
    // Looks for the id among the factory's classes and requires that class's category to read
    // exactly "Component Controller Class". strncmp is bounded by the size of the category field.
    bool isControllerClass (IPluginFactory& factory, const TUID id)
    {
        for (int32 index = 0; index < factory.countClasses(); ++index)
        {
            PClassInfo info;

            if (factory.getClassInfo (index, &info) == kResultOk
                && std::memcmp (info.cid, id, sizeof (TUID)) == 0
                && std::strncmp (info.category, "Component Controller Class", sizeof (info.category)) == 0)
                return true;
        }

        return false;
    }

    // Names the arrangements that the bus checks use; any other value is printed in hex.
    std::string arrangementName (Vst::SpeakerArrangement arrangement)
    {
        if (arrangement == Vst::SpeakerArr::kMono)    return "mono";
        if (arrangement == Vst::SpeakerArr::kStereo)  return "stereo";
        if (arrangement == Vst::SpeakerArr::k51)      return "5.1";
        if (arrangement == Vst::SpeakerArr::kEmpty)   return "empty";

        return cat ("arrangement 0x", std::hex, arrangement);
    }

    /** Reports either every step or, quietly, only the failures under the stage's own name. */
    struct StepReporter
    {
        Report& report;
        bool everyStep;
        std::string stage;

        // With everyStep, each step goes to report.expect. Otherwise passes stay silent, and a
        // failure is filed under the captured stage name with ".instance" appended. ok is returned
        // either way, so callers can stop at the first failure.
        bool operator() (bool ok, const std::string& name, const std::string& passDetail, const std::string& failDetail) const
        {
            if (everyStep)
                return report.expect (ok, name, passDetail, failDetail);

            if (! ok)
                report.fail (stage + ".instance", name + ": " + failDetail);

            return ok;
        }
    };
} // namespace

//==============================================================================
std::unique_ptr<Instance> Instance::create (Context& context, Report& report, bool reportSteps)
{
    // report.stage() is read once here, so every quiet failure in this call is filed under the
    // same name.
    const StepReporter step { report, reportSteps, report.stage() };

    if (! context.haveComponentClass)
    {
        step (false, "component.create", {}, "the factory has no Audio Module Class");
        return nullptr;
    }

    // The instance is owned from here on, so every early return destroys it. The destructor then
    // terminates only what the flags mark as initialised.
    std::unique_ptr<Instance> instance (new Instance());
    void* object = nullptr;
    auto result = context.factory->createInstance (context.componentClass, Vst::IComponent::iid, &object);

    if (! step (result == kResultOk && object != nullptr, "component.create", "IComponent created",
                cat ("createInstance returned ", resultText (result))))
        return nullptr;

    // owned takes over the reference that createInstance handed out without adding another.
    instance->component = owned (static_cast<Vst::IComponent*> (object));

    // A component whose initialize fails is released without terminate.
    result = instance->component->initialize (&context.host);

    if (! step (result == kResultOk, "component.initialize", "initialised with the host context",
                cat ("initialize returned ", resultText (result))))
        return nullptr;

    // Set only after initialize succeeded; close and the destructor read this flag to decide
    // whether terminate is due.
    instance->componentInitialised = true;
    // The processor is queried from the component, and a null result ends creation.
    instance->processor = FUnknownPtr<Vst::IAudioProcessor> (instance->component);

    if (! step (instance->processor != nullptr, "component.audio-processor", "IAudioProcessor offered",
                "the component offers no IAudioProcessor"))
        return nullptr;

    TUID controllerId {};
    result = instance->component->getControllerClassId (controllerId);

    // kResultOk means there is a separate controller class. Any other result leads to the
    // single-component branch below.
    if (result == kResultOk)
    {
        // The id must name a controller class of the same factory before anything is created from
        // it.
        if (! step (isControllerClass (*context.factory, controllerId), "component.controller-class-id", uidText (controllerId),
                    cat (uidText (controllerId), " is not a Component Controller Class of the factory")))
            return nullptr;

        object = nullptr;
        result = context.factory->createInstance (controllerId, Vst::IEditController::iid, &object);

        if (! step (result == kResultOk && object != nullptr, "controller.create", "IEditController created",
                    cat ("createInstance returned ", resultText (result))))
            return nullptr;

        instance->controller = owned (static_cast<Vst::IEditController*> (object));
        result = instance->controller->initialize (&context.host);

        if (! step (result == kResultOk, "controller.initialize", "initialised with the host context",
                    cat ("initialize returned ", resultText (result))))
            return nullptr;

        instance->controllerInitialised = true;

        instance->componentConnection = FUnknownPtr<Vst::IConnectionPoint> (instance->component);
        instance->controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (instance->controller);

        // Connection is optional: the halves are connected, each to the other, only when both
        // offer IConnectionPoint.
        if (instance->componentConnection != nullptr && instance->controllerConnection != nullptr)
        {
            const auto toController = instance->componentConnection->connect (instance->controllerConnection);
            const auto toComponent = instance->controllerConnection->connect (instance->componentConnection);
            // Marked connected even when a connect call failed, so close and the destructor still
            // disconnect both ways.
            instance->connected = true;

            step (toController == kResultOk && toComponent == kResultOk, "connection.connect",
                  "component and controller connected both ways",
                  cat ("component->connect returned ", resultText (toController),
                       ", controller->connect returned ", resultText (toComponent)));
        }
        else
        {
            step (true, "connection.connect", "not offered by both halves, so not connected", {});
        }
    }
    else
    {
        // Without a controller class id, the component itself must be the IEditController. The
        // flag also skips setComponentState below.
        instance->separateController = false;
        instance->controller = FUnknownPtr<Vst::IEditController> (instance->component);

        if (! step (instance->controller != nullptr, "component.controller-class-id",
                    "none: the component is its own controller",
                    cat ("getControllerClassId returned ", resultText (result), " and the component is no IEditController")))
            return nullptr;
    }

    // A refused handler is reported but does not stop creation.
    result = instance->controller->setComponentHandler (&context.handler);
    step (result == kResultOk, "controller.component-handler", "accepted",
          cat ("setComponentHandler returned ", resultText (result)));

    // Hosts hand the component's state to the controller as soon as both exist, so that the
    // controller starts from the same values.
    auto stream = owned (new MemoryStream());
    // getState writes into a fresh stream, which is rewound so that setComponentState reads from
    // its first byte.
    const auto got = instance->component->getState (stream);
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    const auto synced = instance->separateController ? instance->controller->setComponentState (stream) : kResultOk;

    // Passes when getState succeeded and the controller either took the state or answered
    // kNotImplemented; the stream size goes into the pass text.
    step (got == kResultOk && (synced == kResultOk || synced == kNotImplemented), "controller.component-state",
          cat ("the controller took the component's state (", stream->getSize(), " bytes)"),
          cat ("getState returned ", resultText (got), ", setComponentState returned ", resultText (synced)));

    // Returned even when the connect, handler or state steps failed; only the earlier steps stop
    // creation.
    return instance;
}

// Tears down in reverse order of create: disconnect, terminate and release the controller and the
// processor, then terminate and release the component. Each flag is cleared before reporting, so
// the destructor does not repeat a step.
void Instance::close (Report& report, bool reportSteps)
{
    const StepReporter step { report, reportSteps, report.stage() };

    if (connected)
    {
        const auto fromController = componentConnection->disconnect (controllerConnection);
        const auto fromComponent = controllerConnection->disconnect (componentConnection);
        connected = false;

        step (fromController == kResultOk && fromComponent == kResultOk, "connection.disconnect", "both ways",
              cat ("component->disconnect returned ", resultText (fromController),
                   ", controller->disconnect returned ", resultText (fromComponent)));
    }

    // The connection pointers are released whether or not the halves were connected.
    componentConnection = nullptr;
    controllerConnection = nullptr;

    if (controllerInitialised)
    {
        const auto result = controller->terminate();
        controllerInitialised = false;
        step (result == kResultOk, "controller.terminate", "terminated", cat ("terminate returned ", resultText (result)));
    }

    // Released before the component is terminated. The processor, and in the single-component case
    // the controller, were queried from the component.
    controller = nullptr;
    processor = nullptr;

    if (componentInitialised)
    {
        const auto result = component->terminate();
        componentInitialised = false;
        step (result == kResultOk, "component.terminate", "terminated", cat ("terminate returned ", resultText (result)));
    }

    component = nullptr;
}

// Follows the same order as close but without reporting. It runs for instances that failed
// creation or were never closed, and it skips the steps close already undid because close clears
// the flags.
Instance::~Instance()
{
    if (connected)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    componentConnection = nullptr;
    controllerConnection = nullptr;

    if (controllerInitialised)
        controller->terminate();

    controller = nullptr;
    processor = nullptr;

    if (componentInitialised)
        component->terminate();
}

// Collects the infos the controller answers for. Refused indices are skipped, so the result can be
// shorter than getParameterCount.
std::vector<Vst::ParameterInfo> listParameters (Vst::IEditController& controller)
{
    std::vector<Vst::ParameterInfo> parameters;
    const auto count = controller.getParameterCount();

    for (int32 index = 0; index < count; ++index)
    {
        Vst::ParameterInfo info {};

        if (controller.getParameterInfo (index, info) == kResultOk)
            parameters.push_back (info);
    }

    return parameters;
}

//==============================================================================
void checkComponent (Context& context, Report& report)
{
    report.enter ("component");
    // Creation reports every step here, because this check is about creating the instance itself.
    auto instance = Instance::create (context, report, true);

    if (instance == nullptr)
        return;

    report.enter ("component.interfaces");
    // IComponent and IAudioProcessor are always listed, because create returns an instance only
    // after finding both. The other interfaces are probed below.
    std::string offered = "IComponent, IAudioProcessor";

    if (instance->componentConnection != nullptr)  offered += ", IConnectionPoint";
    if (FUnknownPtr<Vst::IUnitInfo> (instance->component) != nullptr)  offered += ", IUnitInfo";
    if (FUnknownPtr<Vst::IProcessContextRequirements> (instance->component) != nullptr)  offered += ", IProcessContextRequirements";

    report.pass ("component.interfaces", offered);

    report.enter ("component.close");
    // close reports each teardown step under its own name.
    instance->close (report, true);
}

//==============================================================================
void checkBuses (Context& context, Report& report)
{
    report.enter ("buses");
    // Quiet creation: only failures appear, under the stage's name.
    auto instance = Instance::create (context, report, false);

    if (instance == nullptr)
        return;

    auto& component = *instance->component;
    auto& processor = *instance->processor;
    const auto& expected = context.expected;

    report.enter ("buses.count");
    // The order is audio in, audio out, event in, event out; kinds and the expected-count
    // comparison use the same order.
    const int counts[] = { component.getBusCount (Vst::kAudio, Vst::kInput), component.getBusCount (Vst::kAudio, Vst::kOutput),
                           component.getBusCount (Vst::kEvent, Vst::kInput), component.getBusCount (Vst::kEvent, Vst::kOutput) };
    const auto countText = cat ("audio in ", counts[0], ", audio out ", counts[1], ", event in ", counts[2], ", event out ", counts[3]);

    report.expect (counts[0] == expected.audioInputBuses && counts[1] == expected.audioOutputBuses
                       && counts[2] == expected.eventInputBuses && counts[3] == expected.eventOutputBuses,
                   "buses.count", countText,
                   cat (countText, "; expected audio in ", expected.audioInputBuses, ", audio out ", expected.audioOutputBuses,
                        ", event in ", expected.eventInputBuses, ", event out ", expected.eventOutputBuses));

    struct Kind { Vst::MediaType type; Vst::BusDirection direction; const char* name; int count; };
    const Kind kinds[] = { { Vst::kAudio, Vst::kInput, "audio in", counts[0] }, { Vst::kAudio, Vst::kOutput, "audio out", counts[1] },
                           { Vst::kEvent, Vst::kInput, "event in", counts[2] }, { Vst::kEvent, Vst::kOutput, "event out", counts[3] } };

    for (const auto& kind : kinds)
    {
        // Only indices below the reported count are queried here; the index just past the end is
        // probed separately.
        for (int32 index = 0; index < kind.count; ++index)
        {
            const auto name = cat ("buses.info[", kind.name, " ", index, "]");
            report.enter (name);

            Vst::BusInfo info {};
            const auto result = component.getBusInfo (kind.type, kind.direction, index, info);

            if (result != kResultOk)
            {
                report.fail (name, cat ("getBusInfo returned ", resultText (result)));
                continue;
            }

            std::string problems;

            // getBusInfo must echo back the media type and direction it was asked for.
            if (info.mediaType != kind.type || info.direction != kind.direction)
                problems += "; media type or direction differ from the request";

            if (toUtf8 (info.name).empty())
                problems += "; empty name";

            // Only the first bus of each kind must be a main bus; later buses are not checked for
            // type.
            if (index == 0 && info.busType != Vst::kMain)
                problems += "; the first bus is not a main bus";

            // The channel count, default activation and agreement with getBusArrangement are
            // checked only for the first audio bus in each direction.
            if (kind.type == Vst::kAudio && index == 0)
            {
                if (info.channelCount != expected.defaultChannels)
                    problems += cat ("; ", info.channelCount, " channels, expected ", expected.defaultChannels);

                if ((info.flags & Vst::BusInfo::kDefaultActive) == 0)
                    problems += "; the main bus is not active by default";

                Vst::SpeakerArrangement arrangement = 0;

                // A failing getBusArrangement and a channel mismatch both land here. For example,
                // stereo has 2 channels, so a bus reporting 1 fails.
                if (processor.getBusArrangement (kind.direction, index, arrangement) != kResultOk
                    || Vst::SpeakerArr::getChannelCount (arrangement) != info.channelCount)
                    problems += "; getBusArrangement does not agree with the channel count";
            }

            const auto summary = cat ("\"", toUtf8 (info.name), "\", ", info.channelCount, " channels, ",
                                      info.busType == Vst::kMain ? "main" : "aux",
                                      (info.flags & Vst::BusInfo::kDefaultActive) != 0 ? ", active by default" : "");
            report.expect (problems.empty(), name, summary, summary + problems);
        }
    }

    report.enter ("buses.info-out-of-range");
    Vst::BusInfo spare {};
    // counts[0] is one past the last audio input, so any answer except kResultOk passes.
    const auto beyond = component.getBusInfo (Vst::kAudio, Vst::kInput, counts[0], spare);
    report.expect (beyond != kResultOk, "buses.info-out-of-range", cat ("getBusInfo past the last bus: ", resultText (beyond)),
                   "getBusInfo past the last audio input bus returned kResultOk");

    // The arrangement checks need bus 0 in both directions.
    if (counts[0] < 1 || counts[1] < 1)
    {
        report.fail ("buses.arrangements", "no main audio bus each way to arrange");
        return;
    }

    using Arrangement = std::pair<Vst::SpeakerArrangement, Vst::SpeakerArrangement>;

    // Requests one input and one output arrangement, which apply to bus 0 in each direction.
    auto arrange = [&] (Arrangement wanted)
    {
        return processor.setBusArrangements (&wanted.first, 1, &wanted.second, 1);
    };

    // Reads both arrangements back; if getBusArrangement fails, that half stays 0.
    auto current = [&]
    {
        Arrangement now { 0, 0 };
        processor.getBusArrangement (Vst::kInput, 0, now.first);
        processor.getBusArrangement (Vst::kOutput, 0, now.second);
        return now;
    };

    auto text = [] (Arrangement a) { return arrangementName (a.first) + "/" + arrangementName (a.second); };

    using namespace Vst::SpeakerArr;

    // Stereo/stereo and mono/mono must each be accepted, read back unchanged and reflected in the
    // output bus's channel count.
    for (const auto& wanted : { Arrangement { kStereo, kStereo }, Arrangement { kMono, kMono } })
    {
        const auto name = cat ("buses.accepts[", text (wanted), "]");
        report.enter (name);

        const auto result = arrange (wanted);
        const auto now = current();
        Vst::BusInfo info {};
        component.getBusInfo (Vst::kAudio, Vst::kOutput, 0, info);

        report.expect (result == kResultOk && now == wanted && info.channelCount == getChannelCount (wanted.second), name,
                       "accepted; getBusArrangement and getBusInfo follow",
                       cat ("setBusArrangements returned ", resultText (result), ", now ", text (now),
                            ", getBusInfo says ", info.channelCount, " channels"));
    }

    // A refusal may keep the previous arrangement or adapt to the nearest one the plug-in
    // supports; either way, what getBusArrangement then reports must be accepted as it is.
    struct Refusal { Arrangement from, wanted; };

    // Each case first sets a starting arrangement, then asks for one that must be refused: a
    // mono/stereo mismatch in either direction, or 5.1.
    for (const auto& refusal : { Refusal { { kMono, kMono }, { kMono, kStereo } },
                                 Refusal { { kStereo, kStereo }, { kStereo, kMono } },
                                 Refusal { { kStereo, kStereo }, { k51, k51 } } })
    {
        const auto name = cat ("buses.refuses[", text (refusal.wanted), "]");
        report.enter (name);

        // The result of the setup call is not checked; now is compared with refusal.from below.
        arrange (refusal.from);
        const auto result = arrange (refusal.wanted);
        const auto now = current();

        // Accepting the wanted pair fails the case outright.
        if (result == kResultOk)
        {
            report.fail (name, cat ("accepted (now ", text (now), ")"));
            continue;
        }

        if (now == refusal.from)
        {
            report.pass (name, cat ("refused with ", resultText (result), "; kept ", text (now)));
            continue;
        }

        // The adapted arrangement is offered back, and the case passes only if it is accepted and
        // reads back the same.
        const auto reaccepted = arrange (now);
        report.expect (reaccepted == kResultOk && current() == now, name,
                       cat ("refused with ", resultText (result), "; adapted from ", text (refusal.from), " to ", text (now),
                            ", which it accepts"),
                       cat ("refused, and then reports ", text (now), ", which it does not accept (",
                            resultText (reaccepted), ")"));
    }

    report.enter ("buses.restore");
    // Returns the instance to stereo/stereo for the steps that follow.
    const auto restored = arrange ({ kStereo, kStereo });
    report.expect (restored == kResultOk && current() == Arrangement { kStereo, kStereo }, "buses.restore", "back to stereo/stereo",
                   cat ("setBusArrangements returned ", resultText (restored), ", now ", text (current())));

    report.enter ("buses.activate");
    std::string activation;

    for (const auto& kind : kinds)
    {
        for (int32 index = 0; index < kind.count; ++index)
        {
            // Each bus is deactivated and then activated again, so it ends active. Each refusal
            // appends "; ", the action, the kind, the index and the result.
            for (const TBool state : { TBool (false), TBool (true) })
            {
                const auto result = component.activateBus (kind.type, kind.direction, index, state);

                if (result != kResultOk)
                    activation += cat ("; ", state ? "activating " : "deactivating ", kind.name, " ", index, ": ",
                                       resultText (result));
            }
        }
    }

    // substr(2) drops the "; " that leads the first entry.
    report.expect (activation.empty(), "buses.activate", "every bus deactivated and activated again",
                   activation.empty() ? std::string() : activation.substr (2));

    report.enter ("buses.activate-missing");
    const auto missingAudio = component.activateBus (Vst::kAudio, Vst::kInput, counts[0], true);
    // Event index 0 is missing only when there are no event inputs. Otherwise the event probe is
    // not made, it counts as refused, and only the audio probe decides.
    const auto missingEvent = counts[2] == 0 ? component.activateBus (Vst::kEvent, Vst::kInput, 0, true) : kResultFalse;
    report.expect (missingAudio != kResultOk && missingEvent != kResultOk, "buses.activate-missing",
                   "activating a bus that does not exist is refused",
                   cat ("activateBus on a missing bus returned ", resultText (missingAudio), " (audio), ",
                        resultText (missingEvent), " (event)"));

    // Quiet close: only failing teardown steps appear.
    instance->close (report, false);
}
} // namespace zeqgrit::vst3check
