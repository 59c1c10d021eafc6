/*
 * Checks a fresh instance's parameters: the count and infos, then the info fields, the value
 * texts, the value conversions and set/get behaviour. checkParameters gathers the ParameterInfo
 * list once and passes it through checkParameterList, checkParameterTexts and checkParameterValues
 * in that order, each entering its own report steps. The last of these also reads the edits
 * recorded by the shared component handler. checkUnits opens another instance and checks its
 * IUnitInfo units, program lists, program names and the unit each parameter sits in. The findings
 * of each check collect in Problems, which caps how many appear in the report text.
 */
#include "Checks.h"

#include <cmath>
#include <map>
#include <set>

namespace zeqgrit::vst3check
{
namespace
{
    /** The parameters a check found wrong, listed up to a point. */
    class Problems
    {
    public:
        void add (const std::string& problem) { items.push_back (problem); }
        bool empty() const noexcept { return items.empty(); }

        // Joins up to six items with "; " and summarises the rest. For example, 8 items give the
        // first six followed by "; and 2 more".
        std::string text() const
        {
            constexpr size_t shown = 6;
            std::string joined;

            for (size_t i = 0; i < items.size() && i < shown; ++i)
                joined += (i == 0 ? "" : "; ") + items[i];

            if (items.size() > shown)
                joined += cat ("; and ", items.size() - shown, " more");

            return joined;
        }

    private:
        std::vector<std::string> items;
    };

    std::string describe (const Vst::ParameterInfo& info)
    {
        return cat ("\"", toUtf8 (info.title), "\" (id ", info.id, ")");
    }

    // Discrete parameters may land on their nearest step.
    double tolerance (const Vst::ParameterInfo& info)
    {
        // Half of one step in the normalized range. With 4 steps the values are 0.25 apart, so a
        // read within 0.125 counts as landing on the set value's step; continuous parameters allow
        // 1e-6.
        return info.stepCount > 0 ? 0.5 / info.stepCount : 1.0e-6;
    }

    // The text is converted whatever the call returned; callers that need the result code pass
    // result.
    std::string valueText (Vst::IEditController& controller, Vst::ParamID id, double value, tresult* result = nullptr)
    {
        Vst::String128 text {};
        const auto outcome = controller.getParamStringByValue (id, value, text);

        if (result != nullptr)
            *result = outcome;

        return toUtf8 (text);
    }

    void checkParameterList (Report& report, Vst::IEditController& controller, const std::vector<Vst::ParameterInfo>& parameters)
    {
        Problems duplicates, outOfRange, untitled, badSteps, badFlags;
        std::set<Vst::ParamID> seen;
        std::map<Vst::UnitID, int> programChangesPerUnit;
        std::vector<std::string> bypassTitles;

        for (const auto& info : parameters)
        {
            // insert reports false for an id seen before, so each repeat after the first is
            // listed.
            if (! seen.insert (info.id).second)
                duplicates.add (describe (info));

            // Identifiers from 2^31 up belong to the host.
            if (info.id >= 0x80000000u)
                outOfRange.add (describe (info));

            if (toUtf8 (info.title).empty())
                untitled.add (cat ("id ", info.id));

            if (info.stepCount < 0)
                badSteps.add (cat (describe (info), ": step count ", info.stepCount));

            // Written as a negated range test, so a NaN default also counts as outside.
            if (! (info.defaultNormalizedValue >= 0.0 && info.defaultNormalizedValue <= 1.0))
                badSteps.add (cat (describe (info), ": default ", info.defaultNormalizedValue, " outside [0, 1]"));
            else if (info.stepCount > 0)
            {
                // A default is on a step when default * stepCount is a whole number. With 4 steps,
                // 0.5 gives 2.0 and passes, while 0.3 gives 1.2 and fails.
                const auto step = info.defaultNormalizedValue * info.stepCount;

                if (std::abs (step - std::round (step)) > 1.0e-4)
                    badSteps.add (cat (describe (info), ": default ", info.defaultNormalizedValue, " is not on one of its ",
                                       info.stepCount + 1, " steps"));
            }

            const auto flags = info.flags;
            using PI = Vst::ParameterInfo;

            if ((flags & PI::kIsBypass) != 0)
            {
                bypassTitles.push_back (describe (info));

                // A bypass must be a two-state switch, which is a step count of 1.
                if (info.stepCount != 1)
                    badFlags.add (cat (describe (info), ": a bypass with ", info.stepCount, " steps instead of an on/off switch"));
            }

            if ((flags & PI::kIsReadOnly) != 0 && (flags & PI::kCanAutomate) != 0)
                badFlags.add (cat (describe (info), ": read-only yet automatable"));

            if ((flags & PI::kIsHidden) != 0 && (flags & PI::kCanAutomate) != 0)
                badFlags.add (cat (describe (info), ": hidden yet automatable"));

            if ((flags & PI::kIsList) != 0 && info.stepCount == 0)
                badFlags.add (cat (describe (info), ": a list without steps"));

            // The counter rises only for program-change parameters, so the second one in a unit
            // and any later ones are listed.
            if ((flags & PI::kIsProgramChange) != 0 && ++programChangesPerUnit[info.unitId] > 1)
                badFlags.add (cat (describe (info), ": a second program-change parameter in unit ", info.unitId));
        }

        // Having no bypass parameter fails, and so does having two or more.
        if (bypassTitles.size() != 1)
            badFlags.add (cat (bypassTitles.size(), " parameters flagged as bypass, expected exactly one"));

        report.enter ("parameters.ids");
        report.expect (duplicates.empty() && outOfRange.empty(), "parameters.ids", cat (parameters.size(), " unique, all below 2^31"),
                       cat (duplicates.empty() ? "" : "duplicated: " + duplicates.text() + " ",
                            outOfRange.empty() ? "" : "in the host's range: " + outOfRange.text()));

        report.enter ("parameters.titles");
        report.expect (untitled.empty(), "parameters.titles", "every parameter has a title", "untitled: " + untitled.text());

        report.enter ("parameters.steps-and-defaults");
        report.expect (badSteps.empty(), "parameters.steps-and-defaults",
                       "step counts not negative, defaults in [0, 1] and on a step", badSteps.text());

        report.enter ("parameters.flags");
        // When badFlags is empty, exactly one bypass exists, so front() is valid in the pass text.
        report.expect (badFlags.empty(), "parameters.flags",
                       cat ("one bypass, ", bypassTitles.empty() ? std::string() : bypassTitles.front(), "; no contradicting flags"),
                       badFlags.text());

        report.enter ("parameters.initial-values");
        Problems notDefault;

        for (const auto& info : parameters)
        {
            const auto value = controller.getParamNormalized (info.id);

            // The negated test makes a NaN read fail; the tolerance is 1e-6 whatever the step
            // count.
            if (! (std::abs (value - info.defaultNormalizedValue) <= 1.0e-6))
                notDefault.add (cat (describe (info), ": ", value, " instead of its default ", info.defaultNormalizedValue));
        }

        report.expect (notDefault.empty(), "parameters.initial-values", "a fresh instance holds every default", notDefault.text());
    }

    void checkParameterTexts (Report& report, Vst::IEditController& controller, const std::vector<Vst::ParameterInfo>& parameters)
    {
        report.enter ("parameters.strings");
        Problems missing;

        for (const auto& info : parameters)
        {
            // Texts are requested at both ends of the range and at the default.
            for (const auto value : { 0.0, info.defaultNormalizedValue, 1.0 })
            {
                tresult result = kResultFalse;
                const auto text = valueText (controller, info.id, value, &result);

                if (result != kResultOk || text.empty())
                    missing.add (cat (describe (info), " at ", value, ": ", resultText (result), text.empty() ? ", empty" : ""));
            }
        }

        report.expect (missing.empty(), "parameters.strings", "a text for 0, the default and 1 of every parameter", missing.text());

        // Whatever text the plug-in shows, typing it back must land on a value that shows the
        // same text.
        report.enter ("parameters.string-round-trip");
        Problems drifted;
        int unparsable = 0, checked = 0;

        for (const auto& info : parameters)
        {
            for (const auto value : { 0.0, info.defaultNormalizedValue, 1.0 })
            {
                Vst::String128 text {};

                // Values without a text are skipped here, since the strings check above already
                // reports them.
                if (controller.getParamStringByValue (info.id, value, text) != kResultOk)
                    continue;

                Vst::ParamValue parsed = -1.0;

                // A text the controller cannot parse is only counted, not failed.
                if (controller.getParamValueByString (info.id, text, parsed) != kResultOk)
                {
                    ++unparsable;
                    continue;
                }

                ++checked;
                const auto again = valueText (controller, info.id, parsed);

                // Fails if the parsed value leaves [0, 1] (NaN included) or if showing it again
                // gives a different text. The parsed value itself may differ from the original.
                if (! (parsed >= 0.0 && parsed <= 1.0) || again != toUtf8 (text))
                    drifted.add (cat (describe (info), ": \"", toUtf8 (text), "\" reads back as ", parsed, ", shown as \"", again, "\""));
            }
        }

        report.expect (drifted.empty(), "parameters.string-round-trip",
                       cat (checked, " texts read back to the same text", unparsable > 0 ? cat ("; ", unparsable, " not parsable") : ""),
                       drifted.text());

        report.enter ("parameters.plain-normalized");
        Problems inconsistent;

        for (const auto& info : parameters)
        {
            // Checks eleven points: 0, 0.1 and so on up to 1. Only the first failing point of each
            // parameter is reported, and the rest of that parameter is skipped.
            for (int step = 0; step <= 10; ++step)
            {
                const auto value = step / 10.0;
                const auto plain = controller.normalizedParamToPlain (info.id, value);
                const auto normalized = controller.plainParamToNormalized (info.id, plain);
                const auto plainAgain = controller.normalizedParamToPlain (info.id, normalized);

                const bool finite = std::isfinite (plain) && std::isfinite (normalized) && std::isfinite (plainAgain);
                const bool inRange = normalized >= -1.0e-9 && normalized <= 1.0 + 1.0e-9;
                // A relative tolerance with a floor of 1: a plain value of 20000 may drift by
                // 0.02, and one of 0.5 by 1e-6.
                const bool stable = std::abs (plainAgain - plain) <= 1.0e-6 * std::max (1.0, std::abs (plain));
                // Stepped parameters may snap to a step, so only continuous ones must return
                // exactly the point they started from.
                const bool exact = info.stepCount > 0 || std::abs (normalized - value) <= 1.0e-6;

                if (! (finite && inRange && stable && exact))
                {
                    inconsistent.add (cat (describe (info), ": ", value, " -> plain ", plain, " -> ", normalized));
                    break;
                }
            }
        }

        report.expect (inconsistent.empty(), "parameters.plain-normalized",
                       "normalized -> plain -> normalized agrees at 11 points of every parameter", inconsistent.text());
    }

    void checkParameterValues (Report& report, Context& context, Vst::IEditController& controller,
                               const std::vector<Vst::ParameterInfo>& parameters)
    {
        report.enter ("parameters.set-get");
        Problems wrong;

        for (const auto& info : parameters)
        {
            // The default is set last, so a parameter that passes ends at its default. A failure
            // stops that parameter's loop, which can leave it at another value.
            for (const auto value : { 1.0, 0.0, 0.5, info.defaultNormalizedValue })
            {
                const auto result = controller.setParamNormalized (info.id, value);
                const auto read = controller.getParamNormalized (info.id);

                // The negated comparison makes a NaN read fail.
                if (result != kResultOk || ! (std::abs (read - value) <= tolerance (info)))
                {
                    wrong.add (cat (describe (info), ": set ", value, " (", resultText (result), "), read ", read));
                    break;
                }
            }
        }

        report.expect (wrong.empty(), "parameters.set-get", "setParamNormalized then getParamNormalized agree for 1, 0, 0.5 and the default",
                       wrong.text());

        report.enter ("parameters.unknown-id");
        std::set<Vst::ParamID> ids;

        for (const auto& info : parameters)
            ids.insert (info.id);

        // Starts just below the host's range, which begins at 2^31, and counts down until it finds
        // an id that is not listed.
        Vst::ParamID unknown = 0x7ffffffeu;

        while (ids.count (unknown) != 0)
            --unknown;

        Vst::String128 text {};
        const auto textResult = controller.getParamStringByValue (unknown, 0.5, text);
        const auto setResult = controller.setParamNormalized (unknown, 0.5);
        // The value read here is not checked.
        controller.getParamNormalized (unknown);

        report.expect (textResult != kResultOk && setResult != kResultOk, "parameters.unknown-id",
                       cat ("id ", unknown, " refused"),
                       cat ("id ", unknown, ": getParamStringByValue returned ", resultText (textResult),
                            ", setParamNormalized returned ", resultText (setResult)));

        report.enter ("parameters.handler-edits");
        Problems strangers;

        // The handler is shared through the context, so this includes edits recorded during
        // earlier checks.
        const auto edited = context.handler.editedIds();

        for (const auto id : edited)
            if (ids.count (id) == 0)
                strangers.add (cat ("id ", id));

        report.expect (strangers.empty(), "parameters.handler-edits",
                       cat (edited.size(), " edits reported to the host so far, all of listed parameters"),
                       "edits of unlisted parameters: " + strangers.text());
    }
} // namespace

void checkParameters (Context& context, Report& report)
{
    report.enter ("parameters");
    // Quiet creation: only failures appear, under the stage's name.
    auto instance = Instance::create (context, report, false);

    if (instance == nullptr)
        return;

    auto& controller = *instance->controller;
    const auto& expected = context.expected;

    report.enter ("parameters.count");
    const auto count = controller.getParameterCount();
    report.expect (count == expected.parameterCount, "parameters.count", cat (count, " parameters"),
                   cat (count, " parameters, expected ", expected.parameterCount));

    report.enter ("parameters.info");
    std::vector<Vst::ParameterInfo> parameters;
    Problems unanswered;

    // Indices run up to the reported count; refused ones are left out of the list that the later
    // checks use.
    for (int32 index = 0; index < count; ++index)
    {
        Vst::ParameterInfo info {};
        const auto result = controller.getParameterInfo (index, info);

        if (result == kResultOk)
            parameters.push_back (info);
        else
            unanswered.add (cat ("index ", index, ": ", resultText (result)));
    }

    report.expect (unanswered.empty(), "parameters.info", cat ("getParameterInfo answered for all ", count), unanswered.text());

    // The list check runs first because it compares current values with defaults, while
    // checkParameterValues changes those values.
    checkParameterList (report, controller, parameters);
    checkParameterTexts (report, controller, parameters);
    checkParameterValues (report, context, controller, parameters);

    instance->close (report, false);
}

//==============================================================================
void checkUnits (Context& context, Report& report)
{
    report.enter ("units");
    auto instance = Instance::create (context, report, false);

    if (instance == nullptr)
        return;

    report.enter ("units.interface");
    // IUnitInfo is looked up on the controller only.
    FUnknownPtr<Vst::IUnitInfo> units (instance->controller);

    if (units == nullptr)
    {
        report.pass ("units.interface", "IUnitInfo not offered: every parameter is in the root unit");
        instance->close (report, false);
        return;
    }

    report.pass ("units.interface", "IUnitInfo offered by the controller");

    report.enter ("units.list");
    std::map<Vst::UnitID, Vst::UnitInfo> unitsById;
    Problems unitProblems;
    const auto unitCount = units->getUnitCount();

    for (int32 index = 0; index < unitCount; ++index)
    {
        Vst::UnitInfo info {};
        const auto result = units->getUnitInfo (index, info);

        // A refused index is listed as a problem; an id already in the map is listed as a
        // duplicate, and the first info is kept.
        if (result != kResultOk)
            unitProblems.add (cat ("unit ", index, ": getUnitInfo returned ", resultText (result)));
        else if (! unitsById.emplace (info.id, info).second)
            unitProblems.add (cat ("unit id ", info.id, " listed twice"));
    }

    const auto root = unitsById.find (Vst::kRootUnitId);

    // The root id must be listed, and its parent must be kNoParentUnitId.
    if (root == unitsById.end() || root->second.parentUnitId != Vst::kNoParentUnitId)
        unitProblems.add ("no root unit without a parent");

    for (const auto& [id, info] : unitsById)
    {
        if (id == Vst::kRootUnitId)
            continue;

        if (toUtf8 (info.name).empty())
            unitProblems.add (cat ("unit ", id, " has no name"));

        // The parent of every non-root unit must be in the map.
        if (unitsById.count (info.parentUnitId) == 0)
            unitProblems.add (cat ("unit ", id, "'s parent ", info.parentUnitId, " is not listed"));
    }

    // unitCount is the reported count, which includes units whose info was refused.
    report.expect (unitProblems.empty(), "units.list", cat (unitCount, unitCount == 1 ? " unit" : " units", ", the root among them"),
                   unitProblems.text());

    report.enter ("units.program-lists");
    std::map<Vst::ProgramListID, Vst::ProgramListInfo> lists;
    Problems listProblems;
    const auto listCount = units->getProgramListCount();

    for (int32 index = 0; index < listCount; ++index)
    {
        Vst::ProgramListInfo info {};
        const auto result = units->getProgramListInfo (index, info);

        // A list with a negative program count is kept out of the map, so its programs are not
        // queried for names below.
        if (result != kResultOk)
            listProblems.add (cat ("list ", index, ": getProgramListInfo returned ", resultText (result)));
        else if (info.programCount < 0)
            listProblems.add (cat ("list ", info.id, " has ", info.programCount, " programs"));
        else if (! lists.emplace (info.id, info).second)
            listProblems.add (cat ("program list id ", info.id, " listed twice"));
    }

    // A unit that names a program list must name one that was listed.
    for (const auto& [id, info] : unitsById)
        if (info.programListId != Vst::kNoProgramListId && lists.count (info.programListId) == 0)
            listProblems.add (cat ("unit ", id, " names program list ", info.programListId, ", which is not listed"));

    report.expect (listProblems.empty(), "units.program-lists", cat (listCount, listCount == 1 ? " program list" : " program lists"),
                   listProblems.text());

    // Hosts show these names in their program menus, and a conformance check refuses a
    // listed program without one.
    report.enter ("units.program-names");
    Problems unnamed;
    std::string names;

    for (const auto& [id, info] : lists)
    {
        // Each list's text is its quoted name and a colon, followed by its named programs; lists
        // are separated by "; ".
        names += cat (names.empty() ? "" : "; ", "\"", toUtf8 (info.name), "\":");

        for (int32 program = 0; program < info.programCount; ++program)
        {
            Vst::String128 name {};
            const auto result = units->getProgramName (id, program, name);

            if (result != kResultOk || toUtf8 (name).empty())
                unnamed.add (cat ("list ", id, " program ", program, ": ", resultText (result), toUtf8 (name).empty() ? ", no name" : ""));
            else
                names += cat (program == 0 ? " \"" : ", \"", toUtf8 (name), "\"");
        }
    }

    report.expect (unnamed.empty(), "units.program-names", names.empty() ? "no programs listed" : names, unnamed.text());

    report.enter ("units.parameter-units");
    Problems homeless;

    // Lists the parameters again from this instance's controller, independently of
    // checkParameters.
    for (const auto& info : listParameters (*instance->controller))
    {
        if (unitsById.count (info.unitId) == 0)
            homeless.add (cat (describe (info), " in unlisted unit ", info.unitId));

        // A program-change parameter needs its unit to have a program list; a parameter in an
        // unlisted unit is reported by both tests.
        if ((info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
        {
            const auto unit = unitsById.find (info.unitId);

            if (unit == unitsById.end() || unit->second.programListId == Vst::kNoProgramListId)
                homeless.add (cat (describe (info), " changes programs of a unit without a program list"));
        }
    }

    report.expect (homeless.empty(), "units.parameter-units", "every parameter belongs to a listed unit", homeless.text());

    instance->close (report, false);
}
} // namespace zeqgrit::vst3check
