#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The learned fingerprint as 12 bars from the lowest analysis band (90 Hz) to
// the highest (11 kHz), with a tick per band for the last measured hit.
class FingerprintView : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int numBands = 12;
    using Profile = std::array<float, numBands>;

    FingerprintView() = default;

    // Copies everything and repaints: the editor calls it on every tick.
    void setData (const Profile& storedFingerprint, bool hasFingerprint, const Profile& lastProfile,
                  bool lastProfileValid, bool learning);

    const Profile& getStoredFingerprint() const noexcept { return storedFingerprint; }
    const Profile& getLastProfile() const noexcept { return lastProfile; }
    bool getHasFingerprint() const noexcept { return hasFingerprint; }
    bool isLastProfileValid() const noexcept { return lastProfileValid; }
    bool isLearning() const noexcept { return learning; }

    void paint (juce::Graphics&) override;

private:
    Profile storedFingerprint {};
    Profile lastProfile {};
    bool hasFingerprint = false;
    bool lastProfileValid = false;
    bool learning = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FingerprintView)
};
