#include "core/graph/PitchRecordFifo.h"
#include "OpenShifter.h"

#include <gtest/gtest.h>

#include <atomic>

#include <cmath>
#include <memory>
#include <thread>

namespace
{
PitchRecord numbered (int i)
{
    PitchRecord r;
    r.seconds = i * 0.003;
    r.detectedHz = (float) (100 + i);
    r.targetStep = i % 24;
    r.voiced = i % 3 != 0;
    return r;
}
} // namespace

TEST (PitchRecordFifo, EmptyFullAndWrappingKeepOrderAndDropTheNewest)
{
    auto fifo = std::make_unique<PitchRecordFifo>();
    PitchRecord out;
    EXPECT_FALSE (fifo->pop (out)) << "a new queue is empty";

    // Several laps around the slots: what comes out is what went in, in order, and a full queue drops
    // the record pushed into it (the older ones stay).
    int pushed = 0, popped = 0;
    for (int lap = 0; lap < 5; ++lap)
    {
        while (fifo->push (numbered (pushed)))
            ++pushed;
        EXPECT_EQ (fifo->size(), PitchRecordFifo::capacity);
        EXPECT_FALSE (fifo->push (numbered (-1)));

        const int take = lap % 2 == 0 ? (int) PitchRecordFifo::capacity / 3 : (int) PitchRecordFifo::capacity;
        for (int k = 0; k < take; ++k, ++popped)
        {
            ASSERT_TRUE (fifo->pop (out));
            ASSERT_EQ (out.detectedHz, (float) (100 + popped)) << "record " << popped;
            ASSERT_EQ (out.targetStep, popped % 24);
            ASSERT_EQ (out.voiced, popped % 3 != 0);
        }
    }
    while (fifo->pop (out))
        ++popped;
    EXPECT_EQ (popped, pushed);
    EXPECT_EQ (fifo->size(), 0u);
}

TEST (PitchRecordFifo, TwoThreadsLoseNothingButWhatAFullQueueDrops)
{
    auto fifo = std::make_unique<PitchRecordFifo>();
    constexpr int total = 200000;
    std::atomic<int> dropped{-1}; // set once the producer is done
    std::thread producer (
        [&]
        {
            int n = 0;
            for (int i = 0; i < total; ++i)
                if (!fifo->push (numbered (i)))
                    ++n;
            dropped = n;
        });

    // Records arrive whole and in time order; only the dropped ones are missing.
    int received = 0;
    double lastSeconds = -1.0;
    bool ordered = true, whole = true;
    PitchRecord r;
    for (;;)
    {
        const bool finished = dropped.load() >= 0; // read before popping: nothing can follow it then
        if (!fifo->pop (r))
        {
            if (finished)
                break;
            std::this_thread::yield();
            continue;
        }
        const int i = (int) std::lround (r.seconds / 0.003);
        ordered = ordered && r.seconds > lastSeconds;
        whole =
            whole && r.detectedHz == (float) (100 + i) && r.targetStep == i % 24 && r.voiced == (i % 3 != 0);
        lastSeconds = r.seconds;
        ++received;
    }
    producer.join();
    EXPECT_TRUE (ordered);
    EXPECT_TRUE (whole);
    EXPECT_EQ (received + dropped.load(), total);
}

TEST (PitchRecordFifo, RecordOfAnAnalysisCarriesTheRatioWithVibrato)
{
    OpenShifter s;
    s.sampleRate = 48000.0;
    s.voiced = true;
    s.detectedHz = 220.0;
    s.lastDegree = 7;
    s.ratio = std::exp2 (30.0 / 1200.0);

    // Vibrato of 20 cents at a quarter of its cycle adds its whole depth; without vibrato none.
    s.perBlock.vibratoCents = 20.0f;
    s.vibratoPhase = std::acos (0.0);
    auto r = pitchRecordOf (s, 96000);
    EXPECT_DOUBLE_EQ (r.seconds, 2.0);
    EXPECT_FLOAT_EQ (r.detectedHz, 220.0f);
    EXPECT_EQ (r.targetStep, 7);
    EXPECT_TRUE (r.voiced);
    EXPECT_NEAR (1200.0 * std::log2 (r.ratio), 50.0, 0.01);

    s.perBlock.vibratoCents = 0.0f;
    EXPECT_NEAR (1200.0 * std::log2 (pitchRecordOf (s, 0).ratio), 30.0, 0.01);

    // Released: no pitch, whatever the ratio still is.
    s.voiced = false;
    s.detectedHz = 0.0;
    r = pitchRecordOf (s, 0);
    EXPECT_FALSE (r.voiced);
    EXPECT_EQ (r.detectedHz, 0.0f);
}
