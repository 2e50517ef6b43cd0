#pragma once

#include <juce_core/juce_core.h>

// The framework's AIFF reader believes the counts at the start of a file's
// marker ("MARK") and comment ("COMT") chunks: for each of up to 65 535
// entries it reads on past the chunk and the file and keeps three strings, so
// a header of a few bytes that claims a full count costs seconds of the loader
// thread. Every entry takes at least eight bytes, so a count that does not fit
// its chunk, or the bytes left in the file, is a lie.
//
// False when `in` holds an AIFF (or AIFF-C) file with such a count; true for
// anything else, which is left to the readers. Reads only chunk headers.
bool aiffCountsFitTheirChunks (juce::InputStream& in);
