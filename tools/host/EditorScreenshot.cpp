#include "host/EditorScreenshot.h"

#include "host/EditorWindow.h"

namespace tolvane::host
{
bool setEditorMode (juce::AudioProcessor& plugin, bool advanced)
{
    auto state = readPluginStateXml (plugin);
    if (state == nullptr)
        return false;

    state->setAttribute ("uiAdvanced", advanced ? "1" : "0");
    return writePluginStateXml (plugin, *state);
}

juce::Image captureEditorAfterRender (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& main,
                                      const juce::AudioBuffer<float>* sidechain, double sampleRate,
                                      const BlockPolicy& policy, OfflinePlayHead* playHead, bool advanced,
                                      RenderResult& result, juce::String& error)
{
    if (! setEditorMode (plugin, advanced))
    {
        error = "the plug-in's state has no place for the window's mode";
        return {};
    }

    auto window = EditorWindow::open (plugin, error);
    if (window == nullptr)
        return {};

    // An offline render runs far faster than the audio plays. Every two
    // seconds of audio the window gets its timer ticks, so the monitor's queue
    // (twenty seconds deep) never overflows however long the file is.
    const auto everyTwoSeconds = (int64_t) (2.0 * sampleRate);
    int64_t nextTurn = everyTwoSeconds;
    result = render (plugin, main, sidechain, sampleRate, policy, {}, playHead,
                     [&] (int64_t done)
                     {
                         if (done < nextTurn)
                             return;
                         nextTurn = done + everyTwoSeconds;
                         juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
                     });

    // The last columns, the readout and the meters reach the screen.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    auto image = window->capture();
    if (! image.isValid())
        error = "the window could not be read back from the X server";
    return image;
}

RenderResult renderWithEditorScreenshot (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& main,
                                         const juce::AudioBuffer<float>* sidechain, double sampleRate,
                                         const BlockPolicy& policy, OfflinePlayHead* playHead,
                                         const ScreenshotOptions& options, juce::String& error)
{
    RenderResult result;
    const auto image = captureEditorAfterRender (plugin, main, sidechain, sampleRate, policy, playHead,
                                                 options.advanced, result, error);
    if (! image.isValid())
        return result;

    options.png.deleteFile();
    options.png.getParentDirectory().createDirectory();
    juce::FileOutputStream out (options.png);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        error = "cannot write " + options.png.getFullPathName();
    return result;
}
} // namespace tolvane::host
