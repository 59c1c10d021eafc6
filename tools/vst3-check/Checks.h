#pragma once

#include "HostObjects.h"
#include "Report.h"

#include <memory>
#include <string>
#include <vector>

namespace zeqgrit::vst3check
{
/** What this plug-in must declare. Everything else the checks ask of any VST3 effect. */
struct Expectations
{
    std::string vendor = "Morvellian Tech";
    std::string name = "Zeq-Grit";
    std::string version = ZEQGRIT_EXPECTED_VERSION;
    std::string subcategory = "Fx";

    // The effect's own 32 parameters plus the "Bypass" that the framework's VST3 client adds.
    int parameterCount = 33;

    // A restored state always switches these off (the test signals, the sample switch and the
    // effect's own bypass, not the host's), so they do not survive a round trip.
    std::vector<std::string> switchedOffOnRestore = { "Test Tone", "Play Sample", "Chord Test", "Bypass" };

    // One main audio bus each way, stereo until the host asks otherwise; no event buses.
    int audioInputBuses = 1, audioOutputBuses = 1, defaultChannels = 2;
    int eventInputBuses = 0, eventOutputBuses = 0;
};

/** What the checks share: the factory, the host objects handed to the plug-in, and what the
    factory checks found out. */
struct Context
{
    IPluginFactory* factory = nullptr;
    HostApplication& host;
    ComponentHandler& handler;
    Expectations expected;

    bool haveComponentClass = false;
    TUID componentClass {};
};

/** A component and its controller, created, initialised and connected as a host does. */
class Instance
{
public:
    /** Creates one. With reportSteps every step prints a line (the component checks); otherwise
        only a failing step does, under the current stage's name. nullptr when unusable. */
    static std::unique_ptr<Instance> create (Context& context, Report& report, bool reportSteps);

    /** Disconnects and terminates both halves, reporting failures (and, with reportSteps, every
        step); the destructor does the same silently if this has not run. */
    void close (Report& report, bool reportSteps);

    ~Instance();

    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IConnectionPoint> componentConnection, controllerConnection;

    bool separateController = true;

private:
    Instance() = default;

    bool componentInitialised = false, controllerInitialised = false, connected = false;
};

/** The parameter list as the controller declares it. */
std::vector<Vst::ParameterInfo> listParameters (Vst::IEditController& controller);

void checkFactory (Context&, Report&);
void checkComponent (Context&, Report&);
void checkBuses (Context&, Report&);
void checkParameters (Context&, Report&);
void checkUnits (Context&, Report&);
void checkProcessing (Context&, Report&);
void checkState (Context&, Report&);
} // namespace zeqgrit::vst3check
