/*
 * Checks the preset manager against real files in the fixture's fresh home folder, where no
 * presets folder exists until the first save makes one. Saving writes a fixed XML layout holding
 * only the listed parameters. Loading resets them to defaults, applies stored values, and reports
 * missing, unreadable or capture-less files. Deleting, listing and name cleaning each follow rules
 * checked case by case, and updateEdited and the fingerprint follow the exact listed values and
 * the capture path. The capture tests at the end need a readable capture and skip themselves
 * through the fixture's macro when this build cannot read one.
 */
#include "PresetFixture.h"

#include "plugin/ParameterIDs.h"

#if JUCE_LINUX
 #include <fcntl.h>
 #include <linux/fs.h>
 #include <sys/ioctl.h>
 #include <unistd.h>
#endif

namespace
{
using zeqgrit::PresetManager;
using zeqgrit::test::PresetFixture;
namespace id = zeqgrit::ParamIDs;

// Reads the raw bytes and decodes them as UTF-8, so the text compared is exactly what is on disk,
// including the \r\n line endings.
juce::String fileText (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}

// Gives this group of tests a name of its own; all its state and helpers come from PresetFixture.
class PresetManagerTest : public PresetFixture {};

TEST_F (PresetManagerTest, SavesTheDefaultStateByteForByte)
{
    ASSERT_TRUE (presets.savePreset ("Warm", error)) << error;
    EXPECT_EQ (error, "");

    // With every parameter at its default, the file must match this text exactly: an XML header, a
    // blank line, then a root with name and version, then one PARAM per listed parameter in layout
    // order. A default that a float cannot hold exactly, such as 12.38, is written with the
    // float's error shown in double precision.
    const char* const lines[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "",
        "<ZeqGritPreset name=\"Warm\" version=\"1\">",
        "  <PARAM id=\"drive\" value=\"12.38000011444092\"/>",
        "  <PARAM id=\"polarity\" value=\"1.0\"/>",
        "  <PARAM id=\"bias\" value=\"0.300000011920929\"/>",
        "  <PARAM id=\"preCut\" value=\"200.0\"/>",
        "  <PARAM id=\"volume\" value=\"0.0\"/>",
        "  <PARAM id=\"mix\" value=\"1.0\"/>",
        "  <PARAM id=\"valveMode\" value=\"1.0\"/>",
        "  <PARAM id=\"stage2Gain\" value=\"-3.0\"/>",
        "  <PARAM id=\"toneCut\" value=\"4000.0\"/>",
        "  <PARAM id=\"sag\" value=\"0.4000000059604645\"/>",
        "  <PARAM id=\"sagRelease\" value=\"243.0\"/>",
        "  <PARAM id=\"dynTone\" value=\"0.300000011920929\"/>",
        "  <PARAM id=\"octave\" value=\"0.0\"/>",
        "  <PARAM id=\"drift\" value=\"0.2000000029802322\"/>",
        "  <PARAM id=\"namMix\" value=\"1.0\"/>",
        "  <PARAM id=\"starve\" value=\"0.0\"/>",
        "  <PARAM id=\"cleanup\" value=\"0.6180000305175781\"/>",
        "  <PARAM id=\"chordMode\" value=\"0.0\"/>",
        "  <PARAM id=\"chordBands\" value=\"0.0\"/>",
        "  <PARAM id=\"xoverLow\" value=\"300.0\"/>",
        "  <PARAM id=\"xoverHigh\" value=\"1500.0\"/>",
        "  <PARAM id=\"bandTilt\" value=\"0.0\"/>",
        "  <PARAM id=\"chordKnee\" value=\"0.300000011920929\"/>",
        "</ZeqGritPreset>",
    };

    // Every line, the last one included, ends with CRLF, so the expected file also ends with one.
    juce::String expected;
    for (const auto* line : lines)
        expected << line << "\r\n";

    EXPECT_EQ (fileText (presetFile ("Warm")), expected);
}

TEST_F (PresetManagerTest, SavedValuesAreSnappedRealValues)
{
    // The file stores plain real values, not the 0..1 normalised ones; 35, -6 and 0.5 must come
    // out as "35.0", "-6.0" and "0.5".
    setReal (id::drive, 35.0f);
    setReal (id::volume, -6.0f);
    setReal (id::dynTone, 0.5f);
    param (id::preCut).setValueNotifyingHost (1.5f);   // the framework clamps to 1: the range's end
    ASSERT_TRUE (presets.savePreset ("Lead", error)) << error;

    const auto xml = juce::parseXML (presetFile ("Lead"));
    ASSERT_NE (xml, nullptr);

    auto valueOf = [&xml] (const char* parameterID)
    {
        return xml->getChildByAttribute ("id", parameterID)->getStringAttribute ("value");
    };

    EXPECT_EQ (valueOf (id::drive), "35.0");
    EXPECT_EQ (valueOf (id::volume), "-6.0");
    EXPECT_EQ (valueOf (id::dynTone), "0.5");
    // The clamped normalised 1 is stored as 1200, the top of preCut's range.
    EXPECT_EQ (valueOf (id::preCut), "1200.0");
    // There are 23 children, one per listed parameter, and the unlisted bypass and uiMode switches
    // are never written.
    EXPECT_EQ (xml->getNumChildElements(), 23);
    EXPECT_EQ (xml->getChildByAttribute ("id", id::bypass), nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", id::uiMode), nullptr);
}

TEST_F (PresetManagerTest, ListsTheAutomatableParametersInLayoutOrder)
{
    // These are the same 23 ids, in the same order, as the PARAM lines of the saved default file.
    const juce::StringArray expected { "drive", "polarity", "bias", "preCut", "volume", "mix", "valveMode", "stage2Gain",
                                       "toneCut", "sag", "sagRelease", "dynTone", "octave", "drift", "namMix", "starve",
                                       "cleanup", "chordMode", "chordBands", "xoverLow", "xoverHigh", "bandTilt", "chordKnee" };
    juce::StringArray listed;
    for (const auto* p : presets.getListedParameters())
        listed.add (p->getParameterID());

    EXPECT_EQ (listed, expected);
}

TEST_F (PresetManagerTest, CleansNamesBeforeSaving)
{
    // This name is 200 characters long, so it shows that a saved name is cut to its first 96.
    const auto long200 = juce::String::repeatedString ("abcdefghij", 20);

    struct Case { juce::String given, saved; };
    const Case cases[] = {
        { " Warm:", "Warm" },
        { "a ;", "a " },                       // trimming comes first: the space stays
        { "\tR&B <live>\n", "R&B live" },
        { "x/y\\z", "xyz" },
        { long200, long200.substring (0, 96) },
    };

    // Each case checks the cleaning function on its own. It also checks that savePreset uses the
    // cleaned name for the current name, the file name, the root's name attribute and the user
    // list.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        EXPECT_EQ (PresetManager::sanitiseName (c.given), c.saved);

        ASSERT_TRUE (presets.savePreset (c.given, error)) << error;
        EXPECT_EQ (presets.currentName, c.saved);
        ASSERT_TRUE (presetFile (c.saved).existsAsFile());

        const auto xml = juce::parseXML (presetFile (c.saved));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("name"), c.saved);
        EXPECT_TRUE (presets.userNames.contains (c.saved));
    }

    // Names that clean down to nothing, along with empty and blank names, are all refused with the
    // same message.
    for (const auto* nameless : { "???", "", "   ", " :?* " })
    {
        EXPECT_FALSE (presets.savePreset (nameless, error));
        EXPECT_EQ (error, "A preset needs a name.");
    }
}

TEST_F (PresetManagerTest, ProtectsFactoryNamesOnlyWhenTheCaseMatches)
{
    // The exact factory spelling is refused, and no file is made for it.
    EXPECT_FALSE (presets.savePreset ("Origin", error));
    EXPECT_EQ (error, "\"Origin\" is a factory preset. Choose another name.");
    EXPECT_FALSE (presets.savePreset (" Origin?", error));   // judged after the clean-up
    EXPECT_EQ (error, "\"Origin\" is a factory preset. Choose another name.");
    EXPECT_FALSE (presetFile ("Origin").exists());

    // Another case is an ordinary user preset: saved, loaded and deleted like any other.
    setReal (id::drive, 5.0f);
    ASSERT_TRUE (presets.savePreset ("origin", error)) << error;
    setReal (id::drive, 1.0f);
    ASSERT_TRUE (presets.loadPreset ("origin", error)) << error;
    EXPECT_FLOAT_EQ (real (id::drive), 5.0f);
    ASSERT_TRUE (presets.deletePreset ("origin", error)) << error;
    EXPECT_FALSE (presetFile ("origin").exists());

    // A file named exactly like a factory preset is listed, but the name means the factory preset.
    setReal (id::drive, 5.0f);
    // "Mine" is saved with drive at 5, then renamed on disk to Origin.zeqgrit, which gives a user
    // file whose name is also a factory name.
    ASSERT_TRUE (presets.savePreset ("Mine", error));
    ASSERT_TRUE (presetFile ("Mine").moveFileTo (presetFile ("Origin")));
    presets.rescanUserPresets();
    // The rescan lists any matching file in the folder, whatever its name.
    EXPECT_EQ (presets.userNames, juce::StringArray ("Origin"));

    // Loading that name gives the factory values (drive 35), not the file's 5.
    ASSERT_TRUE (presets.loadPreset ("Origin", error)) << error;
    EXPECT_FLOAT_EQ (real (id::drive), 35.0f);
    // Deletion is refused by name, so the user file with that name stays on disk.
    EXPECT_FALSE (presets.deletePreset ("Origin", error));
    EXPECT_EQ (error, "Factory presets cannot be deleted.");
    EXPECT_TRUE (presetFile ("Origin").existsAsFile());
}

TEST_F (PresetManagerTest, ReportsMissingAndUnreadablePresets)
{
    // The not-found message names the presets folder by this full path.
    const auto folderPath = folder().getFullPathName();

    // The folder does not exist yet: nothing is listed and nothing loads.
    presets.rescanUserPresets();
    EXPECT_TRUE (presets.userNames.isEmpty());
    // Loading a name that has no file fails with a message naming the folder, and the check must
    // not create the folder.
    EXPECT_FALSE (presets.loadPreset ("Nope", error));
    EXPECT_EQ (error, "\"Nope\" is not in " + folderPath);
    EXPECT_FALSE (folder().exists());

    // Deleting a name with no file reports it as already gone rather than as a failure to delete.
    EXPECT_FALSE (presets.deletePreset ("Nope", error));
    EXPECT_EQ (error, "\"Nope\" is already gone.");

    // A missing file is also dropped from the list at once.
    ASSERT_TRUE (presets.savePreset ("Gone", error));
    // The file is removed behind the manager's back; the load then fails and also drops the stale
    // name from the list.
    ASSERT_TRUE (presetFile ("Gone").deleteFile());
    EXPECT_FALSE (presets.loadPreset ("Gone", error));
    EXPECT_EQ (error, "\"Gone\" is not in " + folderPath);
    EXPECT_FALSE (presets.userNames.contains ("Gone"));

    // The same stale name must also be dropped when it is deleted instead of loaded.
    ASSERT_TRUE (presets.savePreset ("Gone", error));
    ASSERT_TRUE (presetFile ("Gone").deleteFile());
    EXPECT_FALSE (presets.deletePreset ("Gone", error));
    EXPECT_EQ (error, "\"Gone\" is already gone.");
    EXPECT_FALSE (presets.userNames.contains ("Gone"));

    // Not a preset: nothing at all changes, not even the current name.
    const char* notPresets[] = { "", "garbage", "<state/>", "<ZeqGritPreset><PARAM id=\"drive\" value=\"1\"/>" };
    // "Kept" sets the current name, and drive then moves to 7, so any partial use of a bad file's
    // drive value would show.
    ASSERT_TRUE (presets.savePreset ("Kept", error));
    setReal (id::drive, 7.0f);

    for (const auto* text : notPresets)
    {
        // writePreset truncates the file, so each text fully replaces the last one: empty, not
        // XML, the wrong root, and an unclosed root.
        writePreset ("Bad", text);
        EXPECT_FALSE (presets.loadPreset ("Bad", error)) << text;
        EXPECT_EQ (error, "\"Bad\" is not a Zeq-Grit preset.");
        EXPECT_FLOAT_EQ (real (id::drive), 7.0f);
        EXPECT_EQ (presets.currentName, "Kept");
    }
}

TEST_F (PresetManagerTest, ReportsAFileThatCannotBeWritten)
{
    // A plain file where the presets folder should be: the folder cannot be made.
    writeRaw (folder(), "in the way");
    // Drive is at 7 when marked clean and then moves to 8, so the state differs from the clean
    // point before the save is tried.
    setReal (id::drive, 7.0f);
    presets.markClean();
    setReal (id::drive, 8.0f);

    EXPECT_FALSE (presets.savePreset ("Lost", error));
    // The message names the file that would have been written inside the folder that could not be
    // created.
    EXPECT_EQ (error, "Could not write " + folder().getChildFile ("Lost.zeqgrit").getFullPathName());
    // A failed save leaves no current name and does not clear the edited state.
    EXPECT_EQ (presets.currentName, "");
    EXPECT_TRUE (presets.updateEdited());
}

#if JUCE_LINUX
// Marks a file immutable for its lifetime, so that not even root can delete it.
struct ImmutableFile
{
    // Records whether the flag was set, so the destructor clears only what it set, and the test
    // can skip when setting was impossible.
    explicit ImmutableFile (const juce::File& f) : file (f) { done = setFlag (true); }
    ~ImmutableFile() { if (done) setFlag (false); }

    // Reads the file's inode flags, then sets or clears only the immutable bit and writes them
    // back. It returns false if the file cannot be opened or if either ioctl fails, for example
    // without the privilege or on a file system without the flag.
    bool setFlag (bool on)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
        if (fd < 0)
            return false;

        int flags = 0;
        bool ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close (fd);
        return ok;
    }

    juce::File file;
    bool done = false;
};

TEST_F (PresetManagerTest, ReportsAFileThatCannotBeDeleted)
{
    ASSERT_TRUE (presets.savePreset ("Stuck", error));
    ImmutableFile stuck (presetFile ("Stuck"));

    if (! stuck.done)
        GTEST_SKIP() << "this file system cannot make a file undeletable";

    // A failed delete keeps both the current name and the list entry.
    EXPECT_FALSE (presets.deletePreset ("Stuck", error));
    EXPECT_EQ (error, "Could not delete " + presetFile ("Stuck").getFullPathName());
    EXPECT_EQ (presets.currentName, "Stuck");
    EXPECT_TRUE (presets.userNames.contains ("Stuck"));
}
#endif

TEST_F (PresetManagerTest, LoadsStoredValuesOverDefaults)
{
    // Every listed parameter starts off its default, so the test can tell which ones the load
    // reset.
    scrambleListedParameters();
    // bypass is not a listed parameter, so the load must leave its value exactly as it was.
    const auto bypassBefore = param (id::bypass).getValue();

    writePreset ("Mixed",
        "<?xml version=\"1.0\"?>\n"
        "<ZeqGritPreset name=\"Something else\" version=\"99\">\n"
        "  <PARAM id=\"drive\" value=\"3\"/>\n"
        "  <param id=\"bias\" value=\"0.25\"/>\n"          // tag case does not matter
        "  <PARAM id=\"volume\"/>\n"                       // no value: 0, in range
        "  <PARAM id=\"preCut\"/>\n"                       // no value: 0, snapped up to 80
        "  <PARAM id=\"octave\" value=\"99\"/>\n"          // limited to the range
        "  <PARAM id=\"xoverLow\" value=\"300.4\"/>\n"     // snapped to the step
        "  <PARAM id=\"frobnicate\" value=\"1\"/>\n"
        "  <PARAM id=\"bypass\" value=\"1\"/>\n"           // not a preset's parameter
        "  <PARAM ID=\"sag\" value=\"0.9\"/>\n"            // not an "id"
        "  <PARAM id=\"drive\" value=\"4.5\"/>\n"          // a later duplicate wins
        "  <Other id=\"starve\" value=\"0.5\"/>\n"
        "</ZeqGritPreset>\n");

    // The root's name and version attributes differ from the file, yet the load succeeds and the
    // current name comes from the file name.
    ASSERT_TRUE (presets.loadPreset ("Mixed", error)) << error;
    EXPECT_EQ (error, "");
    EXPECT_EQ (presets.currentName, "Mixed");

    // Parameters missing here must be back at their default, including sag (whose attribute is ID,
    // not id) and starve (whose element is not PARAM).
    const std::map<juce::String, float> expected {
        { id::drive, 4.5f }, { id::bias, 0.25f }, { id::volume, 0.0f }, { id::preCut, 80.0f },
        { id::octave, 3.0f }, { id::xoverLow, 300.0f },
    };

    for (auto* p : presets.getListedParameters())
    {
        const auto found = expected.find (p->getParameterID());
        const auto want = found != expected.end() ? found->second : defaultReal (p->getParameterID());
        const auto step = p->getNormalisableRange().interval;
        // The tolerance is half the parameter's step, or 1e-5 for continuous ones, because loaded
        // values are snapped to the step. For example, octave 99 is limited to 3.
        EXPECT_NEAR (real (p->getParameterID()), want, juce::jmax (1.0e-5f, step * 0.5f)) << p->getParameterID();
    }

    EXPECT_EQ (param (id::bypass).getValue(), bypassBefore);
}

TEST_F (PresetManagerTest, ASavedPresetLoadsBackToTheSameFile)
{
    // Scrambled values test the round trip away from the defaults.
    scrambleListedParameters();
    ASSERT_TRUE (presets.savePreset ("Round", error));
    const auto saved = fileText (presetFile ("Round"));

    // Loading a factory preset in between makes sure the second load really changes the state.
    ASSERT_TRUE (presets.loadPreset ("Origin", error));
    ASSERT_TRUE (presets.loadPreset ("Round", error)) << error;
    ASSERT_TRUE (presets.savePreset ("Round", error));
    // Saving again after the load must give the same bytes, so loading and snapping move no value.
    EXPECT_EQ (fileText (presetFile ("Round")), saved);
}

TEST_F (PresetManagerTest, ListsPresetFilesSortedWithoutRegardToCase)
{
    presets.rescanUserPresets();
    EXPECT_TRUE (presets.userNames.isEmpty());

    ASSERT_TRUE (presets.savePreset ("beta", error));
    EXPECT_TRUE (folder().isDirectory());   // the first save makes the folder
    ASSERT_TRUE (presets.savePreset ("Alpha", error));
    // The dot stays in "Gamma.v2": only the final extension is removed from a listed name.
    writePreset ("Gamma.v2", "<ZeqGritPreset/>");
    // Files with other extensions, presets in subfolders, and a directory with the preset
    // extension are all left off the list.
    writeRaw (folder().getChildFile ("notes.txt"), "x");
    writeRaw (folder().getChildFile ("sub/Deep.zeqgrit"), "<ZeqGritPreset/>");
    folder().getChildFile ("Folder.zeqgrit").createDirectory();

    presets.rescanUserPresets();
    // "Alpha" comes before "beta", which shows that sorting ignores case.
    EXPECT_EQ (presets.userNames, juce::StringArray ({ "Alpha", "beta", "Gamma.v2" }));
}

TEST_F (PresetManagerTest, DeletingTheCurrentPresetForgetsItsName)
{
    ASSERT_TRUE (presets.savePreset ("One", error));
    ASSERT_TRUE (presets.savePreset ("Two", error));
    EXPECT_EQ (presets.currentName, "Two");

    // Deleting a preset that is not the current one leaves the current name as it is.
    ASSERT_TRUE (presets.deletePreset ("One", error)) << error;
    EXPECT_EQ (error, "");
    EXPECT_EQ (presets.currentName, "Two");
    EXPECT_EQ (presets.userNames, juce::StringArray ("Two"));

    // Deleting the current preset clears the current name.
    ASSERT_TRUE (presets.deletePreset ("Two", error)) << error;
    EXPECT_EQ (presets.currentName, "");
    EXPECT_TRUE (presets.userNames.isEmpty());
    EXPECT_FALSE (presetFile ("Two").exists());
}

TEST_F (PresetManagerTest, FingerprintCoversTheListedValuesBitForBitAndTheCapturePath)
{
    // The seed is deliberately not the usual FNV basis: it must not be "corrected".
    juce::uint64 h = 0x14650fb0739d0383ULL;
    // Each listed parameter's normalised value enters as its 32 raw float bits, in list order: XOR
    // into the hash, then multiply. A value that differs by a single bit therefore gives a
    // different input.
    for (const auto* p : presets.getListedParameters())
    {
        const auto v = p->getValue();
        juce::uint32 bits;
        std::memcpy (&bits, &v, sizeof (bits));
        h = (h ^ bits) * 0x100000001b3ULL;
    }
    // The capture path is folded in last, by the same XOR-and-multiply step.
    h = (h ^ 0) * 0x100000001b3ULL;   // the hash of an empty capture path

    EXPECT_EQ (presets.fingerprint(), h);
}

TEST_F (PresetManagerTest, EditedFollowsChangesAndTheirExactUndo)
{
    // A new manager starts unedited.
    EXPECT_FALSE (presets.edited);
    EXPECT_FALSE (presets.updateEdited());

    // "Sag Bloom" is a factory preset, loaded here so there is a saved state to compare with.
    ASSERT_TRUE (presets.loadPreset ("Sag Bloom", error));
    EXPECT_FALSE (presets.updateEdited());

    auto& drive = param (id::drive);
    const auto before = drive.getValue();
    // Moving drive and then setting it back to the exact same normalised value clears the edited
    // state. So edited compares against the loaded state; it is not a flag that sticks once set.
    drive.setValueNotifyingHost (before + 0.01f);
    EXPECT_TRUE (presets.updateEdited());
    EXPECT_TRUE (presets.edited);
    drive.setValueNotifyingHost (before);
    EXPECT_FALSE (presets.updateEdited());

    // The switches and test signals that presets do not hold never count as an edit.
    for (const auto* unlisted : { id::bypass, id::tone, id::toneHz, id::toneLevel, id::uiMode, id::chordTest, id::sample })
    {
        auto& p = param (unlisted);
        // Flips each unlisted parameter across 0.5 so it is sure to change.
        p.setValueNotifyingHost (p.getValue() > 0.5f ? 0.0f : 1.0f);
        EXPECT_FALSE (presets.updateEdited()) << unlisted;
    }

    setReal (id::sag, 0.1f);
    EXPECT_TRUE (presets.updateEdited());
    // A save makes the current state the new clean point.
    ASSERT_TRUE (presets.savePreset ("Edited", error));
    EXPECT_FALSE (presets.edited);
    EXPECT_FALSE (presets.updateEdited());

    setReal (id::mix, 0.5f);
    EXPECT_TRUE (presets.updateEdited());
    // A load also resets the clean point, even after an edit.
    ASSERT_TRUE (presets.loadPreset ("Edited", error)) << error;
    EXPECT_FALSE (presets.edited);
    EXPECT_FALSE (presets.updateEdited());
}

// Records the host's view of the manager's parameter changes.
struct GestureRecorder : juce::AudioProcessorListener
{
    // Logs each begin, set and end callback with its parameter index, in the order the processor
    // reports them.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("set " + juce::String (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

    juce::StringArray events;
};

TEST_F (PresetManagerTest, EveryChangeReachesTheHostInAGestureOfItsOwn)
{
    GestureRecorder recorder;
    processor.addListener (&recorder);
    // The listener is attached only during the load, so it records the load's host notifications
    // and nothing else.
    ASSERT_TRUE (presets.loadPreset ("Origin", error));
    processor.removeListener (&recorder);

    // Every listed parameter to its default, then the three values of "Origin".
    const auto& listed = presets.getListedParameters();
    juce::StringArray expected;
    // Each change is expected as its own begin, set and end triple for a single index.
    auto gesture = [&expected] (int index)
    {
        expected.add ("begin " + juce::String (index));
        expected.add ("set " + juce::String (index));
        expected.add ("end " + juce::String (index));
    };

    for (const auto* p : listed)
        gesture (p->getParameterIndex());
    // "Origin" stores valveMode, drive and volume, and they are applied in this order after the
    // defaults.
    for (const auto* parameterID : { id::valveMode, id::drive, id::volume })
        gesture (param (parameterID).getParameterIndex());

    EXPECT_EQ (recorder.events, expected);
}

TEST_F (PresetManagerTest, AMissingCaptureStillAppliesTheParametersAndSaysSo)
{
    struct Case { const char* storedPath; const char* reported; };
    const Case cases[] = {
        { "/no/such/folder/Amp 59.nam", "Amp 59.nam" },
        { "C:\\Captures\\Amp 59.nam", "Amp 59.nam" },   // saved on another system
        { "relative/amp.nam", "amp.nam" },              // only an absolute path names a file
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedPath);
        scrambleListedParameters();
        writePreset ("Lost Amp", juce::String ("<ZeqGritPreset namModel=\"") + c.storedPath + "\">"
                                 "<PARAM id=\"drive\" value=\"21\"/></ZeqGritPreset>");

        // The load returns false yet still applies the parameters: drive takes the stored 21 and
        // every other listed parameter its default.
        EXPECT_FALSE (presets.loadPreset ("Lost Amp", error));
        // Only the file-name part of the stored path is reported, split at either kind of slash.
        EXPECT_EQ (error, juce::String ("Loaded, but the capture it names is gone: ") + c.reported);
        EXPECT_FLOAT_EQ (real (id::drive), 21.0f);
        EXPECT_FLOAT_EQ (real (id::sag), defaultReal (id::sag));
        EXPECT_EQ (presets.currentName, "Lost Amp");
        // The preset still counts as loaded and unedited despite the missing capture.
        EXPECT_FALSE (presets.updateEdited());
        EXPECT_FALSE (processor.captureHost.loaded);
        // No capture is loaded, and the state holds an empty namModel property rather than none at
        // all.
        EXPECT_EQ (processor.parameters.state.getProperty ("namModel").toString(), "");
        EXPECT_TRUE (processor.parameters.state.hasProperty ("namModel"));
    }
}

TEST_F (PresetManagerTest, APresetWithoutACaptureClearsIt)
{
    writePreset ("Plain", "<ZeqGritPreset><PARAM id=\"drive\" value=\"9\"/></ZeqGritPreset>");
    ASSERT_TRUE (presets.loadPreset ("Plain", error)) << error;
    // A preset without a namModel attribute still leaves an empty namModel property in the state.
    EXPECT_TRUE (processor.parameters.state.hasProperty ("namModel"));
    EXPECT_EQ (processor.parameters.state.getProperty ("namModel").toString(), "");
}

// From here on the tests need a capture that loads; they skip themselves until captures can be read.
class PresetCaptureTest : public PresetFixture
{
protected:
    // Holds the copied capture files for a single test.
    zeqgrit::test::TempFolder captures;
};

TEST_F (PresetCaptureTest, SavesTheLoadedCapturesPath)
{
    const auto amp = copyCapture (captures.folder(), "amp.nam");
    ZEQGRIT_LOAD_CAPTURE_OR_SKIP (amp);

    ASSERT_TRUE (presets.savePreset ("With Amp", error));
    // The loaded capture's full path is stored as the root's namModel attribute. Once the capture
    // is cleared, the next save leaves the attribute out.
    EXPECT_EQ (juce::parseXML (presetFile ("With Amp"))->getStringAttribute ("namModel"), amp.getFullPathName());

    processor.clearNamModel();
    ASSERT_TRUE (presets.savePreset ("With Amp", error));
    EXPECT_FALSE (juce::parseXML (presetFile ("With Amp"))->hasAttribute ("namModel"));
}

TEST_F (PresetCaptureTest, KeepsTheSameCaptureWithoutReloadingIt)
{
    const auto amp = copyCapture (captures.folder(), "amp.nam");
    ZEQGRIT_LOAD_CAPTURE_OR_SKIP (amp);
    ASSERT_TRUE (presets.savePreset ("Same", error));

    // Were it reloaded, the load would now fail.
    ASSERT_TRUE (amp.deleteFile());
    setReal (id::drive, 1.0f);
    ASSERT_TRUE (presets.loadPreset ("Same", error)) << error;
    EXPECT_TRUE (processor.captureHost.loaded);
    // The capture still loaded is the one already in place, kept under its old path.
    EXPECT_EQ (processor.captureHost.filePath, amp.getFullPathName());
}

TEST_F (PresetCaptureTest, LoadsAnotherCaptureOrClearsIt)
{
    const auto first = copyCapture (captures.folder(), "first.nam");
    const auto second = copyCapture (captures.folder(), "second.nam");
    ZEQGRIT_LOAD_CAPTURE_OR_SKIP (first);
    ASSERT_TRUE (presets.savePreset ("First", error));

    // A second capture is loaded first, so the preset's stored path differs from the current one
    // and has to be loaded.
    ASSERT_TRUE (processor.loadNamModel (second, error)) << error;
    ASSERT_TRUE (presets.loadPreset ("First", error)) << error;
    EXPECT_EQ (processor.captureHost.filePath, first.getFullPathName());
    EXPECT_EQ (processor.getNamModelPath(), first.getFullPathName());

    // A preset with no namModel attribute clears whatever capture is loaded.
    writePreset ("None", "<ZeqGritPreset/>");
    ASSERT_TRUE (presets.loadPreset ("None", error)) << error;
    EXPECT_FALSE (processor.captureHost.loaded);
    EXPECT_EQ (processor.captureHost.filePath, "");
}

TEST_F (PresetCaptureTest, ChangingTheCaptureCountsAsAnEdit)
{
    const auto amp = copyCapture (captures.folder(), "amp.nam");
    ZEQGRIT_LOAD_CAPTURE_OR_SKIP (amp);
    ASSERT_TRUE (presets.savePreset ("Amp", error));
    EXPECT_FALSE (presets.updateEdited());

    // Clearing the capture counts as an edit, and loading the same file back makes the state match
    // the saved one again.
    processor.clearNamModel();
    EXPECT_TRUE (presets.updateEdited());
    ASSERT_TRUE (processor.loadNamModel (amp, error));
    EXPECT_FALSE (presets.updateEdited());
}
} // namespace
