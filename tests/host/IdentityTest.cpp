// The plug-in's permanent identity, read from the built bundles the way hosts
// read it: the VST3 class ids from the module's factory (they hold the
// manufacturer and plug-in codes) and the LV2 URI from the bundle. Hosts keep
// these in every saved session and find the plug-in again by them, so they
// are written out here rather than taken from the build: a change to any of
// them has to fail here first.

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter", "-Wextra-semi")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstdio>
#include <string>
#include <vector>

namespace
{
const char* const changingItBreaksSessions =
    "\nThis is part of the plug-in's permanent identity. Hosts store it in every saved session and "
    "find the plug-in again by it: changing it breaks users' saved sessions. Never change it.";

// The VST3 class ids, as four 32-bit words in hex: the form hosts and the
// SDK's tools print, the same on every platform.
const char* const componentClassId = "ABCDEF019182FAEB4C6B736443766C75";
const char* const controllerClassId = "ABCDEF011234ABCD4C6B736443766C75";
const char* const manufacturerCode = "Lksd";
const char* const pluginCode = "Cvlu";

#if JUCE_PLUGINHOST_LV2
const char* const lv2Uri = "urn:larkspire:corvalune";
#endif

std::string classIdText (const Steinberg::TUID id)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (id);
    // Windows keeps the first two words in its GUID byte order.
#if COM_COMPATIBLE
    const int order[] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
#else
    const int order[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
#endif
    std::string text;
    for (const int index : order)
    {
        char hex[3];
        std::snprintf (hex, sizeof (hex), "%02X", bytes[index]);
        text += hex;
    }
    return text;
}

// The four characters a word of a class id holds (0 to 3).
std::string codeInWord (const std::string& classId, int word)
{
    std::string code;
    for (int i = 0; i < 4; ++i)
        code += (char) std::stoi (classId.substr ((size_t) (word * 8 + i * 2), 2), nullptr, 16);
    return code;
}

// The module binary: a Linux bundle holds it under Contents; a Windows build
// names the binary itself.
juce::File vst3Binary()
{
    const juce::File bundle (CORVALUNE_VST3_BUNDLE);
    if (! bundle.isDirectory())
        return bundle;
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

struct FactoryClass
{
    std::string category;
    std::string classId;
};

// The classes the module's factory lists, entering and leaving the module as
// a host does.
std::vector<FactoryClass> factoryClasses (const juce::File& binary)
{
    juce::DynamicLibrary module;
    if (! module.open (binary.getFullPathName()))
        return {};

#if JUCE_WINDOWS
    using Enter = bool (*)();
    auto* enter = (Enter) module.getFunction ("InitDll");
    auto* leave = (Enter) module.getFunction ("ExitDll");
    const bool entered = enter == nullptr || enter();
#else
    using Enter = bool (*) (void*);
    using Leave = bool (*)();
    auto* enter = (Enter) module.getFunction ("ModuleEntry");
    auto* leave = (Leave) module.getFunction ("ModuleExit");
    const bool entered = enter == nullptr || enter (module.getNativeHandle());
#endif
    std::vector<FactoryClass> classes;
    using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();
    auto* getFactory = (GetFactory) module.getFunction ("GetPluginFactory");
    if (entered && getFactory != nullptr)
    {
        if (auto* factory = getFactory())
        {
            for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
            {
                Steinberg::PClassInfo info {};
                if (factory->getClassInfo (i, &info) == Steinberg::kResultOk)
                    classes.push_back ({ info.category, classIdText (info.cid) });
            }
            factory->release();
        }
    }
    if (entered && leave != nullptr)
        leave();
    return classes;
}
} // namespace

TEST (PermanentIdentity, Vst3ClassIdsHoldTheirCodes)
{
    const auto classes = factoryClasses (vst3Binary());
    ASSERT_FALSE (classes.empty()) << "no class read from " << vst3Binary().getFullPathName();

    struct Pinned
    {
        const char* category;
        const char* classId;
    };
    const Pinned pinned[] = { { "Audio Module Class", componentClassId }, { "Component Controller Class", controllerClassId } };
    for (const auto& expected : pinned)
    {
        std::string found;
        for (const auto& each : classes)
            if (each.category == expected.category)
                found = each.classId;
        EXPECT_EQ (found, expected.classId) << "the VST3 " << expected.category << " id" << changingItBreaksSessions;
    }

    // Both ids end in the manufacturer and plug-in codes.
    for (const auto* classId : { componentClassId, controllerClassId })
    {
        EXPECT_EQ (codeInWord (classId, 2), manufacturerCode) << "the manufacturer code" << changingItBreaksSessions;
        EXPECT_EQ (codeInWord (classId, 3), pluginCode) << "the plug-in code" << changingItBreaksSessions;
    }
}

#if JUCE_PLUGINHOST_LV2
TEST (PermanentIdentity, Lv2UriNamesTheBundlesPlugin)
{
    const auto manifest = juce::File (CORVALUNE_LV2_BUNDLE).getChildFile ("manifest.ttl").loadFileAsString();
    EXPECT_TRUE (manifest.contains (juce::String ("<") + lv2Uri + ">"))
        << "the LV2 bundle's manifest does not declare " << lv2Uri << changingItBreaksSessions;

    // A host finds it by that URI alone (main() makes the build's bundle the one found).
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, lv2Uri);
    ASSERT_EQ (found.size(), 1) << "no LV2 plug-in has the URI " << lv2Uri << changingItBreaksSessions;
    EXPECT_EQ (found[0]->name, "Corvalune");
}
#endif
