/*
 * Collects hits and short audio takes on the audio thread and hands them to readers on another
 * thread. Storage is allocated before the flags go up, and the audio thread raises a count only
 * after the entry below it is complete. Per block, closeTakeIfDisarmed must run before
 * updateTimeline; per sample, the rings are written first, then a hit may open a take from them,
 * then feedTake extends it until it is full or quiet. Stopping lowers the flags and waits for the
 * audio thread, so readers find the counts settled.
 */
#include "capture/CaptureStore.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int ringMask = CaptureStore::ringSize - 1;
static_assert ((CaptureStore::ringSize & ringMask) == 0, "the ring index wraps with a mask");

// At least 1, because a capacity of 0 stands for "no storage yet".
int oneSecondOfSamples (double sampleRate) noexcept
{
    return std::max (1, (int) std::llround (sampleRate));
}
} // namespace

CaptureStore::CaptureStore (std::atomic<int>& counter)
    : blockCounter (counter),
      captureLeft ((size_t) ringSize, 0.0f),
      captureRight ((size_t) ringSize, 0.0f)
{
}

//==============================================================================
void CaptureStore::setRecording (bool on)
{
    if (on)
    {
        {
            // Held only while allocating; the flags are raised after the block ends.
            const juce::ScopedLock sl (storageLock);

            // Both flags are still off here (they are lowered together with the
            // capacity), so the audio thread cannot be looking at the storage.
            if (takeCapacity.load() == 0)
            {
                const int capacity = oneSecondOfSamples (sampleRate.load());
                takes.assign ((size_t) maxTakes, CaptureTake {});
                for (auto& take : takes)
                {
                    take.left.assign ((size_t) capacity, 0.0f);
                    take.right.assign ((size_t) capacity, 0.0f);
                }
                // Stored last, so a non-zero capacity means all the take buffers have their full
                // length.
                takeCapacity = capacity;
            }

            // Tested apart from the takes, since prepare frees those on a rate change but leaves
            // the log allocated.
            if (hitLog.empty())
                hitLog.assign ((size_t) maxLoggedHits, RecordedHit {});
        }

        recordingHits = true;
        captureArmed = true;
        return;
    }

    // exchange returns the old value, so stopping twice does not wait a second time.
    const bool wasLogging = recordingHits.exchange (false);
    const bool wasArmed = captureArmed.exchange (false);
    if (wasLogging || wasArmed)
        waitForAudioThread();
}

void CaptureStore::clearRecording()
{
    const bool wasLogging = recordingHits.exchange (false);
    const bool wasArmed = captureArmed.exchange (false);
    if (wasLogging || wasArmed)
        waitForAudioThread();

    // Only the counts go back to zero. Old entries stay in the storage, hidden from readers, and
    // are overwritten by later hits.
    takeCount = 0;
    recordedHitCount = 0;
}

bool CaptureStore::waitForAudioThread()
{
    // The block that is running now may have seen the flags still up; the one
    // after it has not, and once a further block has begun that one is done
    // with the store too.
    const auto start = (unsigned int) blockCounter.load();
    const auto startMs = juce::Time::getMillisecondCounterHiRes();

    // Unsigned subtraction stays right when the counter wraps. With a start of 10 the loop ends
    // once the counter reads 12.
    while ((unsigned int) blockCounter.load() - start < 2u)
    {
        if (juce::Time::getMillisecondCounterHiRes() - startMs >= (double) waitLimitMs)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

void CaptureStore::takeVelocities (std::vector<int>& out) const
{
    out.clear();
    const juce::ScopedLock sl (storageLock);
    // With nothing allocated the size is 0, so the result is empty.
    const int count = std::min (takeCount.load(), (int) takes.size());
    for (int t = 0; t < count; ++t)
        out.push_back (takes[(size_t) t].velocity);
}

HitLogCopy CaptureStore::copyHitLog() const
{
    HitLogCopy copy;
    const juce::ScopedLock sl (storageLock);
    const int count = std::min (recordedHitCount.load(), (int) hitLog.size());
    copy.hits.assign (hitLog.begin(), hitLog.begin() + count);
    copy.bpm = hostBpm.load();
    copy.numerator = timeSigNumerator.load();
    copy.denominator = timeSigDenominator.load();
    return copy;
}

void CaptureStore::readTakes (const std::function<void (const std::vector<CaptureTake>&, int, double)>& reader) const
{
    // The lock is held for the whole callback, so a slow reader holds up arming and prepare. The
    // vector has maxTakes entries once allocated; only the first count are complete.
    const juce::ScopedLock sl (storageLock);
    reader (takes, std::min (takeCount.load(), (int) takes.size()), sampleRate.load());
}

//==============================================================================
void CaptureStore::prepare (double newSampleRate)
{
    {
        const juce::ScopedLock sl (storageLock);
        const bool rateChanged = std::abs (newSampleRate - sampleRate.load()) > 0.5;
        sampleRate = newSampleRate;

        // Takes recorded at the old rate would play at the wrong pitch, and the
        // next arming must size its buffers for the new rate.
        if (rateChanged && takeCapacity.load() != 0)
        {
            // Frees without waiting for the audio thread, so no block may be running during
            // prepare.
            recordingHits = false;
            captureArmed = false;
            std::vector<CaptureTake>().swap (takes);
            // Back to 0, which makes the next setRecording (true) allocate again.
            takeCapacity = 0;
            takeCount = 0;
            recordedHitCount = 0;
        }
    }

    std::fill (captureLeft.begin(), captureLeft.end(), 0.0f);
    std::fill (captureRight.begin(), captureRight.end(), 0.0f);
    captureWritePos = 0;
    // Dropped without publishing: takeCount was not raised, so the next take reuses the slot.
    openTake = -1;
    silentRun = 0;
    openedThisSample = false;
}

//==============================================================================
void CaptureStore::closeTakeIfDisarmed() noexcept
{
    // Read once per block, so a take cannot open halfway through a block because the flag changed.
    const bool armed = captureArmed.load();
    if (! armed && openTake >= 0)
        publishOpenTake();

    takesOpenThisBlock = armed;
    loggingThisBlock = false;
}

void CaptureStore::updateTimeline (juce::AudioPlayHead* playHead, int numSamples) noexcept
{
    if (! recordingHits.load() || hitLog.empty())
    {
        // Dropping the anchor makes the next recording take a fresh start position.
        timelineAnchored = false;
        loggingThisBlock = false;
        return;
    }

    loggingThisBlock = true;

    double bpm = hostBpm.load();
    bool hostGavePosition = false;
    double hostPpq = 0.0;
    bool hostPlaying = false;

    if (playHead != nullptr)
    {
        if (const auto position = playHead->getPosition())
        {
            // An unusable tempo is ignored and the last stored one stays in force.
            if (const auto tempo = position->getBpm())
                if (std::isfinite (*tempo) && *tempo > 1.0)
                    bpm = *tempo;

            if (const auto ppq = position->getPpqPosition())
            {
                if (std::isfinite (*ppq))
                {
                    hostGavePosition = true;
                    hostPpq = *ppq;
                }
            }

            if (const auto signature = position->getTimeSignature())
            {
                timeSigNumerator = signature->numerator;
                timeSigDenominator = signature->denominator;
            }

            hostPlaying = position->getIsPlaying();
        }
    }

    hostBpm = bpm;
    // At 120 bpm and 48000 Hz a quarter lasts 24000 samples, so a block of 512 advances the
    // timeline by about 0.0213 quarters.
    quartersPerSample = bpm / (sampleRate.load() * 60.0);

    // Follow the host while it plays; otherwise run on at the last tempo.
    if (! timelineAnchored)
    {
        // The first block takes the host's position even when it is stopped; later blocks follow
        // it only while it plays.
        timelinePpq = hostGavePosition ? hostPpq : 0.0;
        timelineAnchored = true;
    }
    else if (hostPlaying && hostGavePosition)
    {
        timelinePpq = hostPpq;
    }

    blockStartPpq = timelinePpq;
    // Now holds the expected start of the next block, used when the host gives no position.
    timelinePpq += quartersPerSample * numSamples;
}

void CaptureStore::writeCaptureChunk (const float* left, const float* right, int n) noexcept
{
    while (n > 0)
    {
        // Stops at the ring's end. From position 8000, 512 samples go in as 192 and then 320 from
        // index 0.
        const int run = std::min (n, ringSize - captureWritePos);
        std::copy (left, left + run, captureLeft.begin() + captureWritePos);
        std::copy (right, right + run, captureRight.begin() + captureWritePos);
        captureWritePos = (captureWritePos + run) & ringMask;
        left += run;
        right += run;
        n -= run;
    }
}

void CaptureStore::closeOpenTake() noexcept
{
    if (openTake >= 0)
        publishOpenTake();
}

void CaptureStore::publishOpenTake() noexcept
{
    // The take is complete before the count that makes it visible is raised.
    // If the recording was cleared while this take was open (a host that
    // stalled past the reader's wait), the count no longer matches and the
    // take is dropped instead of bringing old takes back.
    int expected = openTake;
    // Take 3 raises the count from 3 to 4; if a clear has set it to 0, the exchange fails and the
    // count stays 0.
    takeCount.compare_exchange_strong (expected, openTake + 1);
    openTake = -1;
    silentRun = 0;
    openedThisSample = false;
}

// Logging and take capture are independent: a full log does not keep a take from opening, and the
// reverse. The current sample must already be in the rings.
void CaptureStore::logHitAndOpenTake (int i, int velocity, float peak, int note, int channel,
                                      int analysisWindow, int preRoll) noexcept
{
    if (loggingThisBlock)
    {
        const int count = recordedHitCount.load();
        if (count < maxLoggedHits && count < (int) hitLog.size())
        {
            // Placed at the onset, which lies analysisWindow samples back, maybe
            // in an earlier block.
            double ppq = quartersPerSample * (double) (i - analysisWindow) + blockStartPpq;
            // Written as a negation so that NaN also becomes 0. An onset before the timeline's
            // start, such as i = 10 with a window of 64, lands here too.
            if (! (ppq >= 0.0))
                ppq = 0.0;

            hitLog[(size_t) count] = { ppq, velocity, note, channel };
            int expected = count;
            // Fails if a clear has reset the count meanwhile, and the hit is then dropped.
            recordedHitCount.compare_exchange_strong (expected, count + 1);
        }
    }

    const int capacity = takeCapacity.load();
    if (! takesOpenThisBlock || capacity < 1 || openTake >= 0)
        return;

    const int t = takeCount.load();
    if (t >= maxTakes || t >= (int) takes.size())
        return;

    auto& take = takes[(size_t) t];
    // Samples wanted before the current one, cut so that n + 1 fit both the ring and the take. A
    // window of 64 and a pre-roll of 256 give n = 320.
    const int n = std::max (0, std::min ({ analysisWindow + preRoll, ringSize - 2, capacity - 1 }));

    // The ring's newest sample is this very sample i.
    const int first = (captureWritePos - 1 - n) & ringMask;
    // Inclusive, so n + 1 samples are copied. With the write position at 100 and n = 320, first is
    // -221, which the mask turns into 7971.
    for (int k = 0; k <= n; ++k)
    {
        const auto index = (size_t) ((first + k) & ringMask);
        take.left[(size_t) k] = captureLeft[index];
        take.right[(size_t) k] = captureRight[index];
    }

    take.length = n + 1;
    // 320 - 64 puts the onset at 256; it is 0 when n was cut below the window.
    take.onsetOffset = std::max (0, n - analysisWindow);
    take.velocity = velocity;
    take.peak = peak;

    openTake = t;
    silentRun = 0;
    openedThisSample = true;
}

void CaptureStore::feedTake (float left, float right, int takeLimit, int quietLimit) noexcept
{
    // The opening sample already came from the ring, and adding it here would double it.
    if (openedThisSample)
    {
        openedThisSample = false;
        return;
    }

    auto& take = takes[(size_t) openTake];
    const int limit = std::min (takeLimit, (int) take.left.size());

    // The pre-roll alone may have reached takeLimit; then nothing is added and the take closes
    // below.
    if (take.length < limit)
    {
        take.left[(size_t) take.length] = left;
        take.right[(size_t) take.length] = right;
        ++take.length;
    }

    // Both channels must be quiet, and one louder sample restarts the count.
    if (std::max (std::abs (left), std::abs (right)) < quietLevel)
        ++silentRun;
    else
        silentRun = 0;

    if (take.length >= limit || silentRun >= quietLimit)
        publishOpenTake();
}
