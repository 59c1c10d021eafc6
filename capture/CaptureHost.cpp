#include "capture/CaptureHost.h"

#include <nam/dsp.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>

namespace zeqgrit
{
namespace
{
    constexpr double defaultHostRate = 48000.0;
    constexpr double targetLoudnessDb = -18.0;
    constexpr double maximumLoudnessCorrectionDb = 24.0;

    // The runtime's messages carry the file's path, which is UTF-8 text; anything that is not
    // valid UTF-8 is taken byte by byte rather than dropped.
    juce::String messageText (const char* text)
    {
        if (juce::CharPointer_UTF8::isValidString (text, std::numeric_limits<int>::max()))
            return juce::String::fromUTF8 (text);

        juce::String result;

        for (auto* p = reinterpret_cast<const unsigned char*> (text); *p != 0; ++p)
            result += (juce::juce_wchar) *p;

        return result;
    }

    // The framework's text is Unicode; std::filesystem reads a plain std::string in the system's
    // narrow encoding, which on Windows is the ANSI code page, so a folder such as "José" or one in
    // any script outside that page would not be found. The path is built from the wide text on
    // Windows and from UTF-8 elsewhere.
    std::optional<std::filesystem::path> toPath (const juce::String& fullPath) noexcept
    {
        try
        {
           #if JUCE_WINDOWS
            std::filesystem::path path (fullPath.toWideCharPointer());

            // The runtime names the file in its messages through string(), which throws for text
            // that is not valid UTF-16: such a name is refused here, as a file not found.
            (void) path.string();
            return path;
           #else
            return std::filesystem::u8path (fullPath.toRawUTF8());
           #endif
        }
        catch (...)
        {
            return std::nullopt;
        }
    }

    // A device, a pipe or a socket would block or never end, and a huge file is not a capture:
    // only a regular file of a sane size is handed to the reader.
    bool isReadableRegularFile (const juce::String& fullPath, const std::optional<std::filesystem::path>& path,
                                juce::String& error)
    {
        std::error_code ec;

        if (fullPath.isEmpty() || ! path.has_value() || ! std::filesystem::is_regular_file (*path, ec))
        {
            error = "File not found: " + fullPath;
            return false;
        }

        const auto size = std::filesystem::file_size (*path, ec);

        if (ec || size > (std::uintmax_t) CaptureHost::maximumFileSize)
        {
            error = "File too large to be a capture: " + fullPath;
            return false;
        }

        return true;
    }

    void prewarm (nam::DSP& model, int blockSize)
    {
        if (blockSize <= 0)
            return;

        std::vector<double> in ((size_t) blockSize, 0.0), out ((size_t) blockSize, 0.0);
        double* inputs[] = { in.data() };
        double* outputs[] = { out.data() };
        model.process (inputs, outputs, blockSize);
    }
} // namespace

CaptureModelSet::CaptureModelSet() = default;
CaptureModelSet::~CaptureModelSet() = default;

CaptureHost::CaptureHost() = default;

CaptureHost::~CaptureHost()
{
    pendingSet = nullptr;
    activeSet = nullptr;
    currentSet = nullptr;

    const std::lock_guard lock (messageLock);
    ownedSets.clear();
}

juce::String CaptureHost::displayNameFor (const juce::String& fullPath)
{
    const auto start = juce::jmax (fullPath.lastIndexOfChar ('\\'), fullPath.lastIndexOfChar ('/')) + 1;
    const auto dot = fullPath.lastIndexOfChar ('.');

    return dot > start ? fullPath.substring (start, dot) : fullPath.substring (start);
}

juce::File CaptureHost::fileForStoredPath (const juce::String& storedPath)
{
    return juce::File::isAbsolutePath (storedPath) ? juce::File (storedPath) : juce::File();
}

float CaptureHost::loudnessGain (double loudnessDb)
{
    const auto db = juce::jlimit (-maximumLoudnessCorrectionDb, maximumLoudnessCorrectionDb, targetLoudnessDb - loudnessDb);
    return (float) std::pow (10.0, db / 20.0);
}

void CaptureHost::prepareSet (CaptureModelSet& set) const
{
    for (auto& model : set.models)
    {
        model->Reset (hostSampleRate, maxBlockSize);
        prewarm (*model, maxBlockSize);
    }
}

bool CaptureHost::load (const juce::File& file, juce::String& error)
{
    error = {};

    const std::lock_guard lock (messageLock);
    collectGarbageLocked();

    const auto fullPath = file.getFullPathName();
    const auto path = toPath (fullPath);

    if (! isReadableRegularFile (fullPath, path, error))
        return false;

    std::unique_ptr<CaptureModelSet> set;

    try
    {
        set = std::make_unique<CaptureModelSet>();

        nam::dspData data;
        auto first = nam::get_dsp (*path, data);

        if (first == nullptr)
        {
            error = "Could not build a model from " + file.getFileName();
            return false;
        }

        set->sampleRate = first->GetExpectedSampleRate();

        if (first->HasLoudness())
            set->gain = loudnessGain (first->GetLoudness());

        set->models.push_back (std::move (first));
        set->models.push_back (nam::get_dsp (data));

        for (const auto& model : set->models)
        {
            if (model == nullptr)
            {
                error = "Model built for one channel but not the others";
                return false;
            }
        }

        prepareSet (*set);
    }
    catch (const std::exception& e)
    {
        error = messageText (e.what());
        return false;
    }
    catch (...)
    {
        error = "Unknown error while loading " + file.getFileName();
        return false;
    }

    modelSampleRate = set->sampleRate;
    displayName = displayNameFor (fullPath);
    filePath = fullPath;

    auto* published = set.get();
    ownedSets.push_back (std::move (set));
    clearRequested.store (false, std::memory_order_release);
    pendingSet.store (published, std::memory_order_release);
    loaded.store (true, std::memory_order_release);
    ++changeCount;
    return true;
}

void CaptureHost::clear()
{
    const std::lock_guard lock (messageLock);
    collectGarbageLocked();

    pendingSet.store (nullptr);
    loaded.store (false);
    modelSampleRate = 0.0;
    displayName = {};
    filePath = {};
    clearRequested.store (true);
    ++changeCount;
}

void CaptureHost::prepare (double sampleRate, int maximumBlockSize)
{
    const std::lock_guard lock (messageLock);

    hostSampleRate = sampleRate > 0.0 ? sampleRate : defaultHostRate;
    maxBlockSize = juce::jmax (1, maximumBlockSize);
    scratchIn.assign (2 * (size_t) maxBlockSize, 0.0);
    scratchOut.assign (2 * (size_t) maxBlockSize, 0.0);

    for (auto& set : ownedSets)
        prepareSet (*set);
}

void CaptureHost::reset()
{
    const std::lock_guard lock (messageLock);

    for (auto& set : ownedSets)
        prepareSet (*set);
}

bool CaptureHost::process (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept
{
    if (clearRequested.exchange (false))
        currentSet = nullptr;

    adopting.store (true);

    if (auto* pending = pendingSet.load())
    {
        activeSet.store (pending);
        currentSet = pending;
        pendingSet.compare_exchange_strong (pending, nullptr);
    }
    else
    {
        activeSet.store (currentSet);
    }

    adopting.store (false);

    if (currentSet == nullptr || numSamples < 1 || numChannels < 1)
        return false;

    const auto n = juce::jmin (numChannels, (int) currentSet->models.size(), 2);

    // Before the first prepare the scratch buffers are empty: nothing can run.
    if (n < 1 || numSamples > maxBlockSize || scratchIn.size() < 2 * (size_t) maxBlockSize)
        return false;

    const auto gain = currentSet->gain;

    for (int c = 0; c < n; ++c)
    {
        auto* in = scratchIn.data() + (size_t) c * (size_t) maxBlockSize;
        auto* out = scratchOut.data() + (size_t) c * (size_t) maxBlockSize;

        for (int i = 0; i < numSamples; ++i)
            in[i] = (double) input[c][i];

        double* inputs[] = { in };
        double* outputs[] = { out };
        currentSet->models[(size_t) c]->process (inputs, outputs, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto y = (float) out[i] * gain;
            output[c][i] = std::isfinite (y) ? y : 0.0f;
        }
    }

    for (int c = n; c < numChannels; ++c)
        std::copy (input[c], input[c] + numSamples, output[c]);

    return true;
}

void CaptureHost::collectGarbage()
{
    const std::lock_guard lock (messageLock);
    collectGarbageLocked();
}

void CaptureHost::collectGarbageLocked()
{
    // While an adoption is under way the audio thread may hold a set that neither pointer shows;
    // the next pass follows soon enough.
    if (adopting.load())
        return;

    const auto* pending = pendingSet.load();
    const auto* active = activeSet.load();

    ownedSets.erase (std::remove_if (ownedSets.begin(), ownedSets.end(),
                                     [&] (const auto& set) { return set.get() != pending && set.get() != active; }),
                     ownedSets.end());
}

size_t CaptureHost::getNumOwnedSets() const
{
    const std::lock_guard lock (messageLock);
    return ownedSets.size();
}
} // namespace zeqgrit
