#pragma once

// The window's own words, in one place: its labels and button texts are
// Spanish whatever language the hover tips use, and the tests quote these
// same constants.
namespace EditorTexts
{
// Mode switch and the hint row.
inline constexpr const char* advancedMode = "AVANZADO";
inline constexpr const char* commonMode = "MODO COMUN";
inline constexpr const char* showAdvanced = "VER AVANZADO";

// Section names; the headers read "[ " + name + " ]".
inline constexpr const char* detectionSection = "DETECCION";
inline constexpr const char* velocitySection = "VELOCITY";
inline constexpr const char* midiOutSection = "MIDI DE SALIDA";
inline constexpr const char* playerSection = "REPRODUCTOR PROPIO";
inline constexpr const char* fingerprintSection = "HUELLA DEL GOLPE";
inline constexpr const char* captureSection = "CAPTURA: MUESTRAS Y MIDI";
inline constexpr const char* outputCaption = "[ OUTPUT ]";

// Knob captions.
inline constexpr const char* thresholdKnob = "THRESHOLD";
inline constexpr const char* maxLevelKnob = "MAX LEVEL";
inline constexpr const char* scanKnob = "SCAN";
inline constexpr const char* retriggerKnob = "RETRIGGER";
inline constexpr const char* lowCutKnob = "LOW CUT";
inline constexpr const char* highCutKnob = "HIGH CUT";
inline constexpr const char* onsetKnob = "ATAQUE";
inline constexpr const char* minVelKnob = "VEL MIN";
inline constexpr const char* maxVelKnob = "VEL MAX";
inline constexpr const char* curveKnob = "CURVA";
inline constexpr const char* noteKnob = "NOTA";
inline constexpr const char* channelKnob = "CANAL";
inline constexpr const char* noteLenKnob = "LARGO NOTA";
inline constexpr const char* sampleLevelKnob = "MUESTRAS";
inline constexpr const char* origLevelKnob = "ORIGINAL";
inline constexpr const char* velSensKnob = "VEL>VOL";
inline constexpr const char* sampleOffsetKnob = "DESFASE";
inline constexpr const char* matchKnob = "PARECIDO MIN";
inline constexpr const char* fpWindowKnob = "VENTANA";
inline constexpr const char* capLengthKnob = "LARGO";
inline constexpr const char* capLayersKnob = "CAPAS";
inline constexpr const char* capRRKnob = "ALTERNAN.";

// Buttons.
inline constexpr const char* listen = "OIR DETECCION";
inline constexpr const char* calibrate = "CALIBRAR";
inline constexpr const char* fixedVel = "VELOCITY FIJA";
inline constexpr const char* learn = "APRENDER";
inline constexpr const char* clearFingerprint = "BORRAR HUELLA";
inline constexpr const char* rejectBleed = "RECHAZAR BLEED";
inline constexpr const char* record = "GRABAR GOLPES";
inline constexpr const char* createSamples = "CREAR MUESTRAS";
inline constexpr const char* exportMidi = "EXPORTAR MIDI";
inline constexpr const char* clearAll = "BORRAR TODO";
inline constexpr const char* revealFolder = "ABRIR CARPETA";
inline constexpr const char* midiOnly = "SOLO MIDI";
inline constexpr const char* reinforce = "REFORZAR";
inline constexpr const char* replace = "REEMPLAZAR";
inline constexpr const char* align = "ALINEAR ORIGINAL";
inline constexpr const char* choke = "CORTAR ANTERIOR";
inline constexpr const char* polarity = "INVERTIR FASE";
inline constexpr const char* midiInOff = "MIDI IN: NO";

// The file name prefix field and its caption.
inline constexpr const char* nameCaption = "NOMBRE";
inline constexpr const char* defaultNamePrefix = "Golpe";

// Captions over the slot value boxes (advanced mode).
inline constexpr const char* velLoCaption = "VEL LO";
inline constexpr const char* velHiCaption = "VEL HI";
inline constexpr const char* gainCaption = "GAIN dB";
inline constexpr const char* tuneCaption = "TUNE st";

// Captions over slots 1 and 2 in common mode, followed by their velocity range.
inline constexpr const char* softSlotCaption = "MUESTRA 1: GOLPES SUAVES";
inline constexpr const char* hardSlotCaption = "MUESTRA 2: GOLPES FUERTES";

// The brand line after the logos.
inline constexpr const char* brandWord = "TRIGGER";
} // namespace EditorTexts
