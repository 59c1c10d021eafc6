#pragma once

#include "Vst3Sdk.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zeqgrit::vst3check
{
using namespace Steinberg;

/** UTF-8 for a VST3 UTF-16 text (String128 and the like). */
std::string toUtf8 (const Vst::TChar* text, size_t maximumLength = 128);

/** The host context handed to the factory, the component and the controller. It lives as long
    as the checker and counts the references the plug-in holds, so that a check can tell whether
    the plug-in let go of all of them. */
class HostApplication : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override;
    tresult PLUGIN_API createInstance (TUID cid, TUID wantedIid, void** obj) override;

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    uint32 PLUGIN_API addRef() override { return static_cast<uint32> (++references); }
    uint32 PLUGIN_API release() override { return static_cast<uint32> (--references); }

    int referencesHeld() const noexcept { return references.load(); }

private:
    std::atomic<int> references { 0 };
};

/** Records what the controller reports back to the host. */
class ComponentHandler : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID id) override;
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue valueNormalized) override;
    tresult PLUGIN_API endEdit (Vst::ParamID id) override;
    tresult PLUGIN_API restartComponent (int32 flags) override;

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    uint32 PLUGIN_API addRef() override { return static_cast<uint32> (++references); }
    uint32 PLUGIN_API release() override { return static_cast<uint32> (--references); }

    int referencesHeld() const noexcept { return references.load(); }

    /** The parameters the plug-in reported edits of so far. */
    std::vector<Vst::ParamID> editedIds() const;

    // The plug-in may call from its own message thread while the checks run on theirs.
    std::atomic<int> restarts { 0 }, latencyRestarts { 0 };

private:
    std::atomic<int> references { 0 };
    mutable std::mutex lock;
    std::vector<Vst::ParamID> edited;
};

/** One parameter's automation points for a block. */
class ParamValueQueue : public Vst::IParamValueQueue
{
public:
    explicit ParamValueQueue (Vst::ParamID parameterId = 0) : id (parameterId) {}

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32> (points.size()); }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override;

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

/** The parameter changes of one block, in either direction. Host-owned: the plug-in may only
    use it during the process call it was handed to. */
class ParameterChanges : public Vst::IParameterChanges
{
public:
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override;

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    /** Adds a point, creating the parameter's queue on first use; points must come in order. */
    void add (Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value);
    void clear() { queues.clear(); }

    std::vector<std::unique_ptr<ParamValueQueue>> queues;
};

/** Reads a whole stream written by the plug-in. */
std::vector<char> streamBytes (MemoryStream& stream);

/** A fresh stream holding these bytes, positioned at the start. */
IPtr<MemoryStream> streamOf (const std::vector<char>& bytes);

/** Text for a class or interface identifier, as the SDK prints it. */
std::string uidText (const TUID uid);

/** A readable name for a tresult. */
std::string resultText (tresult result);
} // namespace zeqgrit::vst3check
