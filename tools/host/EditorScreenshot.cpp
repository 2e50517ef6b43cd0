/*
 * Takes a picture of a plug-in's editor after an offline render. The wanted mode is written into
 * the plug-in's state, the editor window is opened, and the render then calls back through a block
 * observer that lets the message loop run from time to time. Once the render returns, the window
 * is read back until it shows more than one flat colour, and the picture is returned or written as
 * a PNG. The order matters: the observer is null before a successful open, and the window object
 * must outlive the render that uses it.
 */
#include "host/EditorScreenshot.h"

#include "host/EditorWindow.h"

namespace tolvane::host
{
bool setEditorMode (juce::AudioProcessor& plugin, bool advanced)
{
    auto state = readPluginStateXml (plugin);
    if (state == nullptr)
        return false;

    // Only this attribute changes; the rest of the state goes back as it was read.
    state->setAttribute ("uiAdvanced", advanced ? "1" : "0");
    return writePluginStateXml (plugin, *state);
}

struct WindowDuringRender::Impl
{
    std::unique_ptr<EditorWindow> window;
    BlockObserver turns;
    // Sample position at which the message loop next gets a turn.
    int64_t nextTurn = 0;
};

WindowDuringRender::WindowDuringRender() : impl (std::make_unique<Impl>()) {}
WindowDuringRender::~WindowDuringRender() = default;

bool WindowDuringRender::open (juce::AudioProcessor& plugin, bool advanced, double sampleRate, juce::String& error)
{
    // The mode goes in before the editor is created, so the window is opened with it already in
    // the state.
    if (! setEditorMode (plugin, advanced))
    {
        error = "the plug-in's state has no place for the window's mode";
        return false;
    }

    impl->window = EditorWindow::open (plugin, error);
    if (impl->window == nullptr)
        return false;

    // An offline render runs far faster than the audio plays. Every two
    // seconds of audio the window gets its timer ticks, so the monitor's queue
    // (twenty seconds deep) never overflows however long the file is.
    const auto everyTwoSeconds = (int64_t) (2.0 * sampleRate);
    impl->nextTurn = everyTwoSeconds;
    // At 48000 Hz the step is 96000 samples. With blocks of 512 from 0, the first turn comes at
    // 96256, the first block end past 96000, and the next is due at 192256. The callback has to
    // arrive on the message thread, since it runs the dispatch loop.
    impl->turns.afterBlock = [this, everyTwoSeconds] (int64_t first, int numSamples, const juce::MidiBuffer&)
    {
        const int64_t done = first + numSamples;
        if (done < impl->nextTurn)
            return;
        impl->nextTurn = done + everyTwoSeconds;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
    };
    return true;
}

const BlockObserver* WindowDuringRender::observer() const noexcept
{
    // Points into this object, so it is valid only while the object lives.
    return impl->window != nullptr ? &impl->turns : nullptr;
}

namespace
{
// Compares every seventh pixel both ways with the top left one, so any single colour counts as
// unpainted, not just black. The image must be valid and not empty.
bool showsOnlyTheFrame (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto first = pixels.getPixelColour (0, 0);
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            if (pixels.getPixelColour (x, y) != first)
                return false;
    return true;
}
} // namespace

juce::Image WindowDuringRender::capture (juce::String& error)
{
    if (impl->window == nullptr)
        return {};

    // The plug-in's view paints on its own timer, later on a slow machine (or
    // under the sanitizers) than on a quick one: the picture is read back until
    // it shows more than the host frame's black fill, within a deadline, rather
    // than after a fixed time.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    auto image = impl->window->capture();
    // An invalid image ends the wait at once; only a blank one is retried.
    while (image.isValid() && showsOnlyTheFrame (image) && juce::Time::getMillisecondCounter() < deadline)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        image = impl->window->capture();
    }
    if (! image.isValid())
        error = "the window could not be read back from the X server";
    else if (showsOnlyTheFrame (image))
    {
        error = "the plug-in's window did not paint within 20 s";
        return {};
    }
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file, juce::String& error)
{
    // FileOutputStream appends to an existing file, so the old picture is removed first.
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // The flush comes before the status check, so that a failure in writing the buffered bytes is
    // seen too.
    if (! out.openedOk() || ! png.writeImageToStream (image, out) || (out.flush(), ! out.getStatus().wasOk()))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

juce::Image captureEditorAfterRender (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& main,
                                      const juce::AudioBuffer<float>* sidechain, double sampleRate,
                                      const BlockPolicy& policy, OfflinePlayHead* playHead, bool advanced,
                                      RenderResult& result, juce::String& error)
{
    WindowDuringRender window;
    // When the window does not open, nothing is rendered and `result` stays as the caller passed
    // it.
    if (! window.open (plugin, advanced, sampleRate, error))
        return {};
    result = render (plugin, main, sidechain, sampleRate, policy, {}, playHead, window.observer());
    return window.capture (error);
}

RenderResult renderWithEditorScreenshot (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& main,
                                         const juce::AudioBuffer<float>* sidechain, double sampleRate,
                                         const BlockPolicy& policy, OfflinePlayHead* playHead,
                                         const ScreenshotOptions& options, juce::String& error)
{
    RenderResult result;
    const auto image = captureEditorAfterRender (plugin, main, sidechain, sampleRate, policy, playHead,
                                                 options.advanced, result, error);
    // Without a picture, `error` already holds the reason and no file is touched. A failed write
    // shows only in `error`; the render's result is returned either way.
    if (image.isValid())
        writePng (image, options.png, error);
    return result;
}
} // namespace tolvane::host
