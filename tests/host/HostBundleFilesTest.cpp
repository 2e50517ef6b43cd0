#include "host/HostFixture.h"

using namespace tolvane::host;

// The embedded fonts are under the SIL Open Font License, which asks that its
// notice travel with them: it is in the bundle a user copies into ~/.vst3.
TEST (Host, BundleCarriesTheFontLicenceNotices)
{
    const auto resources = builtBundle().getChildFile ("Contents").getChildFile ("Resources");
    const std::pair<const char*, const char*> notices[] = {
        { "ChakraPetch-OFL.txt", "The Chakra Petch Project Authors" },
        { "VT323-OFL.txt", "The VT323 Project Authors" },
    };

    for (const auto& [name, copyright] : notices)
    {
        const auto text = resources.getChildFile (name).loadFileAsString();
        EXPECT_TRUE (text.contains ("SIL OPEN FONT LICENSE Version 1.1")) << name;
        EXPECT_TRUE (text.contains (copyright)) << name;
    }
}
