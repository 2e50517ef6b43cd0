#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Drags the last exported MIDI file, or the folder of the last sample set, out
// of the window onto a DAW's track or a file manager: the everyday way to get
// the MIDI into a DAW whose routing of MIDI from an effect is awkward. It
// listens to the mouse of the component it is attached to (the capture status
// text) and hands the file to the system's drag and drop once the pointer has
// moved a few pixels with the button down.
class ExportDragSource : public juce::MouseListener
{
public:
    // What to drag: an existing file or folder, or none.
    std::function<juce::File()> exportedFile;

    void mouseDrag (const juce::MouseEvent&) override;

    bool isDragging() const noexcept { return dragging; }

    // How the file is named to the drop target: a file URI on Linux (XDND's
    // text/uri-list), the plain path elsewhere.
    static juce::String dragName (const juce::File&);

private:
    bool dragging = false;
};
