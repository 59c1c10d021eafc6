// zeqgrit-vst3check BUNDLE
//
// Loads a VST3 bundle as a host does and runs the checks a VST3 validator runs: the factory and
// its classes, the component and controller and their connection, buses and arrangements,
// parameters and units, processing in every setup a host uses, and the state. One line per
// check, "PASS name: detail" or "FAIL name: detail", then a summary.
//
// Exit status: 0 when every check passes, 1 when any fails, 2 when the bundle cannot be loaded
// (or the arguments are wrong), 3 when the plug-in crashes the process.

#include "Checks.h"
#include "Vst3Module.h"

#include <cstdio>
#include <cstring>
#include <exception>

using namespace zeqgrit::vst3check;

namespace
{
    void printSummary (const Report& report)
    {
        const auto total = report.passed() + report.failed();

        if (report.failed() == 0)
            std::printf ("zeqgrit-vst3check: all %d checks pass\n", total);
        else
            std::printf ("zeqgrit-vst3check: %d of %d checks fail\n", report.failed(), total);
    }

    void runGroup (void (*group) (Context&, Report&), Context& context, Report& report)
    {
        // The SDK's own classes inside the plug-in can throw (a container's at(), say); a host
        // would not survive that, so it counts as a failure of whatever was running.
        try
        {
            group (context, report);
        }
        catch (const std::exception& error)
        {
            report.fail (report.stage(), cat ("an exception escaped the plug-in: ", error.what()));
        }
        catch (...)
        {
            report.fail (report.stage(), "an exception escaped the plug-in");
        }
    }
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2 || std::strcmp (argv[1], "--help") == 0 || std::strcmp (argv[1], "-h") == 0)
    {
        std::fprintf (stderr, "usage: zeqgrit-vst3check BUNDLE.vst3\n"
                              "Runs VST3 conformance checks on the bundle; exits 0 when all pass, 1 when any fails,\n"
                              "2 when the bundle cannot be loaded, 3 when the plug-in crashes.\n");
        return 2;
    }

    Report::installCrashHandler();

    Report report;
    HostApplication host;
    ComponentHandler handler;

    {
        auto module = Vst3Module::load (argv[1], report);

        if (module == nullptr)
        {
            std::fprintf (stderr, "zeqgrit-vst3check: cannot load %s (see the FAIL line above)\n", argv[1]);
            printSummary (report);
            return 2;
        }

        Context context { module->factory(), host, handler, {}, false, {} };

        for (auto* group : { checkFactory, checkComponent, checkBuses, checkParameters, checkUnits, checkProcessing, checkState })
            runGroup (group, context, report);

        module->unload (report);
    }

    // Every reference the plug-in took to the host's objects must be gone once its factory is.
    report.enter ("module.host-references");
    report.expect (host.referencesHeld() == 0 && handler.referencesHeld() == 0, "module.host-references",
                   "the plug-in released the host context and the component handler",
                   cat ("still held: ", host.referencesHeld(), " to the host context, ", handler.referencesHeld(),
                        " to the component handler"));

    printSummary (report);
    return report.failed() == 0 ? 0 : 1;
}
