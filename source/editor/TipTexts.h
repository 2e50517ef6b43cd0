#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Every hover tip of the window, in English and in Spanish, in one place so
// the wording can be read and reviewed as a whole.
//
// The editor registers its controls in exactly the order of TipKey (the
// monitor first, the bypass toggle last), then the five controls of each slot
// from slot 1 to slot 8:
//
//     tooltips.add (scope, tipEnglish (TipKey::hitScope), tipSpanish (TipKey::hitScope));
//     tooltips.add (readout, tipEnglish (TipKey::hitReadout), tipSpanish (TipKey::hitReadout));
//     tooltips.add (thresholdKnob.slider, tipEnglish (TipKey::threshold), tipSpanish (TipKey::threshold));
//     ...
//     tooltips.add (bypassToggle, tipEnglish (TipKey::bypass), tipSpanish (TipKey::bypass));
//
//     for (int slot = 0; slot < 8; ++slot)
//     {
//         const auto n = slot + 1;
//         tooltips.add (*slotButtons[slot], slotTipEnglish (SlotTipKey::slotButton, n), slotTipSpanish (SlotTipKey::slotButton, n));
//         tooltips.add (velLoLabels[slot], slotTipEnglish (SlotTipKey::velLo, n), slotTipSpanish (SlotTipKey::velLo, n));
//         tooltips.add (velHiLabels[slot], slotTipEnglish (SlotTipKey::velHi, n), slotTipSpanish (SlotTipKey::velHi, n));
//         tooltips.add (gainLabels[slot], slotTipEnglish (SlotTipKey::gain, n), slotTipSpanish (SlotTipKey::gain, n));
//         tooltips.add (tuneLabels[slot], slotTipEnglish (SlotTipKey::tune, n), slotTipSpanish (SlotTipKey::tune, n));
//     }
//
// A knob's tip goes on its slider, not on its caption.

// The 50 named controls, in registration order. The comment after each key is
// the control as the window labels it.
enum class TipKey
{
    hitScope,            // the four-second monitor (HitScope)
    hitReadout,          // the last-hit readout (HitReadout)
    threshold,           // THRESHOLD knob
    maxLevel,            // MAX LEVEL knob
    scan,                // SCAN knob
    retrigger,           // RETRIGGER knob
    lowCut,              // LOW CUT knob
    highCut,             // HIGH CUT knob
    attack,              // ATAQUE knob
    listen,              // OIR DETECCION
    calibrate,           // CALIBRAR
    autoSetup,           // AUTO
    undoAutoSetup,       // DESHACER (takes back the last AUTO)
    velMin,              // VEL MIN knob
    velMax,              // VEL MAX knob
    curve,               // CURVA knob
    fixedVelocity,       // VELOCITY FIJA
    note,                // NOTA knob
    channel,             // CANAL knob
    noteLength,          // LARGO NOTA knob
    learn,               // APRENDER
    clearFingerprint,    // BORRAR HUELLA
    rejectBleed,         // RECHAZAR BLEED
    match,               // PARECIDO MIN knob
    fingerprintWindow,   // VENTANA knob
    fingerprintView,     // the fingerprint bars (FingerprintView)
    recordHits,          // GRABAR GOLPES
    createSamples,       // CREAR MUESTRAS
    exportMidi,          // EXPORTAR MIDI
    clearAll,            // BORRAR TODO
    openFolder,          // ABRIR CARPETA
    namePrefix,          // the name prefix box (namePrefixEditor)
    captureLength,       // LARGO knob
    captureLayers,       // CAPAS knob
    captureAlternations, // ALTERNAN. knob
    onlyMidi,            // SOLO MIDI
    reinforce,           // REFORZAR
    replace,             // REEMPLAZAR
    sampleLevel,         // MUESTRAS knob
    originalLevel,       // ORIGINAL knob
    velocityToVolume,    // VEL>VOL knob
    sampleOffset,        // DESFASE knob
    alignOriginal,       // ALINEAR ORIGINAL
    cutPrevious,         // CORTAR ANTERIOR
    invertPolarity,      // INVERTIR FASE
    midiIn,              // the MIDI IN button
    mode,                // the mode button (AVANZADO / MODO COMUN)
    showAdvanced,        // VER AVANZADO
    outputTrim,          // the output fader
    bypass               // the bypass toggle
};

inline constexpr int numTipKeys = 50;

// The keys in registration order, for a loop.
inline constexpr std::array<TipKey, numTipKeys> allTipKeys = []
{
    std::array<TipKey, numTipKeys> keys {};
    for (int i = 0; i < numTipKeys; ++i)
        keys[(size_t) i] = (TipKey) i;
    return keys;
}();

static_assert ((int) TipKey::bypass == numTipKeys - 1);

juce::String tipEnglish (TipKey);
juce::String tipSpanish (TipKey);

// The five controls of one sample slot.
enum class SlotTipKey
{
    slotButton, // the numbered slot button
    velLo,      // VEL LO box
    velHi,      // VEL HI box
    gain,       // GAIN box
    tune        // TUNE box
};

// slotNumber counts from 1, as the window shows the slots.
juce::String slotTipEnglish (SlotTipKey, int slotNumber);
juce::String slotTipSpanish (SlotTipKey, int slotNumber);

// The language switch's own tip.
juce::String languageSwitchTipEnglish();
juce::String languageSwitchTipSpanish();

// The capture status text, from which the last export is dragged out of the
// window; registered after the slots.
juce::String exportDragTipEnglish();
juce::String exportDragTipSpanish();
