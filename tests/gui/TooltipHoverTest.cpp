#include "GuiTestSupport.h"
#include "IgnoredXErrors.h"
#include "SettingsHome.h"

#include "editor/TolvaneTooltips.h"
#include "widgets/TolvanePillButton.h"

#include <functional>

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Runs the message loop until `done` holds or the time is up; true when it held.
bool runUntil (const std::function<bool()>& done, double timeoutMs)
{
    const auto end = nowMs() + timeoutMs;
    while (! done())
    {
        if (nowMs() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// A window on the (virtual) desktop with the product's look, one button with a
// hover tip, and the registry as its last member, as in the editor.
struct HoverWindow : juce::Component
{
    TolvaneLookAndFeel lookAndFeel { TolvaneAccent::product() };
    TolvanePillButton button { "CALIBRAR" };
    TolvaneTooltips tooltips { *this };

    HoverWindow()
    {
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (button);
        addAndMakeVisible (tooltips.getSwitch());
        button.setBounds (40, 40, 140, 28);
        tooltips.getSwitch().setBounds (170, 279, 60, 17);
        tooltips.add (button, "Listens for about 6 seconds.", "Escucha unos 6 segundos y ajusta todo solo.");
        setBounds (100, 100, 400, 300);
    }

    ~HoverWindow() override { setLookAndFeel (nullptr); }

    // The pointer comes to rest on `local`: the X pointer is moved there and
    // the window's peer receives the move, as from the server.
    void movePointerTo (juce::Point<int> local)
    {
        juce::Desktop::setMousePosition (localPointToGlobal (local));
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, local.toFloat(), {}, 0.0f, 0.0f,
                                     juce::Time::currentTimeMillis());
    }
};
} // namespace

TEST (TooltipHover, ATipShowsAfterTheDelayAndFollowsTheLanguageSwitch)
{
    gui::ScopedSettingsHome home;
    ASSERT_TRUE (home.containsTheSettingsFile());

    HoverWindow window;
    gui::IgnoredXErrors ignoredXErrors;
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_NE (window.getPeer(), nullptr);

    // Tips only show for the application in front.
    window.getPeer()->grabFocus();
    ASSERT_TRUE (runUntil ([] { return juce::Process::isForegroundProcess(); }, 2000));

    const auto& tip = window.tooltips.getTooltipWindow();
    const juce::Point<int> rest (100, 54);
    const auto movedAt = nowMs();
    window.movePointerTo (rest);

    // Nothing before the delay: the tip may come later on a loaded machine,
    // never earlier.
    runUntil ([] { return false; }, 380.0 - (nowMs() - movedAt));
    EXPECT_FALSE (tip.isVisible());

    ASSERT_TRUE (runUntil ([&tip] { return tip.isVisible(); }, 3000));
    // (The framework times the delay with its coarse millisecond clock.)
    EXPECT_GE (nowMs() - movedAt, TolvaneTooltips::tipDelayMs - 10.0);

    // Inside the window, placed and sized by the look and feel for the English
    // text at the pointer.
    EXPECT_EQ (tip.getParentComponent(), &window);
    EXPECT_EQ (tip.getBounds(),
               window.lookAndFeel.getTooltipBounds ("Listens for about 6 seconds.", rest, window.getLocalBounds()));

    // Switching the language replaces the tip on screen at once.
    window.tooltips.getSwitch().triggerClick();
    const auto spanishBounds = window.lookAndFeel.getTooltipBounds ("Escucha unos 6 segundos y ajusta todo solo.",
                                                                    rest, window.getLocalBounds());
    ASSERT_NE (spanishBounds, tip.getBounds());
    EXPECT_TRUE (runUntil ([&] { return tip.isVisible() && tip.getBounds() == spanishBounds; }, 2000))
        << tip.getBounds().toString();
    EXPECT_EQ (window.tooltips.getLanguage(), TipLanguage::spanish);

    window.removeFromDesktop();
}
