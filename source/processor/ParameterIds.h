/*
 * Defines the parameter ID strings as compile-time constants and lists them in layout order, with
 * a compile-time check on the list's length. createParameterLayout registers the parameters under
 * these strings, and lookups such as the one in setParameterAsGesture find them by the same text.
 */
#pragma once

// The one place where parameter IDs are spelled. The processor, the editor, the
// state code and the tools refer to parameters only through these constants.
namespace ParamIds
{
// Saved states and host automation refer to a parameter by its ID, so changing the text of a
// string cuts it off from values stored under the old one.
inline constexpr const char* threshold    = "threshold";
inline constexpr const char* maxLevel     = "maxLevel";
inline constexpr const char* scan         = "scan";
inline constexpr const char* retrigger    = "retrigger";
inline constexpr const char* lowCut       = "lowCut";
inline constexpr const char* highCut      = "highCut";
inline constexpr const char* listen       = "listen";
// An ID is independent of the name the user sees: this one is shown as "Attack Rise", and
// fingerprint as "Reject Bleed". A display name can change while the ID stays.
inline constexpr const char* onset        = "onset";
inline constexpr const char* fingerprint  = "fingerprint";
inline constexpr const char* match        = "match";
inline constexpr const char* fpWindow     = "fpWindow";
inline constexpr const char* minVel       = "minVel";
inline constexpr const char* maxVel       = "maxVel";
inline constexpr const char* curve        = "curve";
inline constexpr const char* fixedVel     = "fixedVel";
inline constexpr const char* note         = "note";
inline constexpr const char* channel      = "channel";
inline constexpr const char* noteLen      = "noteLen";
inline constexpr const char* midiIn       = "midiIn";
inline constexpr const char* sampler      = "sampler";
inline constexpr const char* sampleLevel  = "sampleLevel";
inline constexpr const char* origLevel    = "origLevel";
inline constexpr const char* velSens      = "velSens";
inline constexpr const char* align        = "align";
inline constexpr const char* choke        = "choke";
inline constexpr const char* polarity     = "polarity";
inline constexpr const char* sampleOffset = "sampleOffset";
inline constexpr const char* capLength    = "capLength";
inline constexpr const char* capLayers    = "capLayers";
inline constexpr const char* capRR        = "capRR";
inline constexpr const char* outputTrim   = "outputTrim";
inline constexpr const char* bypass       = "bypass";

// Layout order: the order in which hosts list the parameters.
inline constexpr const char* all[] = {
    threshold, maxLevel, scan, retrigger, lowCut, highCut, listen, onset,
    fingerprint, match, fpWindow, minVel, maxVel, curve, fixedVel, note,
    channel, noteLen, midiIn, sampler, sampleLevel, origLevel, velSens, align,
    choke, polarity, sampleOffset, capLength, capLayers, capRR, outputTrim, bypass
};

// A new parameter needs its constant, an entry in the list and a higher count. The assertion
// compares only the number of entries, so their order must be kept in step with
// createParameterLayout by hand.
inline constexpr int count = 32;
static_assert (sizeof (all) / sizeof (all[0]) == count);
} // namespace ParamIds
