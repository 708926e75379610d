/*
 * Scores the maqam detector against each recording's annotated tonic and makam on every tracked
 * piece, and prints the figures per condition, all taken on held-out folds. report() runs every
 * variant over all pieces through evaluateAll(), which builds a fresh detector per piece in
 * parallel and reduces its result to an Outcome. Then, fold by fold, it picks the variant with the
 * best objective() on the other folds and copies that variant's outcomes for the fold's own
 * pieces. printSummary() and printBands() read only those held-out outcomes, so no printed figure
 * comes from a variant chosen on the pieces it is scored on.
 */
#include "RealEvaluation.h"

#include "core/Maqamat.h"
#include "core/detect/DetectCatalogue.h"
#include "engine/detect/MaqamDetector.h"

#include "../ParallelFor.h"
#include "../RocArea.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

namespace RealEvaluation
{
namespace
{
// Only cent differences are taken against this reference, so it cancels in circularCents: any
// positive reference gives the same errors.
constexpr double c0Hz = 16.351597831287414;

// What one piece comes to. The final-note fields are filled whenever the detector reports a final
// note; the candidate fields only when it answers.
struct Outcome
{
    bool finalRight = false; // the plain rule "the tonic is the last note"
    double finalErrorCents = 0.0;
    bool answered = false, tonicRight = false, strict = false, lenient = false, uncertain = false;
    double tonicErrorCents = 0.0; // detected against annotated tonic, folded into +-600
    double tonicConfidence = 0.0, maqamConfidence = 0.0, confidence = 0.0;
    // Starts far above any pitch, so an unanswered piece never counts as having a candidate below
    // 50 Hz.
    double lowestCandidateHz = 1.0e9;
    int bestEntry = -1;
};

// Difference folded into [-600, 600] cents, so an octave error counts as right: a - b = 1150 gives
// -50 and a - b = 1200 gives 0.
double circularCents (double a, double b)
{
    return std::remainder (a - b, 1200.0);
}

// True when any of the candidate's entries is among the given catalogue positions; an empty list
// is never matched.
bool holdsAny (const Detect::Candidate& c, const std::vector<int>& entries)
{
    for (int i = 0; i < c.numEntries; ++i)
        if (std::find (entries.begin(), entries.end(), c.entries[i]) != entries.end())
            return true;
    return false;
}

// Runs one piece through its own detector, so parallel calls share no detector state.
Outcome evaluate (const Piece& p, const RealData::Recording& r, const RealData::Answer& answer,
                  const Variant& variant)
{
    const auto& entries = DetectCatalogue::entries();
    MaqamDetector detector;
    detector.prepare (entries.data(), (int) entries.size(), p.analysesPerSecond);
    // The variant is applied after prepare(), as Variant requires; the default variant has no
    // apply and leaves the detector unchanged.
    if (variant.apply)
        variant.apply (detector);
    for (size_t i = 0; i < p.hz.size(); ++i)
        detector.push (p.hz[i], p.confidence[i]);
    // finishTake() comes before evaluate(), so the result covers the whole take.
    detector.finishTake();
    const auto& result = detector.evaluate();

    Outcome o;
    // The final-note rule is scored even when no candidate is returned, so it stands as a baseline
    // on every piece.
    if (result.finalHz > 0.0)
    {
        o.finalErrorCents =
            circularCents (1200.0 * std::log2 (result.finalHz / c0Hz), 1200.0 * std::log2 (r.tonicHz / c0Hz));
        o.finalRight = std::abs (o.finalErrorCents) <= 25.0;
    }
    // No candidate: the piece stays unanswered and counts as wrong in every rate below.
    if (result.numCandidates == 0)
        return o;
    o.answered = true;
    // Only the top candidate is scored; bestEntry keeps its first entry for the misses listing.
    const auto& best = result.candidates[0];
    o.bestEntry = best.entries[0];
    o.tonicErrorCents =
        circularCents (1200.0 * std::log2 (best.tonicHz / c0Hz), 1200.0 * std::log2 (r.tonicHz / c0Hz));
    // Right within 25 cents either way after octave folding, e.g. errors of +20 or -1190 both
    // count.
    o.tonicRight = std::abs (o.tonicErrorCents) <= 25.0;
    o.strict = holdsAny (best, answer.strict);
    o.lenient = holdsAny (best, answer.lenient);
    o.tonicConfidence = best.tonicConfidence;
    o.maqamConfidence = best.maqamConfidence;
    o.confidence = best.confidence;
    o.uncertain = result.uncertain;
    // Lowest tonic among all candidates, not only the best one.
    for (int i = 0; i < result.numCandidates; ++i)
        o.lowestCandidateHz = std::min (o.lowestCandidateHz, result.candidates[i].tonicHz);
    return o;
}

// Each task writes only its own slot of out, so no lock is needed. mapping.at() throws when a
// recording's makam is missing from the mapping.
std::vector<Outcome> evaluateAll (const std::vector<RealData::Recording>& recordings,
                                  const std::map<std::string, RealData::Answer>& mapping,
                                  const std::vector<Piece>& pieces, const Variant& variant, int threads)
{
    std::vector<Outcome> out (pieces.size());
    parallelFor (pieces.size(), threads,
                 [&] (size_t i)
                 {
                     const auto& r = recordings[(size_t) pieces[i].recording];
                     out[i] = evaluate (pieces[i], r, mapping.at (r.makam), variant);
                 });
    return out;
}

const char* conditionName (Condition c)
{
    switch (c)
    {
        case Condition::whole:
            return "whole recordings";
        case Condition::excerpt:
            return "first 2 min + 1 s + last 30 s";
        case Condition::firstTwoMinutes:
            return "first 2 min";
        case Condition::window:
            return "30 s windows";
    }
    return "";
}

// Each piece outside the held-out fold scores 0, 1 or 2: tonic right gives 1, and tonic right with
// a lenient maqam adds 1 more; a lenient maqam under a wrong tonic gives 0. Returns the mean, or 0
// when every piece is held out.
double objective (const std::vector<Outcome>& outcomes, const std::vector<Piece>& pieces,
                  const std::vector<int>& folds, int heldOut)
{
    // What a setting is chosen for: tonic and joint (lenient) right, every condition alike.
    double sum = 0.0, n = 0.0;
    for (size_t i = 0; i < outcomes.size(); ++i)
        if (folds[(size_t) pieces[i].recording] != heldOut)
        {
            sum += outcomes[i].tonicRight + (outcomes[i].tonicRight && outcomes[i].lenient);
            n += 1.0;
        }
    return n > 0.0 ? sum / n : 0.0;
}

// One line of rates for a set of outcomes. n is at least 1, so an empty set prints zeros instead
// of dividing by zero.
void printSummary (const char* name, const std::vector<const Outcome*>& of)
{
    const double n = (double) std::max<size_t> (1, of.size());
    int answered = 0, tonic = 0, strict = 0, lenient = 0, jointStrict = 0, jointLenient = 0, uncertain = 0,
        certainRight = 0, below50 = 0, dominant = 0, finalRule = 0;
    std::vector<double> tuning, tonicScore, maqamScore;
    std::vector<bool> tonicLabel, maqamLabel;
    for (const auto* o : of)
    {
        answered += o->answered;
        finalRule += o->finalRight;
        tonic += o->tonicRight;
        strict += o->strict;
        lenient += o->lenient;
        jointStrict += o->strict && o->tonicRight;
        jointLenient += o->lenient && o->tonicRight;
        uncertain += o->uncertain;
        // Only answered pieces the detector did not flag as uncertain, so the rate below is
        // divided by the count of pieces not flagged.
        certainRight += !o->uncertain && o->answered && o->tonicRight;
        below50 += o->answered && o->lowestCandidateHz < 50.0;
        const double e = std::abs (o->tonicErrorCents);
        // An answered piece whose tonic error is about a fourth or a fifth, within 25 cents, is
        // counted here.
        dominant += o->answered && (std::abs (e - 500.0) <= 25.0 || std::abs (e - 700.0) <= 25.0);
        // Tuning spread is measured only on right tonics, where the error is at most 25 cents.
        if (o->tonicRight)
            tuning.push_back (e);
        tonicScore.push_back (o->tonicConfidence);
        tonicLabel.push_back (o->tonicRight);
        // Both right is what the combined confidence estimates (the maqam's own is given the tonic).
        maqamScore.push_back (o->confidence);
        maqamLabel.push_back (o->lenient && o->tonicRight);
    }
    std::sort (tuning.begin(), tuning.end());
    // For an even count this takes the upper middle value: with 4 errors it takes index 2, the
    // third smallest.
    const double median = tuning.empty() ? 0.0 : tuning[tuning.size() / 2];
    const int certain = (int) of.size() - uncertain;
    std::printf (
        "%-32s %5zu | answered %5.1f%% | tonic %5.1f%% (4th/5th %4.1f%%) | maqam strict %5.1f%% "
        "lenient %5.1f%% | joint strict %5.1f%% lenient %5.1f%% | tuning median %.1f c | AUC tonic "
        "%.3f joint %.3f | uncertain %5.1f%%, tonic right where certain %5.1f%% | tonic < 50 Hz %d | "
        "final-note rule %5.1f%%\n",
        name, of.size(), 100.0 * answered / n, 100.0 * tonic / n, 100.0 * dominant / n, 100.0 * strict / n,
        100.0 * lenient / n, 100.0 * jointStrict / n, 100.0 * jointLenient / n, median,
        rocArea (tonicScore, tonicLabel), rocArea (maqamScore, maqamLabel), 100.0 * uncertain / n,
        100.0 * certainRight / std::max (1, certain), below50, 100.0 * finalRule / n);
}

// Splits the outcomes into five equal confidence bands and prints how often each band was right,
// for the tonic confidence and for the joint confidence.
void printBands (const std::vector<const Outcome*>& of)
{
    constexpr int bands = 5;
    int count[2][bands] = {}, right[2][bands] = {};
    for (const auto* o : of)
    {
        // The value is truncated then clamped: 0.37 goes to band 1, [0.2, 0.4); a confidence of
        // exactly 1.0 would give 5 and is kept in band 4. Unanswered pieces keep confidence 0 and
        // fall into band 0.
        const int t = std::clamp ((int) (o->tonicConfidence * bands), 0, bands - 1);
        const int m = std::clamp ((int) (o->confidence * bands), 0, bands - 1);
        ++count[0][t];
        right[0][t] += o->tonicRight;
        ++count[1][m];
        right[1][m] += o->tonicRight && o->lenient;
    }
    for (int k = 0; k < 2; ++k)
    {
        std::printf ("    %s confidence:", k == 0 ? "tonic" : "joint");
        for (int b = 0; b < bands; ++b)
            std::printf ("  [%.1f,%.1f) %5d %5.1f%%", (double) b / bands, (double) (b + 1) / bands,
                         count[k][b], 100.0 * right[k][b] / std::max (1, count[k][b]));
        std::printf ("\n");
    }
}
} // namespace

// Every variant is run on every piece, so the cost is the number of variants times the number of
// pieces.
void report (const std::vector<RealData::Recording>& recordings,
             const std::map<std::string, RealData::Answer>& mapping, const std::vector<Piece>& pieces,
             const Options& options)
{
    auto variants = options.variants;
    // With no variants given, one unnamed-setting variant stands for the detector as shipped, and
    // fold selection becomes a formality.
    if (variants.empty())
        variants.push_back ({"as shipped", {}});
    // Folds are per recording, so all pieces of one recording are held out together.
    std::vector<int> folds (recordings.size());
    for (size_t r = 0; r < recordings.size(); ++r)
        folds[r] = RealData::foldOf (recordings[r].id, options.folds);

    std::vector<std::vector<Outcome>> byVariant;
    for (const auto& v : variants)
    {
        byVariant.push_back (evaluateAll (recordings, mapping, pieces, v, options.threads));
        // The per-condition line for each variant is printed only when there is a choice to make.
        if (variants.size() > 1)
        {
            // Each variant on every piece read (development: compare them on the folds chosen on).
            std::printf ("  variant %-40s", v.name.c_str());
            for (auto c :
                 {Condition::whole, Condition::excerpt, Condition::firstTwoMinutes, Condition::window})
            {
                double n = 0.0, tonic = 0.0, lenient = 0.0, joint = 0.0;
                for (size_t i = 0; i < pieces.size(); ++i)
                    if (pieces[i].condition == c)
                    {
                        const auto& o = byVariant.back()[i];
                        n += 1.0;
                        tonic += o.tonicRight;
                        lenient += o.lenient;
                        joint += o.tonicRight && o.lenient;
                    }
                if (n > 0.0)
                    std::printf (" | %s tonic %5.1f lenient %5.1f joint %5.1f", conditionName (c),
                                 100.0 * tonic / n, 100.0 * lenient / n, 100.0 * joint / n);
            }
            std::printf ("\n");
            // Flushed so each variant's line shows up before the next, possibly long, evaluation
            // starts.
            std::fflush (stdout);
        }
    }

    // Each fold's outcomes come from the variant that did best on the other folds.
    std::vector<Outcome> heldOut (pieces.size());
    for (int f = 0; f < options.folds; ++f)
    {
        size_t chosen = 0;
        // Starting below any possible objective makes the first variant the choice even when every
        // objective is 0; ties keep the earlier variant.
        double bestObjective = -1.0;
        for (size_t v = 0; v < variants.size(); ++v)
        {
            const double o = objective (byVariant[v], pieces, folds, f);
            if (o > bestObjective)
            {
                bestObjective = o;
                chosen = v;
            }
        }
        if (variants.size() > 1)
            std::printf ("fold %d: chose \"%s\" on the other folds\n", f, variants[chosen].name.c_str());
        // foldOf gives every recording a fold from 0 to folds-1, so after this loop every piece
        // has its held-out outcome.
        for (size_t i = 0; i < pieces.size(); ++i)
            if (folds[(size_t) pieces[i].recording] == f)
                heldOut[i] = byVariant[chosen][i];
    }

    // Conditions with no pieces (left out by --conditions) print nothing.
    for (auto c : {Condition::whole, Condition::excerpt, Condition::firstTwoMinutes, Condition::window})
    {
        std::vector<const Outcome*> of;
        for (size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].condition == c)
                of.push_back (&heldOut[i]);
        if (of.empty())
            continue;
        printSummary (conditionName (c), of);
        printBands (of);
        if (options.perMakam)
        {
            for (const auto& [makam, answer] : mapping)
            {
                std::vector<const Outcome*> ofMakam;
                for (size_t i = 0; i < pieces.size(); ++i)
                    if (pieces[i].condition == c && recordings[(size_t) pieces[i].recording].makam == makam)
                        ofMakam.push_back (&heldOut[i]);
                if (!ofMakam.empty())
                    printSummary (("  " + makam).c_str(), ofMakam);
            }
        }
        // Misses are not listed for 30 s windows.
        if (options.misses && c != Condition::window)
            for (size_t i = 0; i < pieces.size(); ++i)
                if (pieces[i].condition == c && !heldOut[i].tonicRight)
                {
                    const auto& r = recordings[(size_t) pieces[i].recording];
                    std::printf (
                        "    miss %s %s: tonic %+.0f c (final note %+.0f c), %s, tonic confidence %.2f\n",
                        r.id.c_str(), r.makam.c_str(), heldOut[i].tonicErrorCents, heldOut[i].finalErrorCents,
                        heldOut[i].bestEntry >= 0 ? kMaqamat[(size_t) heldOut[i].bestEntry].nameEn : "-",
                        heldOut[i].tonicConfidence);
                }
    }
}
} // namespace RealEvaluation
