#include "RenderFixture.h"

#include "common/Signals.h"
#include "host/BundleSearch.h"

using namespace rendertest;
using tolvane::host::BundlePlaces;

namespace
{
const juce::File systemVst3s[] = { juce::File ("/usr/lib/vst3/Tolvane Trigger.vst3"),
                                   juce::File ("/usr/local/lib/vst3/Tolvane Trigger.vst3") };

bool aSystemVst3IsInstalled()
{
    for (const auto& f : systemVst3s)
        if (f.isDirectory())
            return true;
    return false;
}
} // namespace

// The order a user is told in the README and the usage text: the named one,
// the build's when run from it, then home before system, VST3 before LV2.
TEST (RenderBundleSearch, TriesTheStandardFoldersUserBeforeSystem)
{
    BundlePlaces places;
    places.home = juce::File ("/home/someone");

    const juce::StringArray standard { "/home/someone/.vst3/Tolvane Trigger.vst3",
                                       "/usr/lib/vst3/Tolvane Trigger.vst3",
                                       "/usr/local/lib/vst3/Tolvane Trigger.vst3",
                                       "/home/someone/.lv2/Tolvane Trigger.lv2",
                                       "/usr/local/lib/lv2/Tolvane Trigger.lv2",
                                       "/usr/lib/lv2/Tolvane Trigger.lv2" };
    struct Case
    {
        const char* what;
        juce::String environment;
        juce::File built;
        juce::StringArray first;
    };
    const Case cases[] = {
        { "nothing named, run from elsewhere", {}, {}, {} },
        { "run from the build tree", {}, juce::File ("/src/build/Tolvane Trigger.vst3"),
          { "/src/build/Tolvane Trigger.vst3" } },
        { "named in $TOLVANE_VST3", "/opt/x/Tolvane Trigger.vst3", juce::File ("/src/build/Tolvane Trigger.vst3"),
          { "/opt/x/Tolvane Trigger.vst3", "/src/build/Tolvane Trigger.vst3" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        places.vst3FromEnvironment = c.environment;
        places.builtVst3 = c.built;
        auto expected = c.first;
        expected.addArray (standard);

        juce::StringArray got;
        for (const auto& f : tolvane::host::bundleCandidates (places))
            got.add (f.getFullPathName());
        EXPECT_EQ (got.joinIntoString ("\n"), expected.joinIntoString ("\n"));
    }
}

TEST (RenderBundleSearch, TakesTheFirstCopyThatIsThere)
{
    testsignals::TempFolder tmp;
    const auto home = tmp.dir.getChildFile ("home");
    const auto homeVst3 = home.getChildFile (".vst3/Tolvane Trigger.vst3");
    const auto homeLv2 = home.getChildFile (".lv2/Tolvane Trigger.lv2");
    const auto built = tmp.dir.getChildFile ("build/Tolvane Trigger.vst3");
    ASSERT_TRUE (homeLv2.createDirectory());

    BundlePlaces places;
    places.home = home;

    // Only the home LV2 copy: it wins over a system LV2 copy, though not over
    // a system VST3 one.
    const auto onlyLv2 = tolvane::host::firstBundle (places);
    if (aSystemVst3IsInstalled())
        EXPECT_TRUE (onlyLv2 == systemVst3s[0] || onlyLv2 == systemVst3s[1]) << onlyLv2.getFullPathName();
    else
        EXPECT_EQ (onlyLv2, homeLv2);

    ASSERT_TRUE (homeVst3.createDirectory());
    EXPECT_EQ (tolvane::host::firstBundle (places), homeVst3);

    // The build tree's copy is tried only when it exists.
    places.builtVst3 = built;
    EXPECT_EQ (tolvane::host::firstBundle (places), homeVst3);
    ASSERT_TRUE (built.createDirectory());
    EXPECT_EQ (tolvane::host::firstBundle (places), built);

    // A bundle named in the environment is taken even when it is not there, so
    // that the load says so rather than another copy running unnoticed.
    places.vst3FromEnvironment = tmp.dir.getChildFile ("nowhere.vst3").getFullPathName();
    EXPECT_EQ (tolvane::host::firstBundle (places), tmp.dir.getChildFile ("nowhere.vst3"));
}

// The renderer as the package installs it: away from the build tree, it runs
// a copy installed in the user's home and not the build's, and says where it
// looked when there is none.
TEST (RenderBundleSearch, ARendererOutsideTheBuildTreeRunsTheInstalledCopy)
{
    testsignals::TempFolder tmp;
    const auto bin = tmp.dir.getChildFile ("bin/tolvane-render");
    ASSERT_TRUE (bin.getParentDirectory().createDirectory());
    ASSERT_TRUE (juce::File (TOLVANE_RENDER).copyFileTo (bin));
    ASSERT_TRUE (bin.setExecutePermission (true));
    const auto home = tmp.dir.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());

    auto list = [&]
    {
        juce::ChildProcess child;
        const juce::String command = "cd '" + tmp.dir.getFullPathName() + "' && unset TOLVANE_VST3 && HOME='"
                                     + home.getFullPathName() + "' '" + bin.getFullPathName() + "' --list; exit $?";
        rendertest::Run run;
        if (child.start (juce::StringArray { "/bin/sh", "-c", command }))
        {
            run.output = child.readAllProcessOutput();
            child.waitForProcessToFinish (60000);
            run.status = (int) child.getExitCode();
        }
        return run;
    };

    if (! aSystemVst3IsInstalled())
    {
        const auto none = list();
        EXPECT_EQ (none.status, 1) << none.output;
        EXPECT_TRUE (none.output.contains ("Tolvane Trigger is not installed where it was looked for")) << none.output;
        const auto homeVst3 = home.getChildFile (".vst3/Tolvane Trigger.vst3").getFullPathName();
        EXPECT_TRUE (none.output.contains (homeVst3)) << none.output;
    }

   #ifdef TOLVANE_BUILT_LV2
    ASSERT_TRUE (juce::File (TOLVANE_BUILT_LV2).copyDirectoryTo (home.getChildFile (".lv2/Tolvane Trigger.lv2")));
    const auto lv2 = list();
    EXPECT_EQ (lv2.status, 0) << lv2.output;
    EXPECT_TRUE (lv2.output.contains (aSystemVst3IsInstalled() ? "format: VST3\n" : "format: LV2\n")) << lv2.output;
   #endif

    ASSERT_TRUE (juce::File (TOLVANE_BUILT_VST3).copyDirectoryTo (home.getChildFile (".vst3/Tolvane Trigger.vst3")));
    const auto vst3 = list();
    EXPECT_EQ (vst3.status, 0) << vst3.output;
    EXPECT_TRUE (vst3.output.contains ("format: VST3\n")) << vst3.output;
}
