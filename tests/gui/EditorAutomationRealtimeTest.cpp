// A host automating parameters while the window is open: both plug-in
// wrappers set each automated value on the audio thread with notification,
// which reaches the window's controls through their parameter attachments.
// That path must neither allocate nor free on the audio thread, and the
// controls must still follow the automation on the message thread.

#include "EditorTestSupport.h"

#include "plugin/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <iterator>
#include <thread>

using gui::EditorTest;

namespace
{
struct Automated
{
    const char* parameter;
    const char* control;
    float first, second; // plain values, neither the default
};

const Automated automated[] {
    { ParamIds::threshold, "threshold", -45.0f, -12.0f },
    { ParamIds::outputTrim, "outputTrim", -9.0f, 4.0f },
};
} // namespace

using EditorAutomation = EditorTest;

TEST_F (EditorAutomation, ChangesFromTheAudioThreadNeitherAllocateNorFreeThereAndTheControlsFollow)
{
    ASSERT_STREQ (alloccount::installProblem(), nullptr);

    // Every change made twice, so that the attachments have seen values both
    // ways before the last, which the controls must show.
    constexpr int rounds = 400;
    std::atomic<bool> finished { false };
    alloccount::Counts counts;
    long changes = 0;
    std::thread audio ([&]
    {
        for (int r = 0; r < rounds; ++r)
        {
            for (const auto& a : automated)
            {
                auto* p = processor->apvts.getParameter (a.parameter);
                const float value = p->convertTo0to1 (r % 2 == 0 ? a.first : a.second);
                alloccount::Scope scope;
                p->setValueNotifyingHost (value);
                const auto c = scope.counts();
                counts.allocations += c.allocations;
                counts.frees += c.frees;
                counts.blockingLocks += c.blockingLocks;
                ++changes;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
        finished = true;
    });
    while (! finished)
        gui::pumpMessages (5);
    audio.join();

    EXPECT_EQ (changes, rounds * (long) std::size (automated));
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    std::cout << changes << " changes on another thread with the window open: " << counts.allocations
              << " allocations, " << counts.frees << " frees, " << counts.blockingLocks << " lock calls" << std::endl;

    for (const auto& a : automated)
    {
        const float last = (rounds - 1) % 2 == 0 ? a.first : a.second;
        auto& slider = control<juce::Slider> (a.control);
        EXPECT_TRUE (testsignals::runMessagesUntil ([&] { return std::abs (slider.getValue() - last) < 1.0e-3; }))
            << a.control << " shows " << slider.getValue() << ", the host set " << last;
    }
}
