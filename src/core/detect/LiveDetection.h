#pragma once

#include "core/SpscQueue.h"
#include "engine/detect/MaqamDetector.h"
#include "engine/detect/timeline/SectionFollower.h"

#include <array>
#include <atomic>
#include <cstdint>

struct PeriodTracker;

/** The processor's live maqam detection: while it is enabled, every tracker analysis of the audio
    thread feeds a detector whose evaluation runs in bounded slices (see MaqamDetector); each finished
    round is published through a triple buffer, so the editor always reads a whole result, never a
    half-written one, and neither side waits for the other.

    Threads: prepare() on the thread that prepares the processor (it allocates); analysed() on the
    audio thread only (never allocates, locks or waits); setEnabled() from any thread; latest() from
    one reader thread (the message thread). Enabling again starts from nothing.

    Beside the whole take, the section the recent phrases are in (SectionFollower): the audio thread
    queues each analysis, and the message thread takes them from the queue (updateRecent()), so the
    audio thread never scores phrases. */
class LiveDetection
{
public:
    void prepare (double analysesPerSecond);

    /** Audio thread: one tracker analysis. Costs one atomic load while disabled. */
    void analysed (const PeriodTracker& tracker) noexcept;

    void setEnabled (bool shouldDetect);
    bool isEnabled() const { return enabled.load (std::memory_order_relaxed); }

    /** The newest published result (a consistent copy owned by the reader). */
    const Detect::Result& latest();

    /** Steady pitch the detector needs before it proposes anything (the panel's progress counts to it). */
    double stableSecondsNeeded() const { return detector.minStableSeconds; }

    /** Message thread: takes the analyses queued since the last call into the recent section. The
        singer's grid is the whole take's tuning once it is known (not uncertain), else tuningHz (the
        processor's); appliedTonicCents is the applied maqam's tonic (see SectionFollower::setReference),
        appliedSteps and appliedRootCents the steps that are on (SectionFollower::setApplied). */
    void updateRecent (double tuningHz, double appliedTonicCents, std::uint32_t appliedSteps = 0,
                       double appliedRootCents = 0.0);
    /** Message thread: the section the recent phrases are in (not known until enough was heard). */
    const SectionFollower::Recent& recent() const { return section.recent(); }
    /** Message thread: analyses taken by updateRecent() since prepare(), in seconds; never goes back. */
    double recentClockSeconds() const { return recentRate > 0.0 ? (double) recentTaken / recentRate : 0.0; }

private:
    MaqamDetector detector;
    bool prepared = false;
    std::atomic<bool> enabled{false};
    std::atomic<bool> restart{false};
    std::uint32_t publishedRound = 0;

    // Triple buffer: the writer fills slots[writeSlot], then swaps it with the middle one and marks it
    // fresh; the reader swaps its slot with the middle one when fresh. Indices live in the low bits.
    static constexpr int freshBit = 4;
    std::array<Detect::Result, 3> slots{};
    int writeSlot = 0;
    std::atomic<int> middleSlot{1};
    int readSlot = 2;

    void publish (const Detect::Result& result) noexcept;

    /** One analysis on its way to the recent phrases; a negative confidence marks a restart. */
    struct Analysis
    {
        float hz = 0.0f, confidence = 0.0f;
    };
    SpscQueue<Analysis, 8192> recentQueue; // about 25 s at a 3 ms hop: the message thread may stall
    std::atomic<double> analysesRate{0.0};
    // Message thread only.
    SectionFollower section;
    double recentRate = 0.0;
    std::int64_t recentTaken = 0;
};
