#include "AllocationGuard.h"
#include "OpenShifter.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
/** Remembers what it was told, in fixed storage. */
struct Recorder : PsolaShifter::AnalysisObserver
{
    void analysed (const PsolaShifter& s, std::int64_t sampleIndex) noexcept override
    {
        if (calls < (int) indices.size())
        {
            indices[(size_t) calls] = sampleIndex;
            writtenAtCall[(size_t) calls] =
                static_cast<const OpenShifter&> (s).written; // the test runs an OpenShifter
        }
        ++calls;
    }
    std::vector<std::int64_t> indices = std::vector<std::int64_t> (4096), writtenAtCall = indices;
    int calls = 0;
};
} // namespace

// The consumers of the analyses (the pitch graph, live detection) hang on this hook: it must tell them
// of every analysis, once, at the right sample, and change nothing the engine computes.
TEST (PsolaShifterObserver, ToldOfEveryAnalysisWithoutChangingAnOutputBit)
{
    const auto voice = TestSignals::sungVoice (44100.0, 3.0);
    std::vector<float> outputs[2];
    Recorder recorder;
    for (int observed = 0; observed < 2; ++observed)
    {
        OpenShifter s;
        bool degrees[24] = {}, bypass[24] = {};
        for (int k = 0; k < 24; k += 2)
            degrees[k] = true;
        s.setScale (degrees, bypass, 261.6255653005986);
        s.perBlock.vibratoCents = 20.0f;
        s.prepare (44100.0, 512);
        if (observed == 1)
            s.setObserver (&recorder);
        auto x = voice;
        for (size_t i = 0; i < x.size(); i += 333)
        {
            AllocationGuard guard;
            s.process (x.data() + i, (int) std::min<size_t> (333, x.size() - i));
            ASSERT_EQ (guard.count(), 0u);
        }
        outputs[observed] = x;
    }
    EXPECT_EQ (std::memcmp (outputs[0].data(), outputs[1].data(), outputs[0].size() * sizeof (float)), 0);

    // One call per hop of 132 samples; each names the newest sample it saw, the last one written.
    EXPECT_EQ (recorder.calls, (int) voice.size() / 132);
    for (int i = 0; i < std::min (recorder.calls, 4096); ++i)
    {
        ASSERT_EQ (recorder.indices[(size_t) i], 132LL * (i + 1) - 1) << "call " << i;
        ASSERT_EQ (recorder.writtenAtCall[(size_t) i], recorder.indices[(size_t) i] + 1);
    }
}
