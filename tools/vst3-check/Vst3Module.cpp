/*
 * Opens a VST3 bundle the way a Linux host does. It checks the bundle folder, finds the binary
 * inside, opens it with dlopen, resolves the three required exports, calls ModuleEntry and takes
 * the factory. Each step enters its own stage and reports PASS or FAIL; the first failure returns
 * nullptr, and the destructor then undoes whatever was done. moduleExit is cleared on paths where
 * ModuleEntry has not succeeded, so the exit point is only called after a successful entry. unload
 * undoes the steps in reverse with reporting, and nulls each member so that the destructor does
 * nothing more.
 */
#include "Vst3Module.h"

#include <dlfcn.h>

namespace zeqgrit::vst3check
{
namespace fs = std::filesystem;

namespace
{
   #if defined (__x86_64__)
    // Chosen at compile time, so the tool only finds binaries built for its own architecture.
    constexpr const char* architectureFolder = "x86_64-linux";
   #elif defined (__aarch64__)
    constexpr const char* architectureFolder = "aarch64-linux";
   #elif defined (__i386__)
    constexpr const char* architectureFolder = "i386-linux";
   #else
    #error "Unknown architecture: add its VST3 bundle folder name"
   #endif

    template <typename Function>
    Function findExport (void* handle, const char* name)
    {
        // Returns null when the symbol is absent; callers test for that.
        return reinterpret_cast<Function> (::dlsym (handle, name));
    }
} // namespace

fs::path Vst3Module::binaryPath (const fs::path& bundle)
{
    auto normal = bundle.lexically_normal();

    // A path ending in a separator, such as "/p/Foo.vst3/", normalises to an empty filename, so
    // the parent is taken. stem() then gives "Foo", and the result is
    // "/p/Foo.vst3/Contents/x86_64-linux/Foo.so".
    if (normal.filename().empty())
        normal = normal.parent_path();

    return normal / "Contents" / architectureFolder / (normal.stem().string() + ".so");
}

std::unique_ptr<Vst3Module> Vst3Module::load (const fs::path& bundle, Report& report)
{
    report.enter ("module.bundle");
    std::error_code error;

    // The error_code overloads do not throw; any error simply reads as "does not exist" or "not a
    // file".
    if (! fs::exists (bundle, error))
    {
        report.fail ("module.bundle", cat ("no such bundle: ", bundle.string()));
        return nullptr;
    }

    const auto binary = binaryPath (bundle);

    if (! fs::is_directory (bundle, error) || bundle.extension() != ".vst3" || ! fs::is_regular_file (binary, error))
    {
        report.fail ("module.bundle", cat ("not a VST3 bundle (expected a folder NAME.vst3 holding ",
                                           fs::relative (binary, bundle, error).string(), "): ", bundle.string()));
        return nullptr;
    }

    report.pass ("module.bundle", fs::relative (binary, bundle, error).string());

    std::unique_ptr<Vst3Module> module (new Vst3Module());

    // Every symbol is bound now, so a binary that would fail later on an unresolved symbol is
    // refused here; local, so that two plug-ins' copies of the same library cannot mix.
    report.enter ("module.load");
    ::dlerror();
    // dlerror was cleared just before, so a message read after a failure belongs to this dlopen.
    module->handle = ::dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (module->handle == nullptr)
    {
        const auto* why = ::dlerror();
        report.fail ("module.load", cat ("cannot load ", binary.string(), ": ", why != nullptr ? why : "unknown error"));
        return nullptr;
    }

    report.pass ("module.load");

    report.enter ("module.exports");
    const auto getFactory = findExport<IPluginFactory* (PLUGIN_API*)()> (module->handle, "GetPluginFactory");
    const auto moduleEntry = findExport<bool (*) (void*)> (module->handle, "ModuleEntry");
    module->moduleExit = findExport<bool (*)()> (module->handle, "ModuleExit");

    std::string missing;

    // Collects every missing name, so one FAIL line lists all of them.
    for (const auto& [name, found] : { std::pair<const char*, bool> { "GetPluginFactory", getFactory != nullptr },
                                       std::pair<const char*, bool> { "ModuleEntry", moduleEntry != nullptr },
                                       std::pair<const char*, bool> { "ModuleExit", module->moduleExit != nullptr } })
        if (! found)
            missing += (missing.empty() ? "" : ", ") + std::string (name);

    if (! missing.empty())
    {
        report.fail ("module.exports", cat ("missing ", missing));
        // ModuleEntry has not been called yet, so the destructor must not call ModuleExit; it
        // still closes the handle.
        module->moduleExit = nullptr;
        return nullptr;
    }

    report.pass ("module.exports", "GetPluginFactory, ModuleEntry, ModuleExit");

    report.enter ("module.entry");

    if (! report.expect (moduleEntry (module->handle), "module.entry", "ModuleEntry returned true", "ModuleEntry returned false"))
    {
        // Entry failed, so the exit point is dropped for the same reason as above.
        module->moduleExit = nullptr;
        return nullptr;
    }

    report.enter ("module.factory");
    module->pluginFactory = getFactory();

    // Here ModuleEntry has succeeded, so moduleExit stays set and the destructor calls it after
    // the failure.
    if (! report.expect (module->pluginFactory != nullptr, "module.factory", "GetPluginFactory returned a factory",
                         "GetPluginFactory returned null"))
        return nullptr;

    return module;
}

void Vst3Module::unload (Report& report)
{
    // The factory is released before ModuleExit and dlclose, while its code is still loaded.
    if (pluginFactory != nullptr)
    {
        report.enter ("module.factory-release");
        pluginFactory->release();
        pluginFactory = nullptr;
    }

    if (moduleExit != nullptr)
    {
        report.enter ("module.exit");
        report.expect (moduleExit(), "module.exit", "ModuleExit returned true", "ModuleExit returned false");
        moduleExit = nullptr;
    }

    if (handle != nullptr)
    {
        report.enter ("module.unload");
        // Each member is nulled after its step, so the destructor repeats none of them.
        report.expect (::dlclose (handle) == 0, "module.unload", "the binary was closed", cat ("dlclose failed: ", ::dlerror()));
        handle = nullptr;
    }
}

// Runs the same steps in the same order as unload, without reporting, for whatever is still set.
Vst3Module::~Vst3Module()
{
    // Normally unload() has run; this only tidies up after an early return.
    if (pluginFactory != nullptr)
        pluginFactory->release();

    if (moduleExit != nullptr)
        moduleExit();

    if (handle != nullptr)
        ::dlclose (handle);
}
} // namespace zeqgrit::vst3check
