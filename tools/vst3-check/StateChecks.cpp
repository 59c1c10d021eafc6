/*
 * Tests how a plug-in saves and restores its state. It reads the default state of one instance,
 * moves every parameter through process(), and confirms that the state bytes change. It then
 * restores that state into a second instance and the second's state into a third, and compares the
 * bytes. Further checks cover whether the controller follows setComponentState, controller
 * getState/setState, several broken inputs, null streams, and restoring the default state. Each
 * step calls report.enter first, so a crash is reported against that step.
 */
#include "Checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace zeqgrit::vst3check
{
namespace
{
    /** getState into a fresh stream; the bytes, or the failing result. */
    tresult readState (Vst::IComponent& component, std::vector<char>& bytes)
    {
        auto stream = owned (new MemoryStream());
        const auto result = component.getState (stream);
        // The bytes are taken even when getState fails, so callers always get a buffer, which may
        // be empty.
        bytes = streamBytes (*stream);
        return result;
    }

    /** Moves every parameter to the end of its range farther from its default, through the
        process call as a host's automation would. */
    std::string moveParameters (Instance& instance, const std::vector<Vst::ParameterInfo>& parameters,
                                std::vector<double>& movedTo)
    {
        auto& processor = *instance.processor;
        auto& component = *instance.component;

        // Realtime processing, 32-bit samples, blocks of 64 samples at 48 kHz.
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 64, 48000.0 };

        if (const auto result = processor.setupProcessing (setup); result != kResultOk)
            return cat ("setupProcessing returned ", resultText (result));

        if (const auto result = component.setActive (true); result != kResultOk)
            return cat ("setActive(true) returned ", resultText (result));

        processor.setProcessing (true);

        ParameterChanges changes;
        movedTo.clear();

        for (const auto& info : parameters)
        {
            // Defaults below 0.5 go to 1.0, all others to 0.0. A default of 0.25 moves to 1.0, and
            // 0.5 or 0.8 moves to 0.0. movedTo keeps the same order as parameters, so later checks
            // can index it in parallel.
            movedTo.push_back (info.defaultNormalizedValue < 0.5 ? 1.0 : 0.0);
            // Each change is queued at sample offset 0.
            changes.add (info.id, 0, movedTo.back());
        }

        // Parameters only, no audio: the host's way of handing over changes while stopped.
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.inputParameterChanges = &changes;

        const auto processed = processor.process (data);
        // Processing is switched off before deactivation, the reverse of the setup order; both
        // results are ignored.
        processor.setProcessing (false);
        component.setActive (false);

        // An empty string means success, and the caller checks for exactly that.
        return processed == kResultOk ? std::string() : cat ("process returned ", resultText (processed));
    }

    struct Garbage
    {
        const char* name;
        std::vector<char> bytes;
    };

    std::vector<Garbage> garbageFor (const std::vector<char>& validState)
    {
        // A fixed seed makes the random bytes the same on every run, so any failure can be
        // reproduced.
        std::mt19937 random { 7u };
        std::uniform_int_distribution<int> byte (0, 255);

        std::vector<char> noise (4096);

        for (auto& b : noise)
            b = static_cast<char> (byte (random));

        // A header that promises far more than follows.
        std::vector<char> boasting { 'V', 'C', '2', '!', '\xff', '\xff', '\xff', '\x7f', '<', 'a' };

        // "truncated" keeps the first half of the state, rounding down: 301 bytes give 150, and a
        // one-byte state gives none.
        return { { "empty", {} },
                 { "one-byte", { '\0' } },
                 { "random-bytes", noise },
                 { "truncated", std::vector<char> (validState.begin(), validState.begin() + static_cast<long> (validState.size() / 2)) },
                 { "oversized-length", boasting } };
    }
} // namespace

void checkState (Context& context, Report& report)
{
    report.enter ("state");
    auto first = Instance::create (context, report, false);

    // Without a first instance, no state check runs.
    if (first == nullptr)
        return;

    const auto parameters = listParameters (*first->controller);

    report.enter ("state.component-get");
    std::vector<char> defaultState, again;
    const auto got = readState (*first->component, defaultState);
    // Reading a second time shows whether getState returns the same bytes for an unchanged
    // instance.
    readState (*first->component, again);

    report.expect (got == kResultOk && ! defaultState.empty() && again == defaultState, "state.component-get",
                   cat (defaultState.size(), " bytes, the same on a second call"),
                   cat ("getState returned ", resultText (got), " with ", defaultState.size(), " bytes",
                        again == defaultState ? "" : ", and different bytes on a second call"));

    report.enter ("state.follows-parameters");
    std::vector<double> movedTo;
    // An empty return means setup, activation and process all succeeded.
    const auto moved = moveParameters (*first, parameters, movedTo);
    std::vector<char> state;
    readState (*first->component, state);

    // When moving the parameters failed, that error becomes the failure detail instead of the note
    // about unchanged state.
    report.expect (moved.empty() && state != defaultState, "state.follows-parameters",
                   cat ("every parameter moved through process(); the state changed (", state.size(), " bytes)"),
                   moved.empty() ? "the state did not change after every parameter moved" : moved);

    // A second instance given the first one's state must describe itself with the same bytes,
    // apart from what a restore switches off by design; a third one given that must agree exactly.
    report.enter ("state.round-trip");
    auto second = Instance::create (context, report, false);
    auto third = Instance::create (context, report, false);

    if (second == nullptr || third == nullptr)
        return;

    const auto restored = second->component->setState (streamOf (state));
    std::vector<char> secondState, thirdState;
    readState (*second->component, secondState);
    // The third instance gets the second's bytes, not the first's. Comparing second with third
    // therefore demands an exact match, even though the second may already differ from the first.
    const auto restoredAgain = third->component->setState (streamOf (secondState));
    readState (*third->component, thirdState);

    report.expect (restored == kResultOk && restoredAgain == kResultOk && ! secondState.empty() && thirdState == secondState,
                   "state.round-trip",
                   "a second instance given the state, and a third given the second's, return the same bytes",
                   cat ("setState returned ", resultText (restored), " and ", resultText (restoredAgain), "; getState gave ",
                        secondState.size(), " then ", thirdState.size(), " bytes", thirdState == secondState ? " (equal)" : " (different)"));

    report.enter ("state.controller-follows-component");
    // The second controller receives the first instance's moved state, so every parameter should
    // show its movedTo value.
    const auto synced = second->controller->setComponentState (streamOf (state));
    std::string mismatches;
    int mismatchCount = 0;

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& info = parameters[i];
        const auto value = second->controller->getParamNormalized (info.id);
        const auto title = toUtf8 (info.title);
        const auto& off = context.expected.switchedOffOnRestore;
        // A parameter counts as switched off only if its title is listed and it is not the bypass
        // parameter. Switched-off parameters are expected at 0.0.
        const bool switchedOff = (info.flags & Vst::ParameterInfo::kIsBypass) == 0
                              && std::find (off.begin(), off.end(), title) != off.end();
        const auto expected = switchedOff ? 0.0 : movedTo[i];

        // Continuous values travel as text in some states, so allow for rounding.
        const auto allowed = info.stepCount > 0 ? 1.0e-6 : 1.0e-3;

        // The negated comparison also treats NaN as a mismatch. Every mismatch is counted, but
        // only the first four are described.
        if (! (std::abs (value - expected) <= allowed) && mismatchCount++ < 4)
            mismatches += cat (mismatches.empty() ? "" : "; ", "\"", title, "\" is ", value, ", expected ", expected);
    }

    // kNotImplemented from setComponentState is accepted, provided the values still match.
    report.expect ((synced == kResultOk || synced == kNotImplemented) && mismatchCount == 0, "state.controller-follows-component",
                   cat ("setComponentState: the second controller shows all ", parameters.size(), " moved values, with ",
                        context.expected.switchedOffOnRestore.size(), " switched off by the restore"),
                   cat ("setComponentState returned ", resultText (synced), "; ", mismatchCount, " parameters differ: ", mismatches));

    report.enter ("state.controller-get-set");
    auto controllerStream = owned (new MemoryStream());
    const auto controllerGot = second->controller->getState (controllerStream);
    const auto controllerBytes = streamBytes (*controllerStream);
    // If getState fails, setState is skipped and recorded as kNotImplemented, which the check
    // accepts; the outcome then depends on getState's result alone.
    const auto controllerSet = controllerGot == kResultOk ? second->controller->setState (streamOf (controllerBytes)) : kNotImplemented;

    report.expect ((controllerGot == kResultOk || controllerGot == kNotImplemented)
                       && (controllerSet == kResultOk || controllerSet == kNotImplemented),
                   "state.controller-get-set",
                   cat ("getState ", resultText (controllerGot), " (", controllerBytes.size(), " bytes), setState ", resultText (controllerSet)),
                   cat ("controller getState returned ", resultText (controllerGot), ", setState returned ", resultText (controllerSet)));

    // Broken states must be answered, not crashed on, and must leave the instance as it was.
    for (const auto& garbage : garbageFor (state))
    {
        const auto name = cat ("state.garbage[", garbage.name, "]");
        report.enter (name);

        std::vector<char> before, after;
        // The snapshot is taken before each broken input, so each one is judged only by the change
        // it causes itself.
        readState (*second->component, before);

        const auto componentResult = second->component->setState (streamOf (garbage.bytes));
        const auto controllerResult = second->controller->setState (streamOf (garbage.bytes));
        // All three setters get the same bytes, but only the component state afterwards decides
        // the outcome; their results just go into the detail.
        const auto componentStateResult = second->controller->setComponentState (streamOf (garbage.bytes));
        readState (*second->component, after);

        report.expect (after == before, name,
                       cat (garbage.bytes.size(), " bytes: component ", resultText (componentResult), ", controller ",
                            resultText (controllerResult), ", setComponentState ", resultText (componentStateResult),
                            "; the state is unchanged"),
                       cat (garbage.bytes.size(), " bytes: component ", resultText (componentResult),
                            "; the state changed (", before.size(), " bytes before, ", after.size(), " after)"));
    }

    report.enter ("state.null-stream");
    const auto nullSet = second->component->setState (nullptr);
    const auto nullGet = second->component->getState (nullptr);
    // Both calls must return something other than kResultOk.
    report.expect (nullSet != kResultOk && nullGet != kResultOk, "state.null-stream",
                   cat ("refused: setState ", resultText (nullSet), ", getState ", resultText (nullGet)),
                   cat ("setState(nullptr) returned ", resultText (nullSet), ", getState(nullptr) returned ", resultText (nullGet)));

    report.enter ("state.default-restore");
    // defaultState was read from the first instance before any parameter moved.
    const auto reset = second->component->setState (streamOf (defaultState));
    std::vector<char> resetState;
    readState (*second->component, resetState);
    report.expect (reset == kResultOk && resetState == defaultState, "state.default-restore",
                   "the first instance's default state brings the second back to its defaults",
                   cat ("setState returned ", resultText (reset), "; the state then differs from the default state"));

    // The second instance is closed before the first.
    second->close (report, false);
    first->close (report, false);
}
} // namespace zeqgrit::vst3check
