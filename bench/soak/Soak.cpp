// Soak: an hour of generated audio (tones, glides, noise, silences) through the processor, with a
// random parameter change every few blocks, in normal and in low-latency mode. Each mode runs twice:
// with every parameter automated, and with amount (and vibrato, formant) held at 0 while the rest are
// automated. Checks that every sample is finite, that memory does not grow, and, in the second run,
// that the last minute is the input delayed by exactly the reported latency: after an hour the read
// head has not drifted by a sample.
// Not a ctest: run bench/soak.sh (about as long as the figures below say). Exit 1 on any failure.
#include "SoakSignal.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

/** A field of /proc/self/status in kB (VmRSS now, VmHWM the peak). */
long statusKb (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stol (line.substr (std::string (field).size() + 1));
    return -1;
}

void setPlain (TuneProcessor& p, const char* id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

struct Result
{
    bool ok = true;
    long long nonFinite = 0;
    double worstDelayedError = 0.0, comparedEnergy = 0.0;
    int latency = 0;
    long rssAfterFirstMinuteKb = 0, rssAtEndKb = 0;
    double cpuSeconds = 0.0;
};

/** The parameters held at a neutral value in the amount-0 run: the pitch then never moves. */
bool heldInNeutralRun (const juce::String& id)
{
    return id == TuneParameters::amount || id == TuneParameters::vibrato || id == TuneParameters::formant;
}

Result soak (double minutes, bool lowLatency, bool neutral, unsigned seed)
{
    Result r;
    TuneProcessor p;
    p.setPlayConfigDetails (2, 2, rate, blockSize);
    p.prepareToPlay (rate, blockSize);
    setPlain (p, TuneParameters::lowLatency, lowLatency ? 1.0f : 0.0f);
    if (neutral)
    {
        setPlain (p, TuneParameters::amount, 0.0f);
        setPlain (p, TuneParameters::vibrato, 0.0f);
        setPlain (p, TuneParameters::formant, 0.0f);
    }

    SoakSignal signal (rate, seed);
    std::mt19937 rng (seed * 7 + 1);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto& params = p.getParameters();

    // The input of the last few thousand samples, to compare with the delayed output.
    constexpr int historySize = 1 << 16;
    std::vector<float> history ((size_t) historySize, 0.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const long long total = (long long) (minutes * 60.0 * rate);
    const long long compareFrom = neutral ? total - (long long) (60.0 * rate) : total; // the last minute
    const long long minute = (long long) (60.0 * rate);

    const auto start = std::chrono::steady_clock::now();
    for (long long at = 0; at < total; at += blockSize)
    {
        if (rng() % 4 == 0)
        {
            // Any parameter but the mode (and the held ones), at any value in its range.
            auto* param = params[(int) (rng() % (unsigned) params.size())];
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
            if (id != TuneParameters::lowLatency && !(neutral && heldInNeutralRun (id)))
                param->setValueNotifyingHost (unit (rng));
        }

        for (int i = 0; i < blockSize; ++i)
        {
            const float x = signal.next();
            history[(size_t) ((at + i) & (historySize - 1))] = x;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        p.processBlock (buffer, midi);
        r.latency = p.getLatencySamples();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float y = buffer.getSample (ch, i);
                if (!std::isfinite (y))
                    ++r.nonFinite;
                const long long n = at + i;
                if (n >= compareFrom)
                {
                    const float x = history[(size_t) ((n - r.latency) & (historySize - 1))];
                    r.worstDelayedError = std::max (r.worstDelayedError, (double) std::abs (y - x));
                    r.comparedEnergy += (double) x * x;
                }
            }

        if (at < minute && at + blockSize >= minute)
            r.rssAfterFirstMinuteKb = statusKb ("VmRSS:");
    }
    r.cpuSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    r.rssAtEndKb = statusKb ("VmRSS:");

    // Equal up to the interpolation table's rounding (a whole sample off would be far larger).
    constexpr double tolerance = 1.0e-6;
    constexpr long allowedGrowthKb = 1024;
    r.ok = r.nonFinite == 0 && (!neutral || (r.worstDelayedError < tolerance && r.comparedEnergy > 1.0)) &&
           r.rssAtEndKb - r.rssAfterFirstMinuteKb < allowedGrowthKb;
    return r;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const double minutes = argc > 1 ? std::atof (argv[1]) : 60.0;
    if (!(minutes >= 3.0))
    {
        std::fprintf (stderr, "usage: %s [minutes >= 3, default 60]\n", argv[0]);
        return 2;
    }

    bool allOk = true;
    for (const bool low : {false, true})
        for (const bool neutral : {false, true})
        {
            const auto r = soak (minutes, low, neutral, (low ? 2u : 1u) + (neutral ? 10u : 0u));
            std::printf ("%-11s %-11s %.0f min of audio in %.1f s (%.4f of real time): non-finite %lld, "
                         "latency %d, ",
                         low ? "low latency" : "normal", neutral ? "amount 0" : "all moving", minutes,
                         r.cpuSeconds, r.cpuSeconds / (minutes * 60.0), r.nonFinite, r.latency);
            if (neutral)
                std::printf ("last minute vs input delayed by the latency: worst %.2e (energy %.0f), ",
                             r.worstDelayedError, r.comparedEnergy);
            std::printf ("RSS %ld -> %ld kB  %s\n", r.rssAfterFirstMinuteKb, r.rssAtEndKb,
                         r.ok ? "ok" : "FAILED");
            allOk = allOk && r.ok;
        }
    std::printf ("peak RSS %ld kB\n", statusKb ("VmHWM:"));
    return allOk ? 0 : 1;
}
