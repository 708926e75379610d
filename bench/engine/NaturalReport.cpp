#include "BayatiRun.h"
#include "NaturalMeasure.h"
#include "NaturalTakes.h"
#include "VoiceWithTruth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The natural correction against its goals, measured spectrally (independently of the engine): a phrase of
// 26 notes sung 20-45 cents off Bayati on D with a +-40 cent, 6 Hz vibrato, and trills and mordents,
// corrected at Natural 0 (the correction as it always was), 50 and 100, default speed, both latency modes.
// Runs once:
//
//     mirvane_engine_bench --benchmark_filter=naturalCorrection
namespace
{
constexpr double rate = 44100.0;
constexpr double vibratoHz = 6.0;

VoiceWithTruth::Take sungPhrase (std::vector<double>& stepHz, double depthCents, double hz)
{
    VoiceWithTruth::Voice voice;
    voice.vibratoCents = 2.0 * depthCents; // peak to peak
    voice.vibratoHz = hz;
    return VoiceWithTruth::phrase (rate, NaturalTakes::bayatiPhrase (stepHz), 5, voice);
}

struct PhraseFigures
{
    double medianDepth = 0.0, worstDepth = 1e9;   ///< vibrato kept, share of the sung spread
    double medianCentre = 0.0, worstCentre = 0.0; ///< note centre off its step, cents
};

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
    return v[v.size() / 2];
}

/** The CPU time of correcting the take at Natural 100 as a share of the time at Natural 0: runs alternate
    (off, on, off, on ...) and each side counts its least time, so that other work on the machine weighs on
    both alike and as little as can be. */
double cpuRatio (const VoiceWithTruth::Take& take, bool lowLatency)
{
    double least[2] = {1e9, 1e9};
    for (int k = 0; k < 16; ++k)
    {
        BayatiRun run;
        run.lowLatency = lowLatency;
        run.natural = (float) (k % 2);
        const auto began = std::chrono::steady_clock::now();
        const auto out = run.correct (take.samples);
        benchmark::DoNotOptimize (out.data());
        least[k % 2] = std::min (
            least[k % 2], std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count());
    }
    return least[1] / least[0];
}

PhraseFigures vibratoPhrase (const VoiceWithTruth::Take& take, const std::vector<double>& stepHz,
                             const BayatiRun& run, double hz)
{
    PhraseFigures f;
    const auto out = run.correct (take.samples);
    std::vector<double> depths, centres;
    for (size_t k = 0; k < take.notes.size(); ++k)
    {
        const auto& n = take.notes[k];
        // Whole cycles of the vibrato from 0.1 s after the glide, ending at least 0.05 s before the note
        // does: the mean of a part cycle would count some vibrato as centre.
        const size_t start = n.start + (size_t) (0.1 * rate);
        const double cycles =
            std::max (1.0, std::floor ((double) (n.end - (size_t) (0.05 * rate) - start) / rate * hz));
        const size_t end = start + (size_t) (cycles / hz * rate);
        const auto in = NaturalMeasure::centsTrack (take.samples, rate, start, end, stepHz[k]);
        const auto corrected = NaturalMeasure::centsTrack (out, rate, start, end, stepHz[k]);
        const double depth = NaturalMeasure::spread (corrected) / NaturalMeasure::spread (in);
        const double centre = std::abs (NaturalMeasure::mean (corrected));
        depths.push_back (depth);
        centres.push_back (centre);
        f.worstDepth = std::min (f.worstDepth, depth);
        f.worstCentre = std::max (f.worstCentre, centre);
        if (std::getenv ("MIRVANE_NATURAL_NOTES") != nullptr)
            std::printf ("  note %2zu %7.1f Hz: depth %4.0f%% centre %6.2f (sung %6.2f)\n", k, stepHz[k],
                         100.0 * depth, NaturalMeasure::mean (corrected), NaturalMeasure::mean (in));
    }
    f.medianDepth = median (depths);
    f.medianCentre = median (centres);
    return f;
}

struct OrnamentFigures
{
    double correlation = 0.0, depth = 0.0;
};

OrnamentFigures ornament (const NaturalTakes::Ornament& o, const BayatiRun& run)
{
    const auto out = run.correct (o.samples);
    const auto in = NaturalMeasure::centsTrack (o.samples, rate, o.start, o.end, o.lowStepHz);
    const auto corrected = NaturalMeasure::centsTrack (out, rate, o.start, o.end, o.lowStepHz);
    return {NaturalMeasure::correlation (in, corrected),
            NaturalMeasure::extent (corrected) / NaturalMeasure::extent (in)};
}

void naturalCorrection (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<double> stepHz;
        const auto phrase = sungPhrase (stepHz, 40.0, vibratoHz);
        const NaturalTakes::Ornament ornaments[] = {
            NaturalTakes::trill (rate, 14, 16, 8.0, 1.0, 10.0), // A-Bb, a semitone
            NaturalTakes::trill (rate, 0, 3, 8.0, 1.0, 10.0),   // D-E half-flat, three quarter tones
            NaturalTakes::mordent (rate, 0, 3, 10.0),
        };
        const char* ornamentNames[] = {"trill A-Bb", "trill D-Ehf", "mordent D"};

        std::printf ("\nNatural correction, 44.1 kHz, default speed (90: 5 ms), Bayati on D; pitch measured "
                     "spectrally.\nPhrase: 26 notes sung 20-45 c off with +-40 c 6 Hz vibrato. Ornaments "
                     "sung 10 c sharp, trills 8 Hz.\n\n");
        std::printf ("%-6s %-7s | %7s %7s %7s %7s | %-22s %-22s %-22s\n", "mode", "natural", "depth", "worst",
                     "centre", "worst", ornamentNames[0], ornamentNames[1], ornamentNames[2]);
        std::printf ("%-6s %-7s | %7s %7s %7s %7s | %-22s %-22s %-22s\n", "", "", "kept", "depth", "c",
                     "centre c", "corr  depth", "corr  depth", "corr  depth");
        for (bool lowLatency : {false, true})
        {
            for (float natural : {0.0f, 0.5f, 1.0f})
            {
                BayatiRun run;
                run.lowLatency = lowLatency;
                run.natural = natural;
                const auto f = vibratoPhrase (phrase, stepHz, run, vibratoHz);
                std::printf ("%-6s %6.0f%% | %6.0f%% %6.0f%% %7.2f %7.2f |", lowLatency ? "low" : "normal",
                             100.0 * natural, 100.0 * f.medianDepth, 100.0 * f.worstDepth, f.medianCentre,
                             f.worstCentre);
                for (const auto& o : ornaments)
                {
                    const auto g = ornament (o, run);
                    std::printf (" %5.3f %5.0f%%            ", g.correlation, 100.0 * g.depth);
                }
                std::printf ("\n");
            }
            std::printf ("%-6s CPU of the correction at Natural 100 / Natural 0: %.3f\n",
                         lowLatency ? "low" : "normal", cpuRatio (phrase, lowLatency));
        }

        // The same phrase with other vibratos, at Natural 100: rates and depths around the goal's.
        std::printf ("\nOther vibratos, Natural 100 (worst note of the 26):\n%-16s | %-24s | %-24s\n",
                     "vibrato", "normal: depth, centre", "low: depth, centre");
        struct Vibrato
        {
            double depthCents, hz;
        };
        for (const Vibrato v :
             {Vibrato{25.0, 5.0}, Vibrato{40.0, 5.0}, Vibrato{25.0, 7.0}, Vibrato{40.0, 7.0},
              Vibrato{50.0, 6.0}, Vibrato{60.0, 6.0}, Vibrato{60.0, 7.0}})
        {
            std::vector<double> steps;
            const auto take = sungPhrase (steps, v.depthCents, v.hz);
            std::printf ("+-%2.0f c at %.0f Hz    |", v.depthCents, v.hz);
            for (bool lowLatency : {false, true})
            {
                BayatiRun run;
                run.lowLatency = lowLatency;
                run.natural = 1.0f;
                const auto f = vibratoPhrase (take, steps, run, v.hz);
                std::printf (" %5.0f%% %7.2f c          |", 100.0 * f.worstDepth, f.worstCentre);
            }
            std::printf ("\n");
        }
        std::printf (
            "\ndepth kept: spread of the corrected pitch around its trend over the middle of each note "
            "(0.1 s after\nthe glide to 0.05 s before the end), as a share of the sung spread; centre: "
            "mean corrected pitch there,\noff the note's step (both over whole cycles of the vibrato). "
            "Ornaments: correlation of the corrected "
            "contour with the sung one, and its depth\n(90th less 10th percentile) as a share of the sung "
            "depth.\n\n");
        std::fflush (stdout);
    }
}
} // namespace

BENCHMARK (naturalCorrection)->Iterations (1)->Repetitions (1)->Unit (benchmark::kSecond);
