// The built bundle's window in a real top-level window, through VST3 hosting,
// under the X server the suite runs with: what a user who inserts the plug-in
// in a DAW sees, and what a host does to it.

#include "host/EditorScreenshot.h"
#include "host/EditorWindow.h"
#include "host/HostFixture.h"
#include "host/PacedPlayback.h"

#include "demo/DemoTrack.h"
#include "widgets/HitScope.h"
#include "widgets/TolvaneLookAndFeel.h"

using namespace tolvane::host;

namespace
{
constexpr double rate = 48000.0;
constexpr int samplesPerBlock = 512;

// A DAW's audio thread playing the demo drums.
class AudioThread : public PacedPlayback
{
public:
    explicit AudioThread (juce::AudioProcessor& p)
        : PacedPlayback (p, makeDemoTrack (rate, "snare").audio, rate, samplesPerBlock)
    {
    }
    int blocks() const noexcept { return blocksProcessed(); }
};

std::unique_ptr<juce::AudioPluginInstance> preparedPlugin()
{
    auto plugin = loadBuiltPlugin (rate, samplesPerBlock);
    if (plugin != nullptr)
        plugin->prepareToPlay (rate, samplesPerBlock);
    return plugin;
}

std::unique_ptr<EditorWindow> openWindow (juce::AudioProcessor& plugin)
{
    juce::String error;
    auto window = EditorWindow::open (plugin, error);
    EXPECT_NE (window, nullptr) << error.toStdString();
    return window;
}

juce::Rectangle<int> sizeOf (int w, int h) { return { w, h }; }

// The first and last columns of `area` holding a pixel close to `colour`: the
// ink of a text drawn there.
std::pair<int, int> inkSpan (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int first = -1, last = -1;
    area = area.getIntersection (image.getBounds());
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto c = image.getPixelAt (x, y);
            const int d = juce::jmax (std::abs ((int) c.getRed() - (int) colour.getRed()),
                                      std::abs ((int) c.getGreen() - (int) colour.getGreen()),
                                      std::abs ((int) c.getBlue() - (int) colour.getBlue()));
            if (d <= tolerance)
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    return { first, last };
}

// The same text drawn here with the fonts compiled into this test, which are
// the ones the bundle embeds: a fallback font in the bundle gives another width.
int expectedInkWidth (const juce::Font& font, const juce::String& text, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 400, 40, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (colour);
        g.setFont (font);
        g.drawText (text, juce::Rectangle<int> (10, 0, 380, 40), juce::Justification::centredLeft, false);
    }
    const auto [first, last] = inkSpan (image, image.getBounds(), colour, 60);
    return last - first;
}

bool isPanel (juce::Colour c)
{
    // The panel's dark blue-grey, never the host's black behind a view that
    // did not follow the window.
    return c.getBlue() >= 0x18 && c.getBlue() <= 0x40 && c.getBlue() >= c.getRed();
}

bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

// The mode button's centre at a window width: right of the brand line in the header.
juce::Point<int> modeButtonCentre (int width) { return { width - 22 - 10 - 110 - 96 - 10 - 65, 45 }; }
} // namespace

TEST (HostEditor, OpensInARealWindowWithItsFontsAndArtworkAndRunsWhileAudioFlows)
{
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());
    auto window = openWindow (*plugin);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getSize(), sizeOf (980, 720));

    {
        // Three seconds of the demo's drums, at the pace they play.
        AudioThread audio (*plugin);
        const int blocksWanted = (int) (3.0 * rate / samplesPerBlock);
        EXPECT_TRUE (pumpUntil ([&] { return audio.blocks() >= blocksWanted; }, 20000))
            << audio.blocks() << " of " << blocksWanted << " blocks";
        audio.stop();
    }

    // The monitor ran: its trace (the light accent over the dark plot) reaches
    // the screen through the editor's timer, however late that comes.
    const auto traceIn = [] (const juce::Image& image)
    {
        int trace = 0;
        for (int y = 100; y < 265; ++y)
            for (int x = 70; x < 600; ++x)
                if (const auto c = image.getPixelAt (x, y); c.getRed() > 120 && c.getRed() > c.getBlue() + 50)
                    ++trace;
        return trace;
    };
    juce::Image shot;
    EXPECT_TRUE (pumpUntil ([&] { shot = window->capture(); return traceIn (shot) > 500; }, 10000))
        << "trace pixels: " << traceIn (shot);
    ASSERT_EQ (shot.getWidth(), 980);
    ASSERT_EQ (shot.getHeight(), 720);

    EXPECT_TRUE (isPanel (shot.getPixelAt (60, 710))) << shot.getPixelAt (60, 710).toDisplayString (false);
    const auto detectionFill = shot.getPixelAt (246, 291);
    EXPECT_GT ((int) detectionFill.getRed(), (int) detectionFill.getBlue()) << "highlighted DETECCION box";

    // The logos: the square mark's hopper in the main accent, the word mark's
    // strokes in the light text grey (neither is a colour of "TRIGGER").
    int markInk = 0, wordMarkInk = 0;
    for (int y = 26; y < 64; ++y)
    {
        for (int x = 32; x < 70; ++x)
            markInk += near (shot.getPixelAt (x, y), juce::Colour (0xffe5533b), 30) ? 1 : 0;
        for (int x = 78; x < 278; ++x)
            wordMarkInk += near (shot.getPixelAt (x, y), TolvaneColours::text, 30) ? 1 : 0;
    }
    EXPECT_GT (markInk, 20);
    EXPECT_GT (wordMarkInk, 40);

    // The embedded typefaces: VT323 for "TRIGGER" on the brand line, Chakra
    // Petch for the knob captions.
    TolvaneLookAndFeel reference (TolvaneAccent::product());
    // Windows names a typeface by its full name, style included.
    ASSERT_TRUE (reference.getMonoFont (22.0f).getTypefaceName().startsWith ("VT323"))
        << reference.getMonoFont (22.0f).getTypefaceName();
    juce::Label probe;
    ASSERT_TRUE (reference.getLabelFont (probe).getTypefaceName().startsWith ("Chakra Petch"))
        << reference.getLabelFont (probe).getTypefaceName();

    const auto [wordStart, wordEnd] = inkSpan (shot, { 280, 26, 312, 38 }, TolvaneColours::accentLight, 60);
    EXPECT_GE (wordStart, 0) << "no TRIGGER on the brand line after the logos";
    EXPECT_NEAR (wordEnd - wordStart,
                 expectedInkWidth (reference.getMonoFont (22.0f), "TRIGGER", TolvaneColours::accentLight), 1);

    const auto [captionStart, captionEnd] = inkSpan (shot, { 32, 312, 77, 16 }, TolvaneColours::textDim, 40);
    EXPECT_GE (captionStart, 0) << "no THRESHOLD caption";
    EXPECT_NEAR (captionEnd - captionStart,
                 expectedInkWidth (reference.getLabelFont (probe), "THRESHOLD", TolvaneColours::textDim), 1);

    window.reset();
}

TEST (HostEditor, HostResizesWithinAndBeyondTheLimitsAndTheModeButtonSwitchesTheSize)
{
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);
    auto window = openWindow (*plugin);
    ASSERT_NE (window, nullptr);

    struct Step
    {
        int askedW, askedH, gotW, gotH;
    };
    const auto resizeAll = [&] (std::initializer_list<Step> steps, const char* mode)
    {
        for (const auto& s : steps)
        {
            EXPECT_EQ (window->resizeTo (s.askedW, s.askedH), sizeOf (s.gotW, s.gotH))
                << mode << " asked " << s.askedW << "x" << s.askedH;
            // The plug-in's view followed the window: its own window has the
            // new size (the panel's corner alone may be the old layout's, and
            // a click aimed at the new layout would then miss), and the panel
            // reaches the far corner once the new size is painted, which takes
            // longer on a slow (sanitizer) build than on a fast one.
            EXPECT_TRUE (pumpUntil ([&] { return window->getViewSize() == sizeOf (s.gotW, s.gotH); }, 5000))
                << mode << " " << s.gotW << "x" << s.gotH << ": the view is " << window->getViewSize().toString();
            const auto corner = [&] { return window->capture().getPixelAt (s.gotW - 60, s.gotH - 10); };
            EXPECT_TRUE (pumpUntil ([&] { return isPanel (corner()); }, 5000))
                << mode << " " << s.gotW << "x" << s.gotH << ": " << corner().toDisplayString (false);
        }
    };

    resizeAll ({ { 1200, 800, 1200, 800 }, { 400, 300, 900, 660 }, { 3000, 3000, 1500, 1000 }, { 1000, 700, 1000, 700 } },
               "common");

    // A click on the mode button: the plug-in resizes itself, the host follows.
    window->clickAt (modeButtonCentre (1000).x, modeButtonCentre (1000).y);
    ASSERT_TRUE (pumpUntil ([&] { return window->getSize() == sizeOf (1180, 880); }, 3000))
        << "after the click: " << window->getSize().toString();

    resizeAll ({ { 1000, 700, 1100, 840 }, { 2000, 1300, 1800, 1200 }, { 1300, 900, 1300, 900 } }, "advanced");

    window->clickAt (modeButtonCentre (1300).x, modeButtonCentre (1300).y);
    EXPECT_TRUE (pumpUntil ([&] { return window->getSize() == sizeOf (980, 720); }, 3000))
        << "after the second click: " << window->getSize().toString();
}

TEST (HostEditor, ClosingAndReopeningWhileAudioRunsKeepsTheMode)
{
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);
    AudioThread audio (*plugin);

    auto window = openWindow (*plugin);
    ASSERT_NE (window, nullptr);
    window->clickAt (modeButtonCentre (980).x, modeButtonCentre (980).y);
    ASSERT_TRUE (pumpUntil ([&] { return window->getSize() == sizeOf (1180, 880); }, 3000));

    for (int round = 0; round < 3; ++round)
    {
        window.reset();
        drainMessages();
        window = openWindow (*plugin);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getSize(), sizeOf (1180, 880)) << "round " << round;
        // The window open while a few more blocks play.
        const int blocks = audio.blocks();
        EXPECT_TRUE (pumpUntil ([&] { return audio.blocks() >= blocks + 10; }, 10000)) << "round " << round;
    }

    // The saved state carries the mode too.
    const auto state = readPluginStateXml (*plugin);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("uiAdvanced"), "1");

    window.reset();
    audio.stop();
}

TEST (HostEditor, APluginTornDownWithItsWindowOpenLeavesTheHostRunning)
{
    for (int round = 0; round < 2; ++round)
    {
        auto plugin = preparedPlugin();
        ASSERT_NE (plugin, nullptr);
        auto window = openWindow (*plugin);
        ASSERT_NE (window, nullptr);
        {
            // Enough audio for the monitor to have columns to draw.
            AudioThread audio (*plugin);
            EXPECT_TRUE (pumpUntil ([&] { return audio.blocks() >= 40; }, 10000)) << audio.blocks() << " blocks";
        }

        // As a DAW removes a track: the window and the plug-in go at once,
        // with the editor's timer and repaints still pending; what they had
        // posted then runs against nothing.
        window.reset();
        plugin.reset();
        drainMessages();
    }

    // The host goes on: a new instance opens its window.
    auto plugin = preparedPlugin();
    ASSERT_NE (plugin, nullptr);
    auto window = openWindow (*plugin);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getSize(), sizeOf (980, 720));
}

TEST (HostScreenshot, BothModesShowThePanelTheSectionsAndTheDemoHits)
{
    const auto demo = makeDemoTrack (rate, "snare");
    ASSERT_EQ (demo.onsets.size(), 10u); // backbeats of four bars and two ghost notes
    const int totalColumns = demo.audio.getNumSamples() / 240; // 5 ms columns at 48 kHz

    for (const bool advanced : { false, true })
    {
        SCOPED_TRACE (advanced ? "advanced" : "common");

        // Where the monitor's plot lies in the window: the scope's own geometry
        // at its place in each mode's default layout.
        HitScope geometry;
        // The advanced mode's monitor is 28 px shorter: the detection's status
        // line has that height under the commands.
        geometry.setSize (advanced ? 782 : 582, advanced ? 156 : 184);
        const auto plot = geometry.plotArea().translated (30.0f, 88.0f);
        const float columnWidth = plot.getWidth() / (float) HitScope::historyLength;
        const float thresholdY = geometry.dbToY (-24.0f) + 88.0f;

        auto plugin = preparedPlugin();
        ASSERT_NE (plugin, nullptr);
        juce::String error;
        ASSERT_TRUE (setParameterFromText (*plugin, "threshold", "-24", error)) << error;

        RenderResult result;
        const auto shot = captureEditorAfterRender (*plugin, demo.audio, nullptr, rate, BlockPolicy {}, nullptr,
                                                    advanced, result, error);
        ASSERT_TRUE (shot.isValid()) << error;
        EXPECT_EQ (shot.getWidth(), advanced ? 1180 : 980);
        EXPECT_EQ (shot.getHeight(), advanced ? 880 : 720);
        EXPECT_EQ (noteOns (result.midi).size(), demo.onsets.size());

        // The panel at a corner, the accent of a highlighted section box.
        const auto corner = shot.getPixelAt (60, shot.getHeight() - 10);
        EXPECT_TRUE (isPanel (corner)) << corner.toDisplayString (false);
        const auto midiOutFill = shot.getPixelAt (advanced ? 924 : 658, advanced ? 263 : 291);
        EXPECT_GT ((int) midiOutFill.getRed(), (int) midiOutFill.getBlue() + 4) << midiOutFill.toDisplayString (false);

        // The trace rises above the threshold line at every snare of the last
        // four seconds, and stays low over the quiet tail.
        const auto traceAbove = [&] (int x0, int x1, float belowY)
        {
            for (int x = x0; x <= x1; ++x)
                for (int y = (int) plot.getY(); y < (int) belowY; ++y)
                    if (const auto c = shot.getPixelAt (x, y); c.getRed() > 120 && c.getRed() > c.getBlue() + 50)
                        return true;
            return false;
        };
        int seen = 0;
        for (const int onset : demo.onsets)
        {
            const int age = totalColumns - onset / 240;
            if (age >= HitScope::historyLength)
                continue;
            const int x = (int) (plot.getRight() - (float) age * columnWidth);
            EXPECT_TRUE (traceAbove (x - 2, x + 4, thresholdY)) << "snare at sample " << onset << ", x " << x;
            ++seen;
        }
        EXPECT_EQ (seen, 4) << "the last three backbeats and the ghost note before the last";
        EXPECT_FALSE (traceAbove ((int) (plot.getRight() - 50.0f * columnWidth), (int) plot.getRight() - 1, thresholdY));
    }
}
