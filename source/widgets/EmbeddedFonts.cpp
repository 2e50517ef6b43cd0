/*
 * Returns pointers to font bytes compiled into the binary, with their sizes; nothing is copied, so
 * callers must not free them.
 */
#include "widgets/EmbeddedFonts.h"

#include "TolvaneResources.h"

namespace EmbeddedFonts
{
FontData chakraPetchRegular()
{
    return { TolvaneResources::ChakraPetchRegular_ttf, (std::size_t) TolvaneResources::ChakraPetchRegular_ttfSize };
}

FontData vt323Regular()
{
    return { TolvaneResources::VT323Regular_ttf, (std::size_t) TolvaneResources::VT323Regular_ttfSize };
}
} // namespace EmbeddedFonts
