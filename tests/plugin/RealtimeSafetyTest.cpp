/*
 * Measures heap calls and blocking waits made inside processBlock and requires that there are
 * none. Three scenarios drive the processor with awkward block sizes, dense MIDI, moving
 * parameters and many pending notes, and one test proves the counter itself against a table of
 * single calls. In each, an alloccount::Scope is opened around the call under test only, so setup,
 * parameter changes and result gathering may allocate freely. The scenarios add up the counts over
 * all blocks and compare the sums with zero at the end, next to checks that the work really took
 * place. The table's cases share global objects, so each case has to put back what it took before
 * the next one runs.
 */
#include "common/MidiStreamCheck.h"
#include "plugin/AllocationCounter.h"
#include "plugin/ProcessorFixture.h"

#include <linux/futex.h>
#include <malloc.h>
#include <mutex>
#include <pthread.h>
#include <random>
#include <semaphore.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorFrees)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 4096);

    // Hits every 50 ms on both buses, incoming MIDI notes and controllers,
    // parameters moving between blocks, bypass toggled, learn and calibration
    // commands, the monitor queue left to fill, blocks of 0..4096.
    const int total = 48000 * 24;
    // The first click is at sample 500 and the last at 1150100, which makes 480 clicks, 2400
    // samples apart.
    std::vector<int> clicks;
    for (int p = 500; p < total; p += 2400)
        clicks.push_back (p);
    const auto input = testsignals::clickTrain (2, total, clicks, 0.8f);

    // Allocated once at the largest size, so that the setSize calls in the loop can reuse the
    // storage.
    juce::AudioBuffer<float> block (2, 4096);
    juce::MidiBuffer midi;
    midi.ensureSize (2048);
    // A fixed seed gives the same run of block sizes each time, so a failure can be repeated.
    std::mt19937 rng (3);
    std::uniform_int_distribution<int> sizes (0, 4096);

    long allocations = 0, frees = 0, locks = 0;
    int midiBytes = 0;
    int pos = 0, blocks = 0, hitsBefore = h.proc->hitCount.load();
    while (pos < total)
    {
        // The last block is cut so that the run ends exactly at total. A size of 0 is legal too:
        // it leaves pos where it is but still counts as a block, so the parameters below move on.
        const int n = std::min (sizes (rng), total - pos);
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, n);
        // The host's MIDI buffer, kept from block to block and refilled as the
        // framework's plug-in wrappers do: sometimes a few events, sometimes
        // dense streams of several kilobytes, more than the plug-in reserves
        // for the MIDI it passes on.
        midi.clear();
        // Every fourth block carries two events on each sample; the others carry two on every
        // 97th, which is 86 events in a block of 4096.
        const int spacing = blocks % 4 == 0 ? 1 : 97;
        for (int k = 0; k < n; k += spacing)
        {
            midi.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8) 100), k);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), k);
        }
        // A three-byte message takes 9 bytes in a MidiBuffer: 4 for the position, 2 for the length
        // and 3 of data. A dense block of n samples thus holds 18n bytes, and n must reach 1821 at
        // least once to pass the 32768 checked at the end.
        midiBytes = std::max (midiBytes, (int) midi.data.size());

        // Automation between blocks, as a host would deliver it.
        h.set (ParamIds::midiIn, (float) (blocks % 3));
        // Steps once for every three steps of midiIn, so nine blocks in a row go through all nine
        // pairs of the two: block 7 has midiIn 1 and sampler 2.
        h.set (ParamIds::sampler, (float) ((blocks / 3) % 3));
        // Runs from 40 to 220 in steps of 30. Its cycle of seven shares no factor with the cycles
        // of three above, so the combinations keep changing.
        h.set (ParamIds::lowCut, 40.0f + (float) (blocks % 7) * 30.0f);
        h.set (ParamIds::fingerprint, (float) (blocks % 2));
        // One block in eleven is bypassed, the first being block 10, so the switch into bypass and
        // back out are both measured.
        h.set (ParamIds::bypass, blocks % 11 == 10 ? 1.0f : 0.0f);
        h.set (ParamIds::noteLen, 5.0f + (float) (blocks % 5) * 100.0f);

        // Editor commands: learning started, closed, cleared; calibration
        // started and cancelled; sometimes left to run to its end.
        if (blocks % 9 == 0)
            h.proc->learnCommand = 1 + (blocks / 9) % 3;
        if (blocks % 200 == 0)
            h.proc->calibrationCommand = 1;
        // The second condition passes over blocks 190 and 390, which leaves the calibrations
        // started at blocks 0 and 200 to run on. The check for a valid result below depends on one
        // of them finishing.
        if (blocks % 200 == 190 && blocks > 400)
            h.proc->calibrationCommand = 2;

        {
            // Opened after the parameter changes, because notifying the host may allocate or lock
            // and is not part of the audio callback. The counts have to be read before the closing
            // brace ends the scope.
            alloccount::Scope scope;
            h.proc->processBlock (block, midi);
            allocations += scope.counts().allocations;
            frees += scope.counts().frees;
            locks += scope.counts().blockingLocks;
        }
        pos += n;
        ++blocks;
    }

    // Zero counts would mean little if the processor had sat idle, so some hits must have been
    // detected. The bound is far below the 480 clicks sent, as parameters and bypass change all
    // through the run.
    EXPECT_GT (h.proc->hitCount.load() - hitsBefore, 20);

    // The paths above really ran: a fingerprint was measured, a calibration
    // finished, and the queue filled up and dropped columns.
    EXPECT_TRUE (h.proc->lastProfileValid.load());
    // Runs the timer's work by hand on this thread before the calibration result is read. The cast
    // reaches the callback through juce::Timer, where it is public.
    static_cast<juce::Timer&> (*h.proc).timerCallback();
    EXPECT_TRUE (h.proc->calibrationResult.valid);
    std::vector<ScopeColumn> columns (8192);
    // Asks for more columns than are expected, so that the queue's own limit ends the read and not
    // the size of the array. Nothing has read from the queue during the loop, which is what let it
    // fill.
    EXPECT_EQ (h.proc->readScopeColumns (columns.data(), 8192), 4095);
    EXPECT_GT (midiBytes, 32768) << "the dense blocks must be larger than any reserve";
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_EQ (locks, 0);
}

namespace
{
// Keeps the compiler from pairing up or removing an allocation and its release.
void keep (void* p) { asm volatile ("" : : "g"(p) : "memory"); }

// Its alignment of 64 is above what plain operator new promises, so a new-expression of this type
// picks the overload that takes std::align_val_t. That is the path its table entry needs to reach.
struct alignas (64) Wide
{
    float lanes[16];
};

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer's realloc to a size of zero gives the block back and hands
// out a new smallest one.
constexpr alloccount::Counts reallocToNothing { 1, 1, 0 };
#else
// The C library frees the block and returns null, so only a free is counted. The clean-up then
// frees a null pointer, which does nothing.
constexpr alloccount::Counts reallocToNothing { 0, 1, 0 };
#endif

// A pointer made outside the counted call, or released after it.
void* held = nullptr;

// One row of the table. Only call runs under the counter; before sets up what it needs and after
// undoes what it left, both uncounted.
struct CounterCase
{
    const char* what;
    std::function<void()> before, call, after;
    // In the order allocations, frees, blocking waits.
    alloccount::Counts expected;
};

// An absolute deadline one second ago on the realtime clock, which the timed calls measure
// against. A free lock or semaphore is still taken despite it, and a condition wait that nobody
// signals returns at once, so no case holds up the test.
timespec past()
{
    timespec t {};
    clock_gettime (CLOCK_REALTIME, &t);
    t.tv_sec -= 1;
    return t;
}

// The same for calls that are given CLOCK_MONOTONIC. The two clocks have different starting
// points, so a time from one is no use as a deadline on the other.
timespec pastMonotonic()
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    t.tv_sec -= 1;
    return t;
}

// Made by their init calls: the static initialisers spell null pointers as 0.
pthread_mutex_t mutex = []
{
    pthread_mutex_t m;
    pthread_mutex_init (&m, nullptr);
    return m;
}();
pthread_cond_t condition = []
{
    pthread_cond_t c;
    pthread_cond_init (&c, nullptr);
    return c;
}();
pthread_rwlock_t rwlock = []
{
    pthread_rwlock_t l;
    pthread_rwlock_init (&l, nullptr);
    return l;
}();
// The spinlock and the semaphore are set up and destroyed by each case that uses them, so every
// such case starts from a fresh one.
pthread_spinlock_t spin;
sem_t semaphore;
// Has to stay 0: the wait in the table expects 1, and this mismatch is what makes it return
// instead of sleeping.
int futexWord = 0;
// Global because one step of a case starts the thread and another joins it. It must be joined
// before the case ends, since assigning to or destroying a joinable std::thread terminates the
// program.
std::thread signaller;

// For blocks from the malloc family only; those from operator new are released by the matching
// delete in their own case. Freeing null is allowed, so this also serves after a realloc to
// nothing.
void releaseHeld() { std::free (held); held = nullptr; }
void unlockMutex() { pthread_mutex_unlock (&mutex); }
// The same call releases a read lock and a write lock, so all the rwlock cases share it.
void unlockRw() { pthread_rwlock_unlock (&rwlock); }

// Builds the table, each row being name, before, call, after and expected counts. Calls that
// allocate are cleaned up in after, and calls that free get their block in before, so that one
// side of each pair stays out of the count. A new row must leave the shared mutex, rwlock and held
// pointer free for the next: a mutex left locked would make the following pthread_mutex_lock wait
// forever.
std::vector<CounterCase> counterCases()
{
    const auto none = [] {};
    const auto allocates = alloccount::Counts { 1, 0, 0 };
    const auto frees = alloccount::Counts { 0, 1, 0 };
    const auto locks = alloccount::Counts { 0, 0, 1 };
    const auto nothing = alloccount::Counts { 0, 0, 0 };
    // Provides a block before counting starts, so the realloc and free cases count only their own
    // call.
    const auto make = [] { held = std::malloc (16); keep (held); };
    return {
        { "malloc", none, [] { held = std::malloc (16); keep (held); }, releaseHeld, allocates },
        { "calloc", none, [] { held = std::calloc (4, 16); keep (held); }, releaseHeld, allocates },
        { "realloc of nothing", none, [] { held = std::realloc (nullptr, 16); keep (held); }, releaseHeld, allocates },
        { "realloc that grows", make, [] { held = std::realloc (held, 1 << 20); keep (held); }, releaseHeld, { 1, 1, 0 } },
        { "realloc to nothing", make, [] { held = std::realloc (held, 0); keep (held); }, releaseHeld, reallocToNothing },
        { "reallocarray", none, [] { held = reallocarray (nullptr, 4, 16); keep (held); }, releaseHeld, allocates },
        { "aligned_alloc", none, [] { held = std::aligned_alloc (64, 256); keep (held); }, releaseHeld, allocates },
        { "posix_memalign", none, [] { keep (posix_memalign (&held, 64, 256) == 0 ? held : nullptr); }, releaseHeld, allocates },
        { "memalign", none, [] { held = memalign (64, 256); keep (held); }, releaseHeld, allocates },
        { "valloc", none, [] { held = valloc (256); keep (held); }, releaseHeld, allocates },
        { "pvalloc", none, [] { held = pvalloc (256); keep (held); }, releaseHeld, allocates },
        { "free", make, [] { std::free (held); held = nullptr; }, none, frees },
        { "free of nothing", none, [] { std::free (nullptr); }, none, nothing },

        { "new", none, [] { held = ::operator new (16); keep (held); }, [] { ::operator delete (held); }, allocates },
        { "new[]", none, [] { held = ::operator new[] (16); keep (held); }, [] { ::operator delete[] (held); }, allocates },
        { "aligned new", none, [] { held = ::operator new (64, std::align_val_t (64)); keep (held); },
          [] { ::operator delete (held, std::align_val_t (64)); }, allocates },
        { "aligned new[]", none, [] { held = ::operator new[] (64, std::align_val_t (64)); keep (held); },
          [] { ::operator delete[] (held, std::align_val_t (64)); }, allocates },
        { "nothrow new", none, [] { held = ::operator new (16, std::nothrow); keep (held); }, [] { ::operator delete (held); }, allocates },
        { "nothrow new[]", none, [] { held = ::operator new[] (16, std::nothrow); keep (held); }, [] { ::operator delete[] (held); }, allocates },
        { "aligned nothrow new", none, [] { held = ::operator new (64, std::align_val_t (64), std::nothrow); keep (held); },
          [] { ::operator delete (held, std::align_val_t (64)); }, allocates },
        { "aligned nothrow new[]", none, [] { held = ::operator new[] (64, std::align_val_t (64), std::nothrow); keep (held); },
          [] { ::operator delete[] (held, std::align_val_t (64)); }, allocates },
        { "a new-expression of an over-aligned type", none, [] { held = new Wide(); keep (held); },
          [] { delete static_cast<Wide*> (held); }, allocates },
        { "delete", [] { held = ::operator new (16); }, [] { ::operator delete (held); }, none, frees },
        { "delete[]", [] { held = ::operator new[] (16); }, [] { ::operator delete[] (held); }, none, frees },
        { "sized delete", [] { held = ::operator new (16); }, [] { ::operator delete (held, 16); }, none, frees },
        { "sized delete[]", [] { held = ::operator new[] (16); }, [] { ::operator delete[] (held, 16); }, none, frees },
        { "aligned delete", [] { held = ::operator new (64, std::align_val_t (64)); },
          [] { ::operator delete (held, std::align_val_t (64)); }, none, frees },
        { "aligned delete[]", [] { held = ::operator new[] (64, std::align_val_t (64)); },
          [] { ::operator delete[] (held, std::align_val_t (64)); }, none, frees },
        { "sized aligned delete", [] { held = ::operator new (64, std::align_val_t (64)); },
          [] { ::operator delete (held, 64, std::align_val_t (64)); }, none, frees },
        { "sized aligned delete[]", [] { held = ::operator new[] (64, std::align_val_t (64)); },
          [] { ::operator delete[] (held, 64, std::align_val_t (64)); }, none, frees },
        { "nothrow delete", [] { held = ::operator new (16, std::nothrow); },
          [] { ::operator delete (held, std::nothrow); }, none, frees },
        { "nothrow delete[]", [] { held = ::operator new[] (16, std::nothrow); },
          [] { ::operator delete[] (held, std::nothrow); }, none, frees },
        { "aligned nothrow delete", [] { held = ::operator new (64, std::align_val_t (64), std::nothrow); },
          [] { ::operator delete (held, std::align_val_t (64), std::nothrow); }, none, frees },
        { "aligned nothrow delete[]", [] { held = ::operator new[] (64, std::align_val_t (64), std::nothrow); },
          [] { ::operator delete[] (held, std::align_val_t (64), std::nothrow); }, none, frees },

        // The framework's containers grow through realloc and free the block
        // they leave.
        { "a MidiBuffer that makes room", [] { held = new juce::MidiBuffer(); },
          [] { static_cast<juce::MidiBuffer*> (held)->ensureSize (4096); },
          [] { delete static_cast<juce::MidiBuffer*> (held); }, allocates },
        { "an AudioBuffer that grows", [] { held = new juce::AudioBuffer<float> (2, 16); },
          [] { static_cast<juce::AudioBuffer<float>*> (held)->setSize (2, 4096, true, false, false); },
          [] { delete static_cast<juce::AudioBuffer<float>*> (held); }, { 1, 1, 0 } },

        { "pthread_mutex_lock", none, [] { pthread_mutex_lock (&mutex); }, unlockMutex, locks },
        { "pthread_mutex_timedlock", none, [] { const auto t = past(); pthread_mutex_timedlock (&mutex, &t); }, unlockMutex, locks },
        { "pthread_mutex_clocklock", none, [] { const auto t = pastMonotonic(); pthread_mutex_clocklock (&mutex, CLOCK_MONOTONIC, &t); },
          unlockMutex, locks },
        { "pthread_mutex_trylock (not counted: it never waits)", none, [] { pthread_mutex_trylock (&mutex); }, unlockMutex, nothing },
        { "a juce::CriticalSection", none, [] { static juce::CriticalSection lock; const juce::ScopedLock sl (lock); }, none, locks },
        { "a std::mutex", none, [] { static std::mutex m; m.lock(); m.unlock(); }, none, locks },
        { "pthread_cond_wait",
          []
          {
              // Locked before the thread is started, so the signal cannot come before the wait.
              // Otherwise it would be lost and the wait could sleep forever. The wait returns with
              // the mutex held again, which is why the last step unlocks before it joins. One wait
              // is expected, this thread's own; the signaller's lock may fall in the same interval
              // and must not add to it.
              pthread_mutex_lock (&mutex);
              // Takes the mutex only once the wait below has let go of it.
              signaller = std::thread ([] { pthread_mutex_lock (&mutex); pthread_cond_signal (&condition); pthread_mutex_unlock (&mutex); });
          },
          [] { pthread_cond_wait (&condition, &mutex); },
          [] { pthread_mutex_unlock (&mutex); signaller.join(); }, locks },
        { "pthread_cond_timedwait", [] { pthread_mutex_lock (&mutex); },
          [] { const auto t = past(); pthread_cond_timedwait (&condition, &mutex, &t); }, unlockMutex, locks },
        { "pthread_cond_clockwait", [] { pthread_mutex_lock (&mutex); },
          [] { const auto t = pastMonotonic(); pthread_cond_clockwait (&condition, &mutex, CLOCK_MONOTONIC, &t); }, unlockMutex, locks },
        { "pthread_rwlock_rdlock", none, [] { pthread_rwlock_rdlock (&rwlock); }, unlockRw, locks },
        { "pthread_rwlock_wrlock", none, [] { pthread_rwlock_wrlock (&rwlock); }, unlockRw, locks },
        { "pthread_rwlock_timedrdlock", none, [] { const auto t = past(); pthread_rwlock_timedrdlock (&rwlock, &t); }, unlockRw, locks },
        { "pthread_rwlock_timedwrlock", none, [] { const auto t = past(); pthread_rwlock_timedwrlock (&rwlock, &t); }, unlockRw, locks },
        { "pthread_rwlock_clockrdlock", none, [] { const auto t = pastMonotonic(); pthread_rwlock_clockrdlock (&rwlock, CLOCK_MONOTONIC, &t); },
          unlockRw, locks },
        { "pthread_rwlock_clockwrlock", none, [] { const auto t = pastMonotonic(); pthread_rwlock_clockwrlock (&rwlock, CLOCK_MONOTONIC, &t); },
          unlockRw, locks },
        { "pthread_rwlock_tryrdlock (not counted)", none, [] { pthread_rwlock_tryrdlock (&rwlock); }, unlockRw, nothing },
        { "pthread_spin_lock", [] { pthread_spin_init (&spin, PTHREAD_PROCESS_PRIVATE); }, [] { pthread_spin_lock (&spin); },
          [] { pthread_spin_unlock (&spin); pthread_spin_destroy (&spin); }, locks },
        { "sem_wait", [] { sem_init (&semaphore, 0, 1); }, [] { sem_wait (&semaphore); }, [] { sem_destroy (&semaphore); }, locks },
        { "sem_timedwait", [] { sem_init (&semaphore, 0, 1); }, [] { const auto t = past(); sem_timedwait (&semaphore, &t); },
          [] { sem_destroy (&semaphore); }, locks },
        { "sem_clockwait", [] { sem_init (&semaphore, 0, 1); },
          [] { const auto t = pastMonotonic(); sem_clockwait (&semaphore, CLOCK_MONOTONIC, &t); }, [] { sem_destroy (&semaphore); }, locks },
        { "sem_trywait (not counted)", [] { sem_init (&semaphore, 0, 1); }, [] { sem_trywait (&semaphore); },
          [] { sem_destroy (&semaphore); }, nothing },
        // The word is not what the wait expects, so the kernel returns at once.
        { "a futex wait", none, [] { syscall (SYS_futex, &futexWord, FUTEX_WAIT_PRIVATE, 1, nullptr, nullptr, 0); }, none, locks },
        { "a futex wake (not counted)", none, [] { syscall (SYS_futex, &futexWord, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }, none,
          nothing },
    };
}
} // namespace

TEST (RealtimeSafety, CounterSeesEveryWayOfAllocatingAndWaiting)
{
    // The instrument itself must work, or the tests around it prove nothing:
    // each call it replaces counted exactly once, in every build, and a
    // replacement that could not be put in place fails here.
    ASSERT_STREQ (alloccount::installProblem(), nullptr);
    // The table is built in full before the first scope opens, so its own allocations are not
    // counted. It lives until the loop ends.
    for (const auto& c : counterCases())
    {
        c.before();
        // Declared outside the scope so that the numbers outlive it.
        alloccount::Counts counts;
        {
            alloccount::Scope scope;
            c.call();
            counts = scope.counts();
        }
        // Runs before the checks, so the shared locks and memory are released whatever the counts
        // turn out to be.
        c.after();
        // EXPECT rather than ASSERT, so that one wrong case does not hide those after it; the name
        // tells which one failed.
        EXPECT_EQ (counts.allocations, c.expected.allocations) << c.what;
        EXPECT_EQ (counts.frees, c.expected.frees) << c.what;
        EXPECT_EQ (counts.blockingLocks, c.expected.blockingLocks) << c.what;
    }
}

TEST (RealtimeSafety, FullScenarioNeitherAllocatesFreesNorBlocks)
{
    // Declared before the harness, so the processor is destroyed first, while the folder object
    // still exists.
    testsignals::TempFolder tmp;
    ProcessorHarness h;
    auto& p = *h.proc;

    // Voices on every slot, choke, MIDI IN, recording, learning and calibration,
    // hits dense enough that all sixteen voices are taken and stolen.
    std::vector<juce::File> files;
    for (int k = 0; k < 3; ++k)
    {
        // One second of stereo at a constant level: 0.05, 0.10 and 0.15 for the three files.
        juce::AudioBuffer<float> b (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.05f * (float) (k + 1), 48000);
        files.push_back (tmp.dir.getChildFile ("s" + juce::String (k) + ".wav"));
        ASSERT_TRUE (testsignals::writeWav (files.back(), b, 48000.0, 32));
    }

    long allocations = 0, frees = 0, locks = 0;
    int hits = 0;
    // The same processor is prepared again for each rate, so a change of sample rate on a used
    // instance is covered as well. The files stay at 48000, which differs from the other two
    // rates.
    for (double rate : { 48000.0, 44100.0, 96000.0 })
    {
        // Outside the audio callback: preparing, loading and arming may allocate.
        p.prepareToPlay (rate, 1024);
        // The slots share the three files in turn: slot 3 gets the first one again.
        for (int s = 0; s < kNumSlots; ++s)
            p.loadSample (s, files[(size_t) s % files.size()]);
        // Waits for up to ten seconds and stops as soon as no slot reports loading. The counter is
        // unsigned, so the difference stays right even if it wraps round in between.
        const auto start = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() - start < 10000)
        {
            // Delivers a pending asynchronous update on this thread, which is busy in this loop
            // and so would not get to it through a message loop.
            p.handleUpdateNowIfNeeded();
            bool busy = false;
            for (int s = 0; s < kNumSlots; ++s)
                busy = busy || p.getSlotInfo (s).loading;
            if (! busy)
                break;
            juce::Thread::sleep (1);
        }
        // Done after loading and before the first block, so that arming stays outside the measured
        // calls.
        p.setRecording (true);
        h.set (ParamIds::sampler, 1.0f);
        h.set (ParamIds::midiIn, 1.0f);
        h.set (ParamIds::retrigger, 5.0f);
        h.set (ParamIds::align, 1.0f);
        p.learnCommand = 1;
        p.calibrationCommand = 1;

        juce::AudioBuffer<float> block (2, 1024);
        juce::MidiBuffer midi;
        midi.ensureSize (16384);
        // Seeded anew for each rate, so all three begin from the same random sequence.
        std::mt19937 rng (17);
        for (int n = 0; n < 600; ++n)
        {
            // Gives 0 to 1024, both included, and so never more than prepareToPlay was told to
            // expect.
            const int size = (int) (rng() % 1025);
            block.setSize (2, size, false, false, true);
            block.clear();
            // Single samples between 0.3 and 0.894 on the first channel only. A full block of 1024
            // gets them at 0, 373 and 746, while a block of 373 or fewer gets just one.
            for (int i = 0; i < size; i += 373)
                block.setSample (0, i, 0.3f + 0.6f * (float) (rng() % 100) / 100.0f);
            midi.clear();
            // An empty block has no position to put a note at, and the remainder by zero would be
            // undefined. The velocity runs from 1 to 127, since 0 would turn the note-on into a
            // note-off.
            if (size > 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) (1 + rng() % 127)), (int) (rng() % (unsigned) size));
            h.set (ParamIds::choke, (float) (n % 2));
            // Changes every 50 blocks, while choke flips on each one, so both choke settings meet
            // both fingerprint settings.
            h.set (ParamIds::fingerprint, (float) ((n / 50) % 2));
            // Halfway through, so each rate has a stretch under either command.
            if (n == 300)
                p.learnCommand = 2;

            // Lives until the end of the iteration; everything that may allocate has to come
            // before it.
            alloccount::Scope scope;
            p.processBlock (block, midi);
            allocations += scope.counts().allocations;
            frees += scope.counts().frees;
            locks += scope.counts().blockingLocks;
        }
        hits += p.hitCount.load();
        // Stopped before the next rate is prepared, so preparing never happens with recording
        // switched on.
        p.setRecording (false);
    }

    EXPECT_GT (hits, 100);
    // Shows that slots were really triggered, without which the zero counts would say nothing
    // about the sampler.
    EXPECT_GT (p.slotTriggerCount.load(), 100);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_EQ (locks, 0);
}

TEST (RealtimeSafety, ManyNotesPendingOnDifferentKeysNeitherAllocateNorFree)
{
    // Hits as close as the shortest retrigger time and its decaying bar let
    // equal clicks through, each on a key and channel of its own, with the
    // longest note: sixty note-offs wait at once, for seconds on end, and none
    // of it touches the heap.
    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (48000.0, 1024);
    h.set (ParamIds::retrigger, 5.0f);
    // 500 ms is 24000 samples at 48 kHz. With a hit every 400 samples, 24000 / 400 = 60 notes are
    // waiting for their end once the first half second has passed.
    h.set (ParamIds::noteLen, 500.0f);

    constexpr int spacing = 400; // one hit per block
    juce::AudioBuffer<float> block (2, spacing);
    juce::MidiBuffer midi;
    midi.ensureSize (16384);
    long allocations = 0, frees = 0, locks = 0;
    int mostPending = 0;
    std::vector<testsignals::MidiEvent> sent;
    // Four seconds of audio: 192000 / 400 = 480 blocks.
    for (int hit = 0; hit < 48000 * 4 / spacing; ++hit)
    {
        // Notes run from 20 to 119 and channels from 1 to 16. A pair comes back only after 400
        // hits, the least common multiple of 100 and 16: hit 100 has note 20 again, but on channel
        // 5 instead of 1. With 60 notes waiting, no two of them share key and channel.
        h.set (ParamIds::note, (float) (20 + hit % 100));
        h.set (ParamIds::channel, (float) (1 + hit % 16));
        block.clear();
        // The click sits at the same place in each block, so hits are exactly one block length
        // apart.
        block.setSample (0, 10, 0.9f);
        block.setSample (1, 10, 0.9f);
        midi.clear();
        {
            alloccount::Scope scope;
            p.processBlock (block, midi);
            allocations += scope.counts().allocations;
            frees += scope.counts().frees;
            locks += scope.counts().blockingLocks;
        }
        // Read after each block, outside the scope; the largest value is the one compared at the
        // end.
        mostPending = std::max (mostPending, (int) p.getPendingNoteOffCount());
        // Copied here because push_back may allocate. Three bytes are read from each message,
        // which suits note-ons and note-offs. The block's start is added to make the positions
        // absolute: offset 10 in block 2 becomes 810.
        for (const auto m : midi)
            sent.push_back ({ (int64_t) hit * spacing + m.samplePosition, m.data[0], m.data[1], m.data[2] });
    }

    // Exact, not a lower bound: each click must give one hit. A missed one would also leave fewer
    // notes waiting than the next check asks for.
    EXPECT_EQ (p.hitCount.load(), 48000 * 4 / spacing);
    EXPECT_EQ (mostPending, 24000 / spacing);
    expectValidMidiStream (sent);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_EQ (locks, 0);
}
