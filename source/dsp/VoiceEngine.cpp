#include "dsp/VoiceEngine.h"

#include "dsp/BlockSnapshot.h"

#include <cmath>

float VoiceEngine::hermite (const float* s, int length, double position) noexcept
{
    const int i = (int) position;
    const float f = (float) (position - (double) i);
    const float x0 = s[i];
    const float xm1 = i > 0 ? s[i - 1] : s[0];
    const float x1 = s[std::min (i + 1, length - 1)];
    const float x2 = s[std::min (i + 2, length - 1)];
    const float c = 0.5f * (x1 - xm1);
    const float v = x0 - x1;
    const float w = c + v;
    const float a = w + v + 0.5f * (x2 - x0);
    const float b = w + a;
    return ((a * f - b) * f + c) * f + x0;
}

int VoiceEngine::trigger (int velocity, const std::array<SlotPlayback, numSlots>& slots,
                          const VoiceStartSettings& settings) noexcept
{
    int slot = -1;
    for (int k = 0; k < numSlots; ++k)
    {
        const auto& s = slots[(size_t) k];
        if (s.owner == nullptr || s.left == nullptr || velocity < s.velLo || velocity > s.velHi)
            continue;
        if (slot < 0 || slotLastUsed[(size_t) k] < slotLastUsed[(size_t) slot])
            slot = k;
    }
    if (slot < 0)
        return -1;

    slotLastUsed[(size_t) slot] = ++slotUseCounter;

    if (settings.choke)
    {
        for (int v = 0; v < numVoices; ++v)
        {
            auto& voice = voices[(size_t) v];
            if (! voice.active || voice.fadeRemaining > 0)
                continue;
            if (voice.startDelay < 1)
                voice.fadeLength = voice.fadeRemaining = std::max (1, settings.fadeSamples);
            else
                deactivate (v); // not sounding yet: nothing to fade
        }
    }

    int chosen = -1;
    for (int v = 0; v < numVoices && chosen < 0; ++v)
        if (! voices[(size_t) v].active)
            chosen = v;
    if (chosen < 0)
    {
        chosen = 0;
        for (int v = 1; v < numVoices; ++v)
            if (voices[(size_t) v].startOrder < voices[(size_t) chosen].startOrder)
                chosen = v;
        deactivate (chosen); // stolen without a fade
    }

    const auto& s = slots[(size_t) slot];
    auto& voice = voices[(size_t) chosen];
    voice.left = s.left;
    voice.right = s.right != nullptr ? s.right : s.left;
    voice.length = s.length;
    voice.rate = (float) std::pow (2.0, (double) s.tuneSemitones / 12.0);
    voice.position = 0.0;
    voice.startDelay = 0;
    if (settings.offsetSamples >= 0.0)
        voice.startDelay = (int) nearestInteger (settings.offsetSamples);
    else
        voice.position = -settings.offsetSamples * (double) voice.rate;

    const float slotGain = decibelsToGain (s.gainDb);
    voice.gain = ((float) velocity / 127.0f * settings.velSens + (1.0f - settings.velSens)) * slotGain
                 * settings.sampleGain * settings.polaritySign;
    voice.fadeRemaining = 0;
    voice.fadeLength = 1;
    voice.startOrder = ++slotUseCounter;
    voice.active = true;
    ++numActive;
    playing[(size_t) chosen].store (s.owner);
    return slot;
}

void VoiceEngine::deactivate (int v) noexcept
{
    auto& voice = voices[(size_t) v];
    if (! voice.active)
        return;
    voice.active = false;
    --numActive;
    playing[(size_t) v].store (nullptr);
}

void VoiceEngine::renderVoice (int v, float& left, float& right) noexcept
{
    auto& voice = voices[(size_t) v];
    if (voice.startDelay >= 1)
    {
        --voice.startDelay;
        return;
    }
    if (voice.position >= (double) voice.length)
    {
        deactivate (v);
        return;
    }

    float g = voice.gain;
    bool lastFadeSample = false;
    if (voice.fadeRemaining >= 1)
    {
        g *= (float) voice.fadeRemaining / (float) voice.fadeLength;
        lastFadeSample = voice.fadeRemaining == 1;
        --voice.fadeRemaining;
    }

    const float l = hermite (voice.left, voice.length, voice.position);
    const float r = voice.right != voice.left ? hermite (voice.right, voice.length, voice.position) : l;
    voice.position += (double) voice.rate;
    left += g * l;
    right += g * r;

    if (lastFadeSample)
        deactivate (v);
}

void VoiceEngine::reset() noexcept
{
    for (int v = 0; v < numVoices; ++v)
        deactivate (v);
}

bool VoiceEngine::isPlaying (const void* owner) const noexcept
{
    if (owner == nullptr)
        return false;
    for (const auto& p : playing)
        if (p.load() == owner)
            return true;
    return false;
}
