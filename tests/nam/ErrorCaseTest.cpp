// The broken and unusual files of the error-case set: each gives the reference runtime's
// outcome and message (paths aside), read from its RESULTS.txt. Where the reference's message is
// garbage or its outcome undefined behaviour, ours is a clear message of the same kind.

#include "NamTestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <cctype>
#include <sstream>

namespace nam::test
{
namespace
{
// One expected result per file: either read from a RESULTS.txt line or taken from ownOutcomes, and
// used as the test's parameter.
struct Outcome
{
    std::string file;
    bool ok = false;
    std::string message;   // for a failure, path placeholders as [PATH]
    std::string details;   // for a success: "expected_sample_rate 48000 has_loudness 1 loudness -12"
    // Counts each "partially-supported" found after "STDERR:" on the line, not the number of
    // stderr lines.
    int partialNotices = 0; // "partially-supported" lines printed to stderr
};

// GoogleTest calls this to show a parameter, so failures and listings name only the file.
void PrintTo (const Outcome& o, std::ostream* out) { *out << o.file; }

/** "[/some/where/file.nam]" becomes "[PATH]". */
std::string withoutPaths (std::string text)
{
    // Only a bracket whose content ends in ".nam" or ".txt" is replaced, e.g. "read [/x/y/a.nam]:
    // bad" becomes "read [PATH]: bad" while "[1, 2]" stays. The search resumes after the
    // replacement's own "[".
    for (auto open = text.find ('['); open != std::string::npos; open = text.find ('[', open + 1))
    {
        const auto close = text.find (']', open);
        // An unclosed bracket ends the scan, leaving the rest untouched.
        if (close == std::string::npos)
            break;
        const std::string inside = text.substr (open + 1, close - open - 1);
        // rfind takes the last dot, so "a.b.nam" still ends in ".nam".
        const auto dot = inside.rfind ('.');
        if (dot != std::string::npos && (inside.substr (dot) == ".nam" || inside.substr (dot) == ".txt"))
            text.replace (open, close - open + 1, "[PATH]");
    }
    return text;
}

std::string trimmed (const std::string& s)
{
    const auto first = s.find_first_not_of (' ');
    // Only spaces are stripped; an all-space or empty string gives "".
    return first == std::string::npos ? "" : s.substr (first, s.find_last_not_of (' ') - first + 1);
}

std::vector<Outcome> referenceOutcomes()
{
    std::ifstream in (dataDir() / "errcases" / "RESULTS.txt");
    std::vector<Outcome> outcomes;
    std::string line;
    // A line is "name RESULT kind ..."; any line whose second word is not RESULT is skipped.
    while (std::getline (in, line))
    {
        std::istringstream words (line);
        std::string name, result, kind;
        words >> name >> result >> kind;
        if (result != "RESULT")
            continue;
        Outcome o;
        // A name with no dot gets ".nam" appended ("lstm_bad" becomes "lstm_bad.nam"), so names
        // match the directory listing below.
        o.file = name.find ('.') == std::string::npos ? name + ".nam" : name;
        o.ok = kind == "ok";
        if (! o.ok)
        {
            // The message is the text between " what " (6 characters, hence the +6) and "<END>".
            const auto start = line.find (" what ") + 6;
            o.message = withoutPaths (line.substr (start, line.find ("<END>") - start));
        }
        else
        {
            std::string rest;
            std::getline (words, rest);
            // Everything from "STDERR:" on is counted for notices and then cut off, so details
            // keep only the fields before it.
            const auto notice = rest.find ("STDERR:");
            if (notice != std::string::npos)
            {
                for (auto at = rest.find ("partially-supported", notice); at != std::string::npos;
                     at = rest.find ("partially-supported", at + 1))
                    ++o.partialNotices;
                rest = rest.substr (0, notice);
            }
            o.details = trimmed (rest);
        }
        outcomes.push_back (o);
    }
    return outcomes;
}

// Where the reference runtime's behaviour is undefined or its message unusable.
const std::map<std::string, Outcome> ownOutcomes {
    { "a_directory.nam", { "a_directory.nam", false, "Could not validate .nam file [PATH]: file could not be read.", "", 0 } },
    { "linear_missing_rf.nam",
      { "linear_missing_rf.nam", false, "Invalid Linear config: missing required key \"receptive_field\".", "", 0 } },
    { "lstm_too_few_weights.nam",
      { "lstm_too_few_weights.nam", false, "Weight mismatch: provided 65 weights, but the model expects 70.", "", 0 } },
};

// Builds the same text as Outcome::details, so a RESULTS.txt line can be compared as a prefix;
// loudness appears only when the model has one.
std::string describe (const DSP& model)
{
    std::ostringstream s;
    s << "expected_sample_rate " << model.GetExpectedSampleRate() << " has_loudness " << model.HasLoudness();
    if (model.HasLoudness())
        s << " loudness " << model.GetLoudness();
    return s.str();
}

// Test names may hold only letters, digits and underscores: "a_directory.nam" becomes
// "a_directory_nam".
std::string caseName (const testing::TestParamInfo<Outcome>& info)
{
    std::string name = info.param.file;
    for (auto& c : name)
        if (! std::isalnum (static_cast<unsigned char> (c)))
            c = '_';
    return name;
}

class ErrorCase : public testing::TestWithParam<Outcome>
{
};

TEST_P (ErrorCase, givesTheReferenceOutcomeWithoutCrashing)
{
    const auto own = ownOutcomes.find (GetParam().file);
    // An override in ownOutcomes replaces the reference line entirely, message and outcome.
    const Outcome& expected = own != ownOutcomes.end() ? own->second : GetParam();

    ScratchFolder scratch;
    auto path = dataDir() / "errcases" / expected.file;
    // A directory cannot live among the data files, so it is created in the scratch folder under
    // the expected name.
    if (expected.file == "a_directory.nam")
    {
        path = scratch.path() / expected.file;
        std::filesystem::create_directory (path);
    }

    // Stderr is captured around both loads so that the notices either one prints are counted.
    testing::internal::CaptureStderr();
    std::string failure;
    std::unique_ptr<DSP> model, second;
    try
    {
        dspData data;
        // The path load fills data; the second call rebuilds from data alone, so both routes must
        // succeed, and an exception from either is the failure.
        model = get_dsp (path, data);
        second = get_dsp (data);
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }
    const std::string printed = testing::internal::GetCapturedStderr();

    if (! expected.ok)
    {
        EXPECT_EQ (withoutPaths (failure), expected.message);
        // If the first load threw, model was never assigned and stays null.
        EXPECT_EQ (model, nullptr);
        return;
    }
    // ASSERT stops the test here, so the dereferences below never run on a failed load.
    ASSERT_EQ (failure, "");
    ASSERT_NE (model, nullptr);
    // Some lines give only the rate: compare what they give.
    if (! expected.details.empty())
    {
        // A line such as "expected_sample_rate 48000" is checked against the start of the full
        // description.
        EXPECT_EQ (describe (*model).substr (0, expected.details.size()), expected.details);
    }

    int notices = 0;
    for (auto at = printed.find ("Model config is a partially-supported version"); at != std::string::npos;
         at = printed.find ("Model config is a partially-supported version", at + 1))
        ++notices;
    EXPECT_EQ (notices, expected.partialNotices) << printed;

    // A model that loads also runs.
    model->Reset (48000.0, 64);
    // 200 frames in blocks of 64 run a final partial block, and the output must keep every frame.
    std::vector<double> samples (200, 0.25);
    const auto out = render (*model, samples, 64);
    EXPECT_EQ (out.size(), samples.size());
}

// RESULTS.txt is read when the suite is registered, so a missing file yields no cases rather than
// a failure here.
INSTANTIATE_TEST_SUITE_P (Reference, ErrorCase, testing::ValuesIn (referenceOutcomes()), caseName);

// Only one direction is checked: every .nam file in the folder needs a line, while lines naming
// absent files are caught by the parameterised test.
TEST (ErrorCases, everyFileOfTheSetIsListed)
{
    std::set<std::string> listed;
    for (const auto& o : referenceOutcomes())
        listed.insert (o.file);
    for (const auto& entry : std::filesystem::directory_iterator (dataDir() / "errcases"))
    {
        if (entry.path().extension() == ".nam")
        {
            EXPECT_TRUE (listed.count (entry.path().filename().string()) == 1) << entry.path().filename();
        }
    }
}
} // namespace
} // namespace nam::test
