#pragma once

#include <cstddef>

// The two TrueType files compiled into the plug-in. The look and feel makes
// its typefaces from them; tests read them to check what was embedded.
namespace EmbeddedFonts
{
struct FontData
{
    const void* data;
    std::size_t size;
};

FontData chakraPetchRegular();
FontData vt323Regular();
} // namespace EmbeddedFonts
