#pragma once

#include "GuiTestSupport.h"
#include "SettingsHome.h"

#include "common/WaitFor.h"

#include "editor/TolvaneTriggerEditor.h"
#include "host/PluginHost.h"
#include "processor/ParameterIds.h"
#include "processor/TolvaneTriggerProcessor.h"

#include <cstdlib>
#include <memory>

// The product's window on an in-process processor, opened as a host opens it.
namespace gui
{
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A user's click: the framework delivers it through the message loop, so the
// loop runs until the button has been clicked (its listeners and onClick have
// run in the same message), failing the test at a deadline.
inline void click (juce::Button& button)
{
    struct Seen : juce::Button::Listener
    {
        bool clicked = false;
        void buttonClicked (juce::Button*) override { clicked = true; }
    } seen;
    button.addListener (&seen);
    button.triggerClick();
    const juce::Component::SafePointer<juce::Button> alive (&button);
    const bool delivered = testsignals::runMessagesUntil ([&] { return seen.clicked || alive == nullptr; });
    if (alive != nullptr)
        button.removeListener (&seen);
    EXPECT_TRUE (delivered) << "the click on " << button.getComponentID() << " never arrived";
}

// A change made by the host (automation, a generic editor): a plain value
// set on the parameter with notification.
inline void hostSets (TolvaneTriggerProcessor& processor, const char* id, float plainValue)
{
    auto* p = processor.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}

inline float plainValue (TolvaneTriggerProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Plays `input` through the processor in blocks of 480 samples, with the
// host's play head following, as a transport that runs.
inline void playThrough (TolvaneTriggerProcessor& processor, tolvane::host::OfflinePlayHead& head,
                         const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> block (2, 480);
    juce::MidiBuffer midi;
    for (int pos = 0; pos + 480 <= input.getNumSamples(); pos += 480)
    {
        head.samplePosition = pos;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, 480);
        midi.clear();
        processor.processBlock (block, midi);
    }
}

class EditorTest : public ::testing::Test
{
protected:
    // First: the window reads the hover-tip language from the settings file.
    ScopedSettingsHome settingsHome;
    std::unique_ptr<TolvaneTriggerProcessor> processor = std::make_unique<TolvaneTriggerProcessor>();
    std::unique_ptr<TolvaneTriggerEditor> editor;

    void SetUp() override { open(); }

    // The editor goes before its processor, as in a host.
    void TearDown() override { close(); }

    void open()
    {
        editor.reset (dynamic_cast<TolvaneTriggerEditor*> (processor->createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr) << "createEditor must return the product's own window";
    }

    void close() { editor.reset(); }

    juce::Component* find (const juce::String& id) const { return editor->findChildWithID (id); }

    template <typename T>
    T& control (const juce::String& id) const
    {
        auto* c = dynamic_cast<T*> (find (id));
        if (c == nullptr)
            throw std::runtime_error (("no control of the expected kind with the ID " + id).toStdString());
        return *c;
    }

    juce::Image snapshot() const
    {
        auto image = blankImage (editor->getWidth(), editor->getHeight());
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        return image;
    }
};

// Points HOME (and the XDG folders) at a scratch folder while it lives, so the
// exports of a test land there and no user's files are touched.
class ScratchHome
{
public:
    explicit ScratchHome (const juce::File& folder)
    {
        for (const char* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR" })
        {
            const char* value = std::getenv (name);
            saved.push_back ({ name, value != nullptr, value != nullptr ? value : "" });
        }
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_DOCUMENTS_DIR");
    }

    ~ScratchHome()
    {
        for (const auto& s : saved)
            if (s.wasSet)
                ::setenv (s.name, s.value.c_str(), 1);
            else
                ::unsetenv (s.name);
    }

private:
    struct Saved
    {
        const char* name;
        bool wasSet;
        std::string value;
    };
    std::vector<Saved> saved;
};
} // namespace gui
