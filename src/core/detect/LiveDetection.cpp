/*
 * Feeds each tracker analysis, on the audio thread, into a whole-session detector and a queue of
 * recent analyses. The detector's results pass through a three-slot exchange, so the message
 * thread reads the newest result without locking. The message thread drains the queue in
 * updateRecent to score the recent section. A restart, requested by prepare or by enabling, resets
 * the detector. It also queues a marker that resets the section at the same point.
 */
#include "core/detect/LiveDetection.h"

#include "core/detect/DetectCatalogue.h"
#include "engine/PeriodTracker.h"

#include <cmath>

void LiveDetection::prepare (double analysesPerSecond)
{
    const auto& entries = DetectCatalogue::entries();
    detector.prepare (entries.data(), (int) entries.size(), analysesPerSecond);
    detector.liveEvaluation = true;
    publishedRound = detector.result().round;
    prepared = true;
    analysesRate.store (analysesPerSecond);
    restart.store (true);
}

void LiveDetection::analysed (const PeriodTracker& tracker) noexcept
{
    if (!prepared || !enabled.load (std::memory_order_relaxed))
        return;
    // The relaxed load keeps the common case free of a read-modify-write. The marker's negative
    // confidence tells updateRecent to reset the section.
    if (restart.load (std::memory_order_relaxed) && restart.exchange (false, std::memory_order_acquire))
    {
        detector.reset();
        recentQueue.push ({0.0f, -1.0f});
    }

    const bool voiced = tracker.outputValid && tracker.outputPeriod > 0.0;
    // Unvoiced analyses go in as 0 Hz, so both consumers see the gaps. At 48000 Hz, a period of
    // 218.18 samples gives 220 Hz.
    const double hz = voiced ? tracker.sampleRate / tracker.outputPeriod : 0.0;
    detector.push (hz, tracker.confidence);
    recentQueue.push ({(float) hz, (float) tracker.confidence});
    if (detector.result().round != publishedRound)
    {
        publishedRound = detector.result().round;
        publish (detector.result());
    }
}

void LiveDetection::setEnabled (bool shouldDetect)
{
    if (shouldDetect && !enabled.load())
        restart.store (true, std::memory_order_release);
    enabled.store (shouldDetect);
}

void LiveDetection::publish (const Detect::Result& result) noexcept
{
    slots[(size_t) writeSlot] = result;
    // The writer fills its own slot and swaps it into the middle with freshBit set. It takes back
    // the old middle, with the bit masked off, as its next slot.
    writeSlot = middleSlot.exchange (writeSlot | freshBit, std::memory_order_acq_rel) & (freshBit - 1);
}

const Detect::Result& LiveDetection::latest()
{
    // The reader swaps only when the middle is fresh. Handing back its own index without the bit
    // clears the flag.
    if ((middleSlot.load (std::memory_order_relaxed) & freshBit) != 0)
        readSlot = middleSlot.exchange (readSlot, std::memory_order_acq_rel) & (freshBit - 1);
    return slots[(size_t) readSlot];
}

void LiveDetection::updateRecent (double tuningHz, double appliedTonicCents, std::uint32_t appliedSteps,
                                  double appliedRootCents)
{
    const double rate = analysesRate.load();
    if (rate <= 0.0)
        return;
    if (rate != recentRate)
    {
        // Prepared here, on the only thread that uses it, so a processor prepared again from another
        // thread never reallocates it under a phrase being scored.
        const auto& entries = DetectCatalogue::entries();
        section.prepare (entries.data(), (int) entries.size(), rate);
        // Aligns the count with the clock: 2 seconds at 100 analyses per second gives 200.
        recentTaken = (std::int64_t) std::llround (recentClockSeconds() * rate);
        recentRate = rate;
    }
    const auto& whole = latest();
    const bool wholeKnown = whole.numCandidates > 0 && !whole.uncertain;
    section.setReference (wholeKnown ? whole.candidates[0].tuningHz : tuningHz, appliedTonicCents);
    section.setApplied (appliedSteps, appliedRootCents);
    Analysis a;
    while (recentQueue.pop (a))
    {
        // This is the restart marker queued by analysed().
        if (a.confidence < 0.0f)
        {
            section.reset();
            continue;
        }
        ++recentTaken;
        section.push (a.hz, a.confidence);
    }
}
