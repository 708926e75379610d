#include "core/detect/LiveDetection.h"

#include "core/detect/DetectCatalogue.h"
#include "engine/PeriodTracker.h"

void LiveDetection::prepare (double analysesPerSecond)
{
    const auto& entries = DetectCatalogue::entries();
    detector.prepare (entries.data(), (int) entries.size(), analysesPerSecond);
    detector.liveEvaluation = true;
    publishedRound = detector.result().round;
    prepared = true;
    restart.store (true);
}

void LiveDetection::analysed (const PeriodTracker& tracker) noexcept
{
    if (!prepared || !enabled.load (std::memory_order_relaxed))
        return;
    if (restart.load (std::memory_order_relaxed) && restart.exchange (false, std::memory_order_acquire))
        detector.reset();

    const bool voiced = tracker.outputValid && tracker.outputPeriod > 0.0;
    detector.push (voiced ? tracker.sampleRate / tracker.outputPeriod : 0.0, tracker.confidence);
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
    writeSlot = middleSlot.exchange (writeSlot | freshBit, std::memory_order_acq_rel) & (freshBit - 1);
}

const Detect::Result& LiveDetection::latest()
{
    if ((middleSlot.load (std::memory_order_relaxed) & freshBit) != 0)
        readSlot = middleSlot.exchange (readSlot, std::memory_order_acq_rel) & (freshBit - 1);
    return slots[(size_t) readSlot];
}
