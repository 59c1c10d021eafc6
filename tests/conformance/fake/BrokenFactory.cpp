// A deliberately wrong VST3 module, for the conformance checker's own tests: the wrong vendor,
// one class with the wrong name, version and subcategory, and a createInstance that refuses.
// Built three ways: as it is; with FAKE_CRASH_ON_CREATE, where createInstance crashes; and with
// FAKE_WITHOUT_MODULE_ENTRY, where the Linux entry and exit points are missing.

#include <pluginterfaces/base/ipluginbase.h>

#include <csignal>

using namespace Steinberg;

namespace
{
const TUID brokenClassId = { 'b', 'r', 'o', 'k', 'e', 'n', ' ', 'c', 'l', 'a', 's', 's', ' ', 'i', 'd', '!' };

class BrokenFactory : public IPluginFactory2
{
public:
    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        QUERY_INTERFACE (queried, obj, FUnknown::iid, IPluginFactory2)
        QUERY_INTERFACE (queried, obj, IPluginFactory::iid, IPluginFactory2)
        QUERY_INTERFACE (queried, obj, IPluginFactory2::iid, IPluginFactory2)
        *obj = nullptr;
        return kNoInterface;
    }

    // One static instance for the module's lifetime.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        *info = PFactoryInfo ("Someone Else", "", "", PFactoryInfo::kUnicode);
        return kResultOk;
    }

    int32 PLUGIN_API countClasses() override { return 1; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        if (index != 0)
            return kInvalidArgument;

        *info = PClassInfo (brokenClassId, PClassInfo::kManyInstances, "Audio Module Class", "Broken");
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        if (index != 0)
            return kInvalidArgument;

        *info = PClassInfo2 (brokenClassId, PClassInfo::kManyInstances, "Audio Module Class", "Broken", 0,
                             "Instrument", "Someone Else", "0.0.1", "VST 3.7.2");
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (FIDString, FIDString, void** obj) override
    {
        *obj = nullptr;

       #if FAKE_CRASH_ON_CREATE
        std::raise (SIGSEGV);
       #endif

        return kNoInterface;
    }
};

BrokenFactory factory;
} // namespace

extern "C"
{
SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory() { return &factory; }

#if ! FAKE_WITHOUT_MODULE_ENTRY
SMTG_EXPORT_SYMBOL bool ModuleEntry (void*) { return true; }
SMTG_EXPORT_SYMBOL bool ModuleExit() { return true; }
#endif
}
