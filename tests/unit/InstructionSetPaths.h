#pragma once

#include "dsp/DetectionFilter.h"
#include "dsp/MachineFeatures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// The instruction-set paths a test holds to the plain code. Each path the
// machine can run is forced and compared; one it cannot run is named when the
// test ends, as a skip with its reason (which the test command allows only for
// these tests), instead of being passed over in silence: on a machine without
// AVX2 the "fastest" code is the portable code, and comparing it with the
// portable code again proves nothing about the AVX2 code.
class PathsNotRun
{
public:
    bool runs (DetectionFilter::Path path)
    {
        if (DetectionFilter::machineSupports (path))
            return true;
        names.insert (name (path));
        return false;
    }

    // For code that picks its AVX2 lanes itself when the machine has them.
    bool runsAvx2()
    {
        if (machine::hasAvx2)
            return true;
        names.insert ("avx2");
        return false;
    }

    bool any() const { return ! names.empty(); }

    std::string reason() const
    {
        std::string list;
        for (const auto& n : names)
            list += (list.empty() ? "" : ", ") + n;
        return "this machine cannot run the " + list + " path, so it was not compared (every other path was)";
    }

    static const char* name (DetectionFilter::Path path)
    {
        switch (path)
        {
            case DetectionFilter::Path::plain: return "plain";
            case DetectionFilter::Path::sse2:  return "sse2";
            case DetectionFilter::Path::avx2:  return "avx2";
        }
        return "unknown";
    }

private:
    std::set<std::string> names;
};

// Ends a test that ran every path it could, naming the ones it could not.
#define TOLVANE_NAME_PATHS_NOT_RUN(notRun) \
    if ((notRun).any())                    \
    GTEST_SKIP() << (notRun).reason()
