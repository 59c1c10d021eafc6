#pragma once

#include "HostObjects.h"
#include "Report.h"

#include <filesystem>
#include <memory>

namespace zeqgrit::vst3check
{
/** A loaded VST3 bundle: its binary opened, its entry point called and its factory taken, as a
    host does on Linux. */
class Vst3Module
{
public:
    /** Loads the bundle, reporting each step; nullptr (after a FAIL line) when the module cannot
        be used at all. */
    static std::unique_ptr<Vst3Module> load (const std::filesystem::path& bundle, Report& report);

    ~Vst3Module();

    IPluginFactory* factory() const noexcept { return pluginFactory; }

    /** Releases the factory, calls the exit point and closes the binary, reporting each step. */
    void unload (Report& report);

    /** The binary inside a bundle: Contents/<architecture>-linux/<bundle name>.so. */
    static std::filesystem::path binaryPath (const std::filesystem::path& bundle);

private:
    Vst3Module() = default;

    void* handle = nullptr;
    IPluginFactory* pluginFactory = nullptr;
    bool (*moduleExit)() = nullptr;
};
} // namespace zeqgrit::vst3check
