/*
 * Implements the host-side objects that a VST3 plug-in under test calls into, plus small helpers
 * for text, streams, identifiers and result codes. HostApplication answers the plug-in's name
 * query and builds message and attribute-list objects for the plug-in's connection points.
 * ComponentHandler records parameter edits and restart requests, and it locks its edit list
 * because the plug-in may call from its own thread. ParameterChanges owns one ParamValueQueue per
 * parameter and hands out raw pointers to them for a process call. streamOf and streamBytes carry
 * plug-in state into and out of MemoryStream objects.
 */
#include "HostObjects.h"
#include "Report.h"

#include <cstring>

namespace zeqgrit::vst3check
{
// Reads at most maximumLength UTF-16 units, stopping early at a zero unit, and emits one to four
// UTF-8 bytes per code point. The default limit of 128 matches String128, so an unterminated
// buffer is still read only up to that count.
std::string toUtf8 (const Vst::TChar* text, size_t maximumLength)
{
    std::string result;

    for (size_t i = 0; i < maximumLength && text[i] != 0; ++i)
    {
        auto code = static_cast<uint32> (static_cast<char16_t> (text[i]));

        // A high surrogate combines with the next unit only when that unit lies inside the limit
        // and is a low surrogate. For example, D83D DE00 gives 0x10000 + (0x3d << 10) + 0x200 =
        // 0x1F600.
        if (code >= 0xd800 && code < 0xdc00 && i + 1 < maximumLength)
        {
            const auto low = static_cast<uint32> (static_cast<char16_t> (text[i + 1]));

            if (low >= 0xdc00 && low < 0xe000)
            {
                code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
                // Skips the low surrogate just consumed, so it is not encoded a second time.
                ++i;
            }
        }

        // The branch picks the byte count from the size of the code point. For example, 0xE9
        // becomes 0xC3 0xA9, that is 0xc0 | 3 followed by 0x80 | 0x29.
        if (code < 0x80)
        {
            result += static_cast<char> (code);
        }
        else if (code < 0x800)
        {
            result += static_cast<char> (0xc0 | (code >> 6));
            result += static_cast<char> (0x80 | (code & 0x3f));
        }
        else if (code < 0x10000)
        {
            result += static_cast<char> (0xe0 | (code >> 12));
            result += static_cast<char> (0x80 | ((code >> 6) & 0x3f));
            result += static_cast<char> (0x80 | (code & 0x3f));
        }
        else
        {
            result += static_cast<char> (0xf0 | (code >> 18));
            result += static_cast<char> (0x80 | ((code >> 12) & 0x3f));
            result += static_cast<char> (0x80 | ((code >> 6) & 0x3f));
            result += static_cast<char> (0x80 | (code & 0x3f));
        }
    }

    return result;
}

//==============================================================================
tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    // copyTo writes at most 128 units into the caller's String128.
    UString128 ("Zeq-Grit VST3 conformance check").copyTo (name, 128);
    return kResultOk;
}

// Builds only host message and attribute-list objects, and only when the class and the wanted
// interface name the same one. Any other pair leaves *obj null and returns kNoInterface.
tresult PLUGIN_API HostApplication::createInstance (TUID cid, TUID wantedIid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    *obj = nullptr;

    // The message objects the plug-in's component and controller may exchange over their
    // connection points.
    if (FUnknownPrivate::iidEqual (cid, Vst::IMessage::iid) && FUnknownPrivate::iidEqual (wantedIid, Vst::IMessage::iid))
    {
        *obj = static_cast<Vst::IMessage*> (new Vst::HostMessage());
        return kResultOk;
    }

    if (FUnknownPrivate::iidEqual (cid, Vst::IAttributeList::iid) && FUnknownPrivate::iidEqual (wantedIid, Vst::IAttributeList::iid))
    {
        *obj = static_cast<Vst::IAttributeList*> (new Vst::HostAttributeList());
        return kResultOk;
    }

    return kNoInterface;
}

tresult PLUGIN_API HostApplication::queryInterface (const TUID queried, void** obj)
{
    // Each QUERY_INTERFACE line returns on a match, so the lines after them run only for
    // interfaces this class does not offer.
    QUERY_INTERFACE (queried, obj, FUnknown::iid, Vst::IHostApplication)
    QUERY_INTERFACE (queried, obj, Vst::IHostApplication::iid, Vst::IHostApplication)
    *obj = nullptr;
    return kNoInterface;
}

//==============================================================================
tresult PLUGIN_API ComponentHandler::beginEdit (Vst::ParamID)
{
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue)
{
    // The lock keeps performEdit from changing edited while editedIds copies it on the checks'
    // thread.
    const std::lock_guard<std::mutex> guard (lock);
    edited.push_back (id);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit (Vst::ParamID)
{
    return kResultOk;
}

std::vector<Vst::ParamID> ComponentHandler::editedIds() const
{
    // Returns a copy taken under the lock, so callers can iterate over it without holding the
    // lock.
    const std::lock_guard<std::mutex> guard (lock);
    return edited;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    // Counts every restart, and separately counts those whose flags include kLatencyChanged. The
    // counters are atomics because these calls may come from the plug-in's thread.
    ++restarts;

    if ((flags & Vst::kLatencyChanged) != 0)
        ++latencyRestarts;
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::queryInterface (const TUID queried, void** obj)
{
    QUERY_INTERFACE (queried, obj, FUnknown::iid, Vst::IComponentHandler)
    QUERY_INTERFACE (queried, obj, Vst::IComponentHandler::iid, Vst::IComponentHandler)
    *obj = nullptr;
    return kNoInterface;
}

//==============================================================================
tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    // Rejects negative indices and any index at or past the point count, leaving the outputs
    // untouched.
    if (index < 0 || index >= getPointCount())
        return kInvalidArgument;

    sampleOffset = points[static_cast<size_t> (index)].first;
    value = points[static_cast<size_t> (index)].second;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // The new point's index is the count before appending. Points are stored in call order without
    // sorting, so their order is whatever order the callers added them in.
    index = getPointCount();
    points.emplace_back (sampleOffset, value);
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::queryInterface (const TUID queried, void** obj)
{
    QUERY_INTERFACE (queried, obj, FUnknown::iid, Vst::IParamValueQueue)
    QUERY_INTERFACE (queried, obj, Vst::IParamValueQueue::iid, Vst::IParamValueQueue)
    *obj = nullptr;
    return kNoInterface;
}

//==============================================================================
Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    if (index < 0 || index >= getParameterCount())
        return nullptr;

    return queues[static_cast<size_t> (index)].get();
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // A linear search keeps each parameter to one queue per block, so a repeated id returns its
    // existing queue and index.
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i]->id == id)
        {
            index = static_cast<int32> (i);
            return queues[i].get();
        }
    }

    // The count before push_back is the position the new queue takes.
    index = getParameterCount();
    queues.push_back (std::make_unique<ParamValueQueue> (id));
    return queues.back().get();
}

void ParameterChanges::add (Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value)
{
    int32 index = 0;
    // index first receives the queue's position and is then overwritten by addPoint with the
    // point's position; neither value is used afterwards.
    addParameterData (id, index)->addPoint (sampleOffset, value, index);
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID queried, void** obj)
{
    QUERY_INTERFACE (queried, obj, FUnknown::iid, Vst::IParameterChanges)
    QUERY_INTERFACE (queried, obj, Vst::IParameterChanges::iid, Vst::IParameterChanges)
    *obj = nullptr;
    return kNoInterface;
}

//==============================================================================
std::vector<char> streamBytes (MemoryStream& stream)
{
    const auto* data = stream.getData();
    // Copies getSize bytes from the start of the buffer, whatever the stream's current position
    // is. A stream with no buffer yields an empty vector.
    return data != nullptr ? std::vector<char> (data, data + stream.getSize()) : std::vector<char>();
}

IPtr<MemoryStream> streamOf (const std::vector<char>& bytes)
{
    auto stream = owned (new MemoryStream());

    // The const_cast is needed because IBStream::write takes a non-const buffer. Empty input
    // writes nothing.
    if (! bytes.empty())
        stream->write (const_cast<char*> (bytes.data()), static_cast<int32> (bytes.size()), nullptr);

    // Rewinds so that a reader such as setState starts at the first byte rather than at the end
    // where write left off.
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

std::string uidText (const TUID uid)
{
    // A zero-filled 64-character buffer receives the text from toString, and the conversion to
    // std::string stops at the first zero.
    char8 text[64] = {};
    FUID::fromTUID (uid).toString (text);
    return text;
}

std::string resultText (tresult result)
{
    switch (result)
    {
        case kResultOk:           return "kResultOk";
        case kResultFalse:        return "kResultFalse";
        case kInvalidArgument:    return "kInvalidArgument";
        case kNotImplemented:     return "kNotImplemented";
        case kInternalError:      return "kInternalError";
        case kNotInitialized:     return "kNotInitialized";
        case kOutOfMemory:        return "kOutOfMemory";
        case kNoInterface:        return "kNoInterface";
        // Codes not named above are shown as "result " followed by their number.
        default:                  return cat ("result ", result);
    }
}
} // namespace zeqgrit::vst3check
