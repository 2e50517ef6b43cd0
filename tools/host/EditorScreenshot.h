#pragma once

#include "host/PluginHost.h"

// A picture of the plug-in's window as a user sees it after playing a file:
// the editor is opened through the host before the audio runs, the message
// loop keeps going while it runs, and the window is read back at the end.
namespace tolvane::host
{
struct ScreenshotOptions
{
    juce::File png;        // where the picture goes
    bool advanced = false; // the window's advanced mode instead of the common one
};

// Renders as `render` does, with the editor open in a window of its own, then
// writes the window to `options.png`. On failure `error` says why (no X
// display, no editor, a file that cannot be written); the audio is rendered
// all the same once the window is open.
RenderResult renderWithEditorScreenshot (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& main,
                                         const juce::AudioBuffer<float>* sidechain, double sampleRate,
                                         const BlockPolicy& policy, OfflinePlayHead* playHead,
                                         const ScreenshotOptions& options, juce::String& error);

// The same, returning the picture instead of writing it (empty on failure).
juce::Image captureEditorAfterRender (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& main,
                                      const juce::AudioBuffer<float>* sidechain, double sampleRate,
                                      const BlockPolicy& policy, OfflinePlayHead* playHead, bool advanced,
                                      RenderResult& result, juce::String& error);

// The plug-in's window open while a render runs, as a DAW shows it: opened
// before the audio, given its timer ticks while the audio runs (through the
// render's block observer, every two seconds of audio, so the monitor's queue
// never overflows however long the file), and read back at the end.
class WindowDuringRender
{
public:
    WindowDuringRender();
    ~WindowDuringRender();

    // False, with the reason, when there is no X display or no editor.
    bool open (juce::AudioProcessor& plugin, bool advanced, double sampleRate, juce::String& error);

    // To pass to the render; null until the window is open.
    const BlockObserver* observer() const noexcept;

    // Lets the last columns, the readout and the meters reach the screen, then
    // reads the window back; an invalid image, with the reason, on failure.
    juce::Image capture (juce::String& error);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

bool writePng (const juce::Image& image, const juce::File& file, juce::String& error);

// Chooses the mode the plug-in's window opens in, through its saved state
// (the one door a host has to it).
bool setEditorMode (juce::AudioProcessor& plugin, bool advanced);
} // namespace tolvane::host
