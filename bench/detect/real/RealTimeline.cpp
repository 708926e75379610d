/*
 * Compares the maqam timeline with the whole-take detector on whole recordings, treating each
 * recording as in its annotated makam throughout. For each whole piece, runOne() runs the
 * detector, then a MaqamTimeline on the same analyses finished with that detector's result, timing
 * each with the thread's CPU clock. It measures the share of voiced time whose section candidate
 * falls in the lenient answer, set against the whole-take top candidate. report() runs the pieces
 * in parallel and prints all folds, fold 0 and folds 1-4, plus the timeline's CPU cost relative to
 * the detector's.
 */
#include "RealTimeline.h"

#include "core/detect/DetectCatalogue.h"
#include "engine/detect/MaqamDetector.h"
#include "engine/detect/timeline/MaqamTimeline.h"

#include "../ParallelFor.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
struct TimelineOutcome
{
    bool answered = false;
    // Voiced time in seconds: all of it, the part whose timeline section is right, and the part
    // where the whole-take answer is right, which over an answered piece is either all of it or
    // none.
    double voiced = 0.0, inFamily = 0.0, wholeInFamily = 0.0; // seconds
    double seconds = 0.0;
    int modulations = 0;
    double wholeCpu = 0.0, timelineCpu = 0.0;
};

bool lenientRight (const Detect::Candidate& c, const RealData::Answer& answer)
{
    for (int i = 0; i < c.numEntries; ++i)
        if (std::find (answer.lenient.begin(), answer.lenient.end(), c.entries[i]) != answer.lenient.end())
            return true;
    return false;
}

// CPU time of the calling thread, so pieces running on other threads do not add to one piece's
// measured cost.
double threadSeconds()
{
    timespec ts{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
}

TimelineOutcome runOne (const RealEvaluation::Piece& p, const RealData::Answer& answer)
{
    TimelineOutcome o;
    o.seconds = p.seconds;
    const auto& entries = DetectCatalogue::entries();
    const double t0 = threadSeconds();
    MaqamDetector detector;
    detector.prepare (entries.data(), (int) entries.size(), p.analysesPerSecond);
    for (size_t i = 0; i < p.hz.size(); ++i)
        detector.push (p.hz[i], p.confidence[i]);
    detector.finishTake();
    const auto whole = detector.evaluate();
    const double t1 = threadSeconds();
    MaqamTimeline timeline;
    timeline.prepare (entries.data(), (int) entries.size(), p.analysesPerSecond);
    for (size_t i = 0; i < p.hz.size(); ++i)
        timeline.push (p.hz[i], p.confidence[i]);
    // The timeline is finished with the whole-take result, so the detector has to run first; with
    // no candidate, finish() is skipped and the piece stays unanswered.
    if (whole.numCandidates > 0)
        timeline.finish (whole);
    o.wholeCpu = t1 - t0;
    o.timelineCpu = threadSeconds() - t1;
    if (whole.numCandidates == 0 || timeline.sections().empty())
        return o;
    o.answered = true;
    const auto& sections = timeline.sections();
    o.modulations = (int) sections.size() - 1;
    const bool wholeRight = lenientRight (whole.candidates[0], answer);
    size_t at = 0;
    for (size_t i = 0; i < p.hz.size(); ++i)
    {
        // Unvoiced analyses are skipped; the negated test also skips NaN.
        if (!(p.hz[i] > 0.0f))
            continue;
        // Sections are walked with one index that only moves forward, which needs them in
        // ascending startAnalysis order; analyses before the second section's start count against
        // the first.
        while (at + 1 < sections.size() && (std::int64_t) i >= sections[at + 1].startAnalysis)
            ++at;
        // Each voiced analysis adds one analysis period, e.g. about 3 ms at 333 analyses a second.
        o.voiced += 1.0 / p.analysesPerSecond;
        o.inFamily += lenientRight (sections[at].candidate, answer) ? 1.0 / p.analysesPerSecond : 0.0;
        o.wholeInFamily += wholeRight ? 1.0 / p.analysesPerSecond : 0.0;
    }
    return o;
}
} // namespace

void RealTimeline::report (const std::vector<RealData::Recording>& recordings,
                           const std::map<std::string, RealData::Answer>& mapping,
                           const std::vector<RealEvaluation::Piece>& pieces, int threads)
{
    std::vector<const RealEvaluation::Piece*> whole;
    for (const auto& p : pieces)
        if (p.condition == RealEvaluation::Condition::whole)
            whole.push_back (&p);
    std::vector<TimelineOutcome> outcomes (whole.size());
    // A makam missing from the mapping gets an empty answer, so its pieces are never counted right
    // instead of stopping the run.
    const RealData::Answer none;
    parallelFor (whole.size(), threads,
                 [&] (size_t i)
                 {
                     const auto& r = recordings[(size_t) whole[i]->recording];
                     const auto a = mapping.find (r.makam);
                     outcomes[i] = runOne (*whole[i], a == mapping.end() ? none : a->second);
                 });

    std::printf ("\nTimeline on whole recordings, each taken as in its annotated makam throughout\n");
    std::printf ("%-22s %6s %8s %10s %12s %12s %14s %10s\n", "recordings", "count", "hours", "answered",
                 "in family", "whole take", "modulations", "per 10 min");
    auto line = [&] (const char* name, auto pick)
    {
        // Recordings and hours count every picked piece, while voiced time and modulations come
        // only from answered ones, so the percentages are over answered voiced time.
        int n = 0, answered = 0, modulations = 0;
        double voiced = 0, family = 0, wholeFamily = 0, seconds = 0;
        for (size_t i = 0; i < whole.size(); ++i)
        {
            if (!pick (recordings[(size_t) whole[i]->recording]))
                continue;
            const auto& o = outcomes[i];
            ++n;
            seconds += o.seconds;
            if (!o.answered)
                continue;
            ++answered;
            voiced += o.voiced;
            family += o.inFamily;
            wholeFamily += o.wholeInFamily;
            modulations += o.modulations;
        }
        // Modulations per 10 minutes over all picked hours: 12 modulations over 3600 s gives 12 ×
        // 600 / 3600 = 2.00.
        std::printf ("%-22s %6d %8.1f %10d %11.1f%% %11.1f%% %14d %10.2f\n", name, n, seconds / 3600.0,
                     answered, voiced > 0 ? 100.0 * family / voiced : 0.0,
                     voiced > 0 ? 100.0 * wholeFamily / voiced : 0.0, modulations,
                     seconds > 0 ? modulations * 600.0 / seconds : 0.0);
    };
    line ("all folds", [] (const RealData::Recording&) { return true; });
    // Folds here are always computed with 5 folds, whatever the evaluation used.
    line ("fold 0 (held out)", [] (const RealData::Recording& r) { return RealData::foldOf (r.id, 5) == 0; });
    line ("folds 1-4", [] (const RealData::Recording& r) { return RealData::foldOf (r.id, 5) != 0; });
    double wholeCpu = 0, timelineCpu = 0;
    for (const auto& o : outcomes)
    {
        wholeCpu += o.wholeCpu;
        timelineCpu += o.timelineCpu;
    }
    // The floor keeps the ratio finite when the measured detector time is zero.
    std::printf ("Cost after tracking (CPU): the timeline %.2f x the whole-take detector's\n",
                 timelineCpu / std::max (1.0e-9, wholeCpu));
}
