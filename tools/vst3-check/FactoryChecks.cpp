/*
 * Checks a VST3 plug-in factory the way a scanning host reads it: the factory interfaces it
 * offers, its vendor information, every class's description as given by each info version it
 * offers, that each class can be created and released without initialisation, and that an unknown
 * class identifier is refused. Each stage is named with report.enter before its result is recorded
 * with expect or fail, so a failure is reported under the right stage. Along the way it stores the
 * first Audio Module Class identifier in the Context, with haveComponentClass set, for the checks
 * that follow. It needs context.factory set, and it hands context.host to the factory when the
 * third factory version is offered.
 */
#include "Checks.h"

#include <cstring>
#include <set>

namespace zeqgrit::vst3check
{
namespace
{
    // These are compared exactly with each class's category text, so a difference in case or
    // spacing counts as an unknown category.
    constexpr const char* audioModuleClass = "Audio Module Class";
    constexpr const char* controllerClass = "Component Controller Class";
    constexpr const char* compatibilityClass = "Plugin Compatibility Class";

    // The SDK info structs hold fixed-size char arrays that need not end in a zero, so strnlen
    // stops at the array size: a full 64-byte name with no terminator gives all 64 characters
    // instead of reading past the array.
    std::string fixed (const char* text, size_t size)
    {
        return std::string (text, strnlen (text, size));
    }

    // Splits the list at '|' and compares whole fields only, so "Fx|Distortion" contains "Fx" but
    // "Fxx" does not. Because the loop runs while start <= size, a trailing '|' or an empty list
    // still yields one empty field. The loop ends once start passes size + 1.
    bool hasSubcategory (const std::string& list, const std::string& wanted)
    {
        size_t start = 0;

        while (start <= list.size())
        {
            // find gives npos when no '|' is left, so min clamps the field's end to the string's
            // end.
            const auto end = std::min (list.find ('|', start), list.size());

            if (list.compare (start, end - start, wanted) == 0)
                return true;

            start = end + 1;
        }

        return false;
    }
} // namespace

void checkFactory (Context& context, Report& report)
{
    auto* factory = context.factory;
    const auto& expected = context.expected;

    report.enter ("factory.interfaces");
    // Each FUnknownPtr queries the factory for that interface and stays null when it is not
    // offered; the later checks are skipped on null.
    FUnknownPtr<IPluginFactory2> factory2 (factory);
    FUnknownPtr<IPluginFactory3> factory3 (factory);

    // Without the second version a host cannot read a class's version, vendor or subcategories.
    report.expect (factory2 != nullptr, "factory.interfaces",
                   factory3 != nullptr ? "IPluginFactory, IPluginFactory2, IPluginFactory3" : "IPluginFactory, IPluginFactory2",
                   "IPluginFactory2 is not offered: the class version, vendor and subcategories are unreadable");

    // setHostContext exists only on IPluginFactory3, so older factories never receive the host
    // object.
    if (factory3 != nullptr)
    {
        report.enter ("factory.host-context");
        const auto result = factory3->setHostContext (&context.host);
        report.expect (result == kResultOk, "factory.host-context", "setHostContext accepted the host",
                       cat ("setHostContext returned ", resultText (result)));
    }

    report.enter ("factory.info");
    PFactoryInfo info;
    const auto infoResult = factory->getFactoryInfo (&info);

    // expect returns whether the check passed, so the vendor is compared only when getFactoryInfo
    // succeeded and info holds real data.
    if (report.expect (infoResult == kResultOk, "factory.info",
                       cat ("url \"", fixed (info.url, sizeof (info.url)), "\", email \"", fixed (info.email, sizeof (info.email)),
                            "\", flags ", info.flags),
                       cat ("getFactoryInfo returned ", resultText (infoResult))))
    {
        const auto vendor = fixed (info.vendor, sizeof (info.vendor));
        report.expect (vendor == expected.vendor, "factory.vendor", vendor,
                       cat ("expected \"", expected.vendor, "\", got \"", vendor, "\""));
    }

    report.enter ("factory.classes");
    const auto count = factory->countClasses();
    int audioModules = 0, controllers = 0;
    std::set<std::string> classIds;
    bool idsUnique = true;

    // Fewer than two classes is reported, but the loop below still examines whatever classes there
    // are.
    report.expect (count >= 2, "factory.class-count", cat (count, " classes"),
                   cat (count, " classes: a component and its controller need at least 2"));

    for (int32 index = 0; index < count; ++index)
    {
        const auto name = cat ("factory.class[", index, "]");
        report.enter (name);

        PClassInfo classInfo;
        const auto result = factory->getClassInfo (index, &classInfo);

        if (result != kResultOk)
        {
            report.fail (name, cat ("getClassInfo returned ", resultText (result)));
            continue;
        }

        const auto category = fixed (classInfo.category, sizeof (classInfo.category));
        const auto className = fixed (classInfo.name, sizeof (classInfo.name));
        const auto id = uidText (classInfo.cid);
        const bool knownCategory = category == audioModuleClass || category == controllerClass || category == compatibilityClass;

        // Identifiers are compared in their text form; a second class with the same text marks the
        // whole factory as failing factory.class-ids.
        if (! classIds.insert (id).second)
            idsUnique = false;

        if (category == audioModuleClass)
        {
            // Only the first Audio Module Class becomes the component under test; any further ones
            // are still counted and fail factory.categories below.
            if (audioModules++ == 0)
            {
                std::memcpy (context.componentClass, classInfo.cid, sizeof (TUID));
                context.haveComponentClass = true;
            }
        }
        else if (category == controllerClass)
        {
            ++controllers;
        }

        // Each problem is appended as "; ..." so the failure line lists every problem found for
        // this class after its name and category.
        std::string problems;

        if (className != expected.name)
            problems += cat ("; name \"", className, "\", expected \"", expected.name, "\"");

        if (! knownCategory)
            problems += cat ("; unknown category \"", category, "\"");

        if (classInfo.cardinality != PClassInfo::kManyInstances)
            problems += cat ("; cardinality ", classInfo.cardinality, " instead of kManyInstances");

        report.expect (problems.empty(), name, cat ("\"", className, "\", ", category, ", ", id),
                       cat ("\"", className, "\", ", category, problems));

        if (factory2 != nullptr)
        {
            report.enter (name + ".info2");
            PClassInfo2 info2;
            const auto result2 = factory2->getClassInfo2 (index, &info2);

            if (result2 != kResultOk)
            {
                report.fail (name + ".info2", cat ("getClassInfo2 returned ", resultText (result2)));
            }
            else
            {
                const auto vendor = fixed (info2.vendor, sizeof (info2.vendor));
                const auto version = fixed (info2.version, sizeof (info2.version));
                const auto sdk = fixed (info2.sdkVersion, sizeof (info2.sdkVersion));
                const auto subcategories = fixed (info2.subCategories, sizeof (info2.subCategories));

                std::string problems2;

                // The second info version must describe the same class as the first, or a host
                // reading either version would see different plug-ins.
                if (std::memcmp (info2.cid, classInfo.cid, sizeof (TUID)) != 0
                    || fixed (info2.category, sizeof (info2.category)) != category
                    || fixed (info2.name, sizeof (info2.name)) != className)
                    problems2 += "; differs from getClassInfo in id, category or name";

                // An empty vendor means "the factory's vendor", which is checked above.
                if (! vendor.empty() && vendor != expected.vendor)
                    problems2 += cat ("; vendor \"", vendor, "\", expected \"", expected.vendor, "\"");

                if (version != expected.version)
                    problems2 += cat ("; version \"", version, "\", expected \"", expected.version, "\"");

                // rfind with position 0 is a prefix test: the SDK version must start with "VST 3".
                if (sdk.rfind ("VST 3", 0) != 0)
                    problems2 += cat ("; SDK version \"", sdk, "\" does not name VST 3");

                // Only the audio module carries the subcategory that hosts use for sorting, so
                // controller classes are not asked for it.
                if (category == audioModuleClass && ! hasSubcategory (subcategories, expected.subcategory))
                    problems2 += cat ("; subcategories \"", subcategories, "\" lack \"", expected.subcategory, "\"");

                const auto summary = cat ("version ", version, ", SDK \"", sdk, "\", subcategories \"", subcategories,
                                          "\", vendor \"", vendor, "\"");
                report.expect (problems2.empty(), name + ".info2", summary, summary + problems2);

                if (factory3 != nullptr)
                {
                    report.enter (name + ".unicode");
                    PClassInfoW infoW;
                    const auto resultW = factory3->getClassInfoUnicode (index, &infoW);

                    if (resultW != kResultOk)
                    {
                        report.fail (name + ".unicode", cat ("getClassInfoUnicode returned ", resultText (resultW)));
                    }
                    else
                    {
                        // The wide strings are converted to UTF-8 and compared with the char
                        // versions; subCategories stays a char8 array in PClassInfoW, so it goes
                        // through fixed instead.
                        const bool same = std::memcmp (infoW.cid, info2.cid, sizeof (TUID)) == 0
                                       && toUtf8 (infoW.name, PClassInfo::kNameSize) == className
                                       && toUtf8 (infoW.vendor, PClassInfoW::kVendorSize) == vendor
                                       && toUtf8 (infoW.version, PClassInfoW::kVersionSize) == version
                                       && toUtf8 (infoW.sdkVersion, PClassInfoW::kVersionSize) == sdk
                                       && fixed (infoW.subCategories, sizeof (infoW.subCategories)) == subcategories;

                        report.expect (same, name + ".unicode", "matches getClassInfo2",
                                       cat ("differs from getClassInfo2: name \"", toUtf8 (infoW.name, PClassInfo::kNameSize),
                                            "\", vendor \"", toUtf8 (infoW.vendor, PClassInfoW::kVendorSize),
                                            "\", version \"", toUtf8 (infoW.version, PClassInfoW::kVersionSize), "\""));
                    }
                }
            }
        }

        // Creating and dropping an instance straight away is what a scanning host does; it must
        // be safe without initialize().
        report.enter (name + ".create");
        void* object = nullptr;
        // Asking only for FUnknown keeps this test to creation and release; on success the one
        // reference returned is dropped at once.
        const auto created = factory->createInstance (classInfo.cid, FUnknown::iid, &object);

        if (report.expect (created == kResultOk && object != nullptr, name + ".create", "created and released",
                           cat ("createInstance returned ", resultText (created), object == nullptr ? " and no object" : "")))
            static_cast<FUnknown*> (object)->release();
    }

    report.enter ("factory.class-ids");
    report.expect (idsUnique, "factory.class-ids", "unique", "two classes share an identifier");

    report.enter ("factory.categories");
    report.expect (audioModules == 1 && controllers == 1, "factory.categories",
                   "one Audio Module Class, one Component Controller Class",
                   cat (audioModules, " Audio Module Classes and ", controllers, " Component Controller Classes, expected one each"));

    report.enter ("factory.create-unknown-class");
    // A made-up 16-byte identifier; the check passes only if the factory returns an error and
    // leaves object null.
    TUID unknown = { 'n', 'o', ' ', 's', 'u', 'c', 'h', ' ', 'c', 'l', 'a', 's', 's', ' ', 'i', 'd' };
    void* object = nullptr;
    const auto refused = factory->createInstance (unknown, Vst::IComponent::iid, &object);

    report.expect (refused != kResultOk && object == nullptr, "factory.create-unknown-class",
                   cat ("refused with ", resultText (refused)),
                   cat ("createInstance returned ", resultText (refused), object != nullptr ? " and an object" : ""));

    // An object handed back in spite of the error is still released so the test does not leak it.
    if (object != nullptr)
        static_cast<FUnknown*> (object)->release();
}
} // namespace zeqgrit::vst3check
