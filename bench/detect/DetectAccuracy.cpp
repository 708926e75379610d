// Accuracy of the maqam detector over a synthetic set of sung takes in every catalogue maqam:
// tonic pitch class, step set (top 1 and top 3), tuning, and how often a wrong tonic came without the
// uncertain mark; clean, at 20 dB SNR, with neutral steps sung 30-40 cents off their nominal place, and
// under each condition of real performances on its own (phrases resting on the dominant, regional
// intonation, continuous ornaments, male and female ranges, a drone and a doubling line, short takes). Runs
// each take through the same tracker and detector as mirvane-detect. Usage: mirvane_detect_accuracy
// [--per-maqam N] [--threads N] [--seed N]
// [--set clean|20 dB|neutral] [--by-maqam] [--verbose] [--knob NAME=V (bench/detect/DetectorKnobs.h)]

#include "MaqamTakes.h"
#include "core/detect/DetectCatalogue.h"
#include "engine/detect/TrackedDetection.h"

#include "DetectorKnobs.h"

#include "ParallelFor.h"
#include "RocArea.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
bool verbose = false;
std::vector<std::pair<std::string, double>> knobs; // --knob NAME=V: settings other than the shipped ones
constexpr double c0Hz = 16.351597831287414;

struct Take
{
    int maqam = 0;
    MaqamTakes::Spec spec;
};

struct Outcome
{
    bool answered = false, tonicRight = false, setTop1 = false, setTop3 = false, bothTop1 = false;
    bool uncertain = false;
    double tonicConfidence = 0.0;
    double tuningErrorCents = 0.0; // where the tonic is right
    // How far the notes as sung sit from the true grid on average: the scatter's own mean, by duration
    // and with each degree's mean counting once. No estimate from the audio can know better.
    double sungByDurationCents = 0.0, sungByDegreeCents = 0.0;
    double audioSeconds = 0.0;
};

double pitchClass (double hz)
{
    const double c = std::fmod (1200.0 * std::log2 (hz / c0Hz), 1200.0);
    return c < 0.0 ? c + 1200.0 : c;
}

double circularCents (double a, double b)
{
    double d = std::fmod (a - b, 1200.0);
    if (d > 600.0)
        d -= 1200.0;
    if (d < -600.0)
        d += 1200.0;
    return d;
}

bool holds (const Detect::Candidate& c, int maqam)
{
    return std::find (c.entries, c.entries + c.numEntries, maqam) != c.entries + c.numEntries;
}

void sungMeans (const std::vector<MaqamTakes::SungNote>& notes, Outcome& o)
{
    double sum = 0.0, seconds = 0.0;
    std::vector<double> degreeSum (1200, 0.0), degreeSeconds (1200, 0.0);
    for (const auto& n : notes)
    {
        sum += (n.sungCents - n.nominalCents) * n.seconds;
        seconds += n.seconds;
        const auto degree = (size_t) std::lround (std::fmod (n.nominalCents + 12000.0, 1200.0)) % 1200;
        degreeSum[degree] += (n.sungCents - n.nominalCents) * n.seconds;
        degreeSeconds[degree] += n.seconds;
    }
    o.sungByDurationCents = sum / std::max (seconds, 1e-9);
    double byDegree = 0.0;
    int degrees = 0;
    for (size_t d = 0; d < 1200; ++d)
        if (degreeSeconds[d] > 0.0)
        {
            byDegree += degreeSum[d] / degreeSeconds[d];
            ++degrees;
        }
    o.sungByDegreeCents = byDegree / std::max (degrees, 1);
}

Outcome run (const Take& take)
{
    const auto& entries = DetectCatalogue::entries();
    const auto audio = MaqamTakes::render (take.spec);
    std::vector<MaqamTakes::SungNote> notes;
    MaqamTakes::contour (take.spec, &notes);
    TrackedDetection detection;
    detection.prepare (entries.data(), (int) entries.size(), take.spec.sampleRate);
    for (const auto& [name, value] : knobs)
        setDetectorKnob (detection.detector, name, value);
    detection.push (audio.data(), (int) audio.size());
    const auto& result = detection.finish();

    Outcome o;
    o.audioSeconds = (double) audio.size() / take.spec.sampleRate;
    sungMeans (notes, o);
    if (result.numCandidates == 0)
        return o;
    o.answered = true;
    o.uncertain = result.uncertain || result.scaleIncomplete;
    const auto& best = result.candidates[0];
    o.tonicConfidence = best.tonicConfidence;
    const double truePitchClass = pitchClass (take.spec.tonicHz);
    const double tonicError = circularCents (best.tonicCents, truePitchClass);
    o.tonicRight = std::abs (tonicError) <= 25.0;
    o.setTop1 = holds (best, take.maqam);
    for (int i = 0; i < std::min (3, result.numCandidates); ++i)
        o.setTop3 = o.setTop3 || holds (result.candidates[i], take.maqam);
    o.bothTop1 = o.setTop1 && o.tonicRight;

    // The tuning error: the detected root and A4 against the ones that put the true tonic on its step.
    const double trueRoot =
        std::fmod (truePitchClass - entries[(size_t) take.maqam].tonicCents + 2400.0, 1200.0);
    const double detectedRoot = 100.0 * best.root + 1200.0 * std::log2 (best.tuningHz / 440.0);
    // A root named a quarter tone apart (another entry's tonic convention) is not a tuning error.
    o.tuningErrorCents = std::remainder (circularCents (detectedRoot, trueRoot), 50.0);
    if (verbose && !(o.bothTop1 && std::abs (o.tuningErrorCents) <= 3.0))
    {
        std::string line = std::string (kMaqamat[(size_t) take.maqam].nameEn) + " at " +
                           std::to_string (take.spec.tonicHz) + " Hz: tuning error " +
                           std::to_string (o.tuningErrorCents) + " c (sung " +
                           std::to_string (o.sungByDurationCents).substr (0, 5) + " c by duration, " +
                           std::to_string (o.sungByDegreeCents).substr (0, 5) + " c by degree); " +
                           std::to_string (result.restingNotes) + " rests; got";
        for (int i = 0; i < std::min (3, result.numCandidates); ++i)
        {
            const auto& c = result.candidates[i];
            line += std::string (" | ") + kMaqamat[(size_t) c.entries[0]].nameEn + " tonic " +
                    std::to_string ((int) circularCents (c.tonicCents, truePitchClass)) + " c score " +
                    std::to_string (c.score).substr (0, 5) + " conf " +
                    std::to_string (c.confidence).substr (0, 4);
        }
        std::fprintf (stderr, "%s\n", line.c_str());
    }
    return o;
}

struct Summary
{
    int takes = 0, answered = 0, tonic = 0, top1 = 0, top3 = 0, both = 0, tuningWithin3 = 0;
    int uncertain = 0, wrongAndCertain = 0; // a wrong tonic given without the uncertain mark
    int sungWithin3 = 0;     // takes whose notes, by duration, average within 3 c of the true grid
    int nearSungWithin3 = 0; // right tonics whose tuning is within 3 c of that average
    double maxTuningError = 0.0, audioSeconds = 0.0;
    double medianTuningError = 0.0; // of right tonics, cents
    double tonicAuc = 0.5; // of the tonic's confidence for a right tonic, over the answers (0.5: all right)
};

Summary summarise (const std::vector<Outcome>& outcomes)
{
    Summary s;
    std::vector<double> confidence;
    std::vector<bool> right;
    for (const auto& o : outcomes)
    {
        if (o.answered) // a take left unanswered is no answer to rank
        {
            confidence.push_back (o.tonicConfidence);
            right.push_back (o.tonicRight);
        }
        ++s.takes;
        s.audioSeconds += o.audioSeconds;
        s.answered += o.answered;
        s.uncertain += o.uncertain;
        s.wrongAndCertain += o.answered && !o.tonicRight && !o.uncertain;
        s.tonic += o.tonicRight;
        s.top1 += o.setTop1;
        s.top3 += o.setTop3;
        s.both += o.bothTop1;
        s.sungWithin3 += std::abs (o.sungByDurationCents) <= 3.0;
        if (o.tonicRight)
        {
            s.tuningWithin3 += std::abs (o.tuningErrorCents) <= 3.0;
            s.nearSungWithin3 += std::abs (o.tuningErrorCents - o.sungByDurationCents) <= 3.0;
            s.maxTuningError = std::max (s.maxTuningError, std::abs (o.tuningErrorCents));
        }
    }
    s.tonicAuc = rocArea (confidence, right);
    std::vector<double> tuning;
    for (const auto& o : outcomes)
        if (o.tonicRight)
            tuning.push_back (std::abs (o.tuningErrorCents));
    std::sort (tuning.begin(), tuning.end());
    s.medianTuningError = tuning.empty() ? 0.0 : tuning[tuning.size() / 2];
    return s;
}

std::vector<Outcome> runAll (const std::vector<Take>& takes, int threads)
{
    std::vector<Outcome> outcomes (takes.size());
    parallelFor (takes.size(), threads, [&] (size_t i) { outcomes[i] = run (takes[i]); });
    return outcomes;
}

void print (const char* name, const Summary& s, double wallSeconds)
{
    auto pct = [&s] (int n) { return 100.0 * n / std::max (1, s.takes); };
    std::printf (
        "%-26s %4d takes %6.1f min | answered %5.1f%% | tonic %5.1f%% | set top-1 %5.1f%% top-3 %5.1f%% | "
        "set+tonic %5.1f%% | tuning median %.1f c, within 3 c %5.1f%% of right tonics (max %.1f c), within 3 "
        "c of the "
        "sung mean %5.1f%% | sung mean within 3 c %5.1f%% | uncertain %5.1f%%, wrong tonic not marked "
        "uncertain "
        "%5.1f%% | AUC tonic %.3f | %.1f s\n",
        name, s.takes, s.audioSeconds / 60.0, pct (s.answered), pct (s.tonic), pct (s.top1), pct (s.top3),
        pct (s.both), s.medianTuningError, 100.0 * s.tuningWithin3 / std::max (1, s.tonic), s.maxTuningError,
        100.0 * s.nearSungWithin3 / std::max (1, s.tonic), pct (s.sungWithin3), pct (s.uncertain),
        pct (s.wrongAndCertain), s.tonicAuc, wallSeconds);
}
} // namespace

int main (int argc, char** argv)
{
    int perMaqam = 4, threads = 4;
    unsigned seed = 2026;
    bool perMaqamReport = false;
    std::string onlySet; // runs the sets whose names contain this
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--per-maqam" && i + 1 < argc)
            perMaqam = std::max (1, std::atoi (argv[++i]));
        else if (a == "--threads" && i + 1 < argc)
            threads = std::max (1, std::atoi (argv[++i]));
        else if (a == "--seed" && i + 1 < argc)
            seed = (unsigned) std::strtoul (argv[++i], nullptr, 10);
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--set" && i + 1 < argc)
            onlySet = argv[++i];
        else if (a == "--by-maqam")
            perMaqamReport = true;
        else if (a == "--knob" && i + 1 < argc)
        {
            MaqamDetector probe;
            const std::string spec = argv[++i];
            const auto eq = spec.find ('=');
            const std::string name = spec.substr (0, eq);
            if (eq == std::string::npos || !setDetectorKnob (probe, name, 0.0))
            {
                std::fprintf (stderr, "unknown setting: %s\n", spec.c_str());
                return 2;
            }
            knobs.emplace_back (name, std::atof (spec.c_str() + eq + 1));
        }
        else
        {
            std::fprintf (stderr,
                          "usage: %s [--per-maqam N] [--threads N] [--seed N] [--set NAME] [--by-maqam] "
                          "[--verbose] [--knob NAME=V]\n",
                          argv[0]);
            return 2;
        }
    }

    // The takes: every maqam, a log-uniform tonic in 80-600 Hz off any A440 grid, 20-60 s each.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    std::vector<Take> clean;
    for (int m = 0; m < (int) kMaqamat.size(); ++m)
        for (int k = 0; k < perMaqam; ++k)
        {
            Take t;
            t.maqam = m;
            for (double c : kMaqamat[(size_t) m].cents)
                t.spec.degreeCents.push_back (c);
            t.spec.tonicCents = DetectCatalogue::tonicCents (kMaqamat[(size_t) m]);
            t.spec.tonicHz = 80.0 * std::pow (600.0 / 80.0, uni (rng));
            t.spec.seconds = 20.0 + 40.0 * uni (rng);
            t.spec.seed = (std::uint32_t) rng();
            clean.push_back (t);
        }

    auto variant = [&] (auto change)
    {
        auto takes = clean;
        for (auto& t : takes)
            change (t);
        return takes;
    };
    const auto noisy = variant ([] (Take& t) { t.spec.snrDb = 20.0; });
    const auto offNeutral =
        variant ([&] (Take& t)
                 { t.spec.neutralShiftCents = (uni (rng) < 0.5 ? -1.0 : 1.0) * (30.0 + 10.0 * uni (rng)); });
    // Conditions of real performances, each on its own.
    const auto dominantResting = variant ([] (Take& t) { t.spec.dominantResting = true; });
    const auto regional = variant (
        [&] (Take& t)
        {
            const double region =
                uni (rng); // Arabic neutral steps anywhere 130-170 c; Sikah-type low; Turkish
            t.spec.neutralSpreadLowCents = region < 1.0 / 3.0 ? -20.0 : (region < 2.0 / 3.0 ? -25.0 : 30.0);
            t.spec.neutralSpreadHighCents = region < 1.0 / 3.0 ? 20.0 : (region < 2.0 / 3.0 ? -5.0 : 40.0);
        });
    const auto ornamented = variant ([] (Take& t) { t.spec.ornamentShare = 0.5; });
    const auto male = variant ([&] (Take& t) { t.spec.tonicHz = 80.0 * std::pow (2.0, uni (rng)); });
    const auto female = variant ([&] (Take& t) { t.spec.tonicHz = 175.0 * std::pow (2.0, uni (rng)); });
    const auto accompanied = variant (
        [] (Take& t)
        {
            t.spec.droneDb = -10.0;
            t.spec.doublingDb = -6.0;
        });
    const auto tenSeconds = variant ([] (Take& t) { t.spec.seconds = 10.0; });
    const auto shortTakes = variant ([&] (Take& t) { t.spec.seconds = 10.0 + 20.0 * uni (rng); });
    const auto together = variant (
        [&] (Take& t)
        {
            t.spec.dominantResting = true;
            t.spec.neutralSpreadLowCents = -20.0;
            t.spec.neutralSpreadHighCents = 20.0;
            t.spec.ornamentShare = 0.3;
            t.spec.droneDb = -12.0;
            t.spec.doublingDb = -6.0;
        });

    std::printf ("Maqam detector accuracy: %d takes per maqam, seed %u\n", perMaqam, seed);
    const struct
    {
        const char* name;
        const std::vector<Take>* takes;
    } sets[] = {{"clean", &clean},
                {"20 dB SNR", &noisy},
                {"neutral steps 30-40 c off", &offNeutral},
                {"dominant-resting", &dominantResting},
                {"regional intonation", &regional},
                {"continuous ornaments", &ornamented},
                {"male range 80-160 Hz", &male},
                {"female range 175-350 Hz", &female},
                {"drone and doubling line", &accompanied},
                {"10 s takes", &tenSeconds},
                {"10-30 s takes", &shortTakes},
                {"all conditions at once", &together}};
    for (const auto& set : sets)
    {
        if (std::string (set.name).find (onlySet) == std::string::npos)
            continue;
        const auto start = std::chrono::steady_clock::now();
        const auto outcomes = runAll (*set.takes, threads);
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        print (set.name, summarise (outcomes), wall);
        if (perMaqamReport)
            for (int m = 0; m < (int) kMaqamat.size(); ++m)
            {
                std::vector<Outcome> of;
                for (size_t i = 0; i < outcomes.size(); ++i)
                    if ((*set.takes)[i].maqam == m)
                        of.push_back (outcomes[i]);
                print (kMaqamat[(size_t) m].nameEn, summarise (of), 0.0);
            }
    }
    return 0;
}
