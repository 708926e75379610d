// Detection on real performances: ../shared/data/otmm-dev (800 recordings of 20 Turkish makams with the
// makam and tonic annotated). Each melody track is resynthesised to audio and run through the period
// tracker exactly as mirvane-detect runs it (TrackerRun, a 3 ms hop), then the detector. Reported on whole
// recordings, on the first 2 min + 1 s of rest + the last 30 s, on the first 2 min alone and on 30 s
// windows: tonic within 25 c, maqam strict and lenient (mapping.json), joint, tuning, the confidences'
// AUC and accuracy per band, per makam. Every figure is on held-out folds (5-fold by recording): a
// setting chosen from data (--variant lists) is chosen on the other four folds. Built on demand:
//   cmake --build build --target mirvane_detect_real && build/bench/mirvane_detect_real
// Options: --data DIR, --threads N, --rate HZ, --limit N (recordings), --per-makam, --misses,
// --conditions whole,excerpt,first2,windows, --cache DIR (keeps the tracker's analyses there, outside the
// repository, so a second run only detects), --cached-only (only recordings already in the cache),
// --skip-fold K (leaves fold K out: development runs), --fold K (fold K alone: the held-out figures),
// --timeline (the timeline on whole recordings, see RealTimeline.h), --frames (the melody tracks fed to the
// detector as they are, 100 analyses a second: what the tracker changes), --sweep NAME=v1,v2,... (settings
// named as bench/detect/DetectorKnobs.h names them; several --sweep make a grid: each variant is printed
// on every piece read, and each fold reports the one chosen on the other folds)

#include "RealData.h"
#include "RealEvaluation.h"
#include "RealTimeline.h"
#include "Resynthesis.h"

#include "../DetectorKnobs.h"

#include "core/detect/DetectCatalogue.h"
#include "engine/TrackerRun.h"
#include "engine/detect/MaqamDetector.h"

#include "../ParallelFor.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace
{
using RealEvaluation::Condition;

/** The tracker's analyses of one excerpt, kept so that settings can be compared without tracking
    again. hz as float: 1e-7 relative, a ten-thousandth of a cent. */
void track (const std::vector<float>& frames, double rate, RealEvaluation::Piece& piece)
{
    const auto audio =
        Resynthesis::render (frames.data(), (int) frames.size(), RealData::framesPerSecond, rate);
    TrackerRun run;
    run.prepare (rate);
    piece.hz.reserve (audio.size() / (size_t) run.hopSamples() + 1);
    run.push (audio.data(), (int) audio.size(),
              [&] (const PeriodTracker& tracker, long long)
              {
                  piece.hz.push_back ((float) run.pitchHz());
                  piece.confidence.push_back ((float) tracker.confidence);
              });
    piece.analysesPerSecond = rate / run.hopSamples();
    piece.seconds = (double) frames.size() / RealData::framesPerSecond;
}

/** The melody track itself as the analyses (--frames): what the tracker would see of a perfect voice,
    to tell what the tracker changes from what the detector makes of the melody. */
void useFrames (const std::vector<float>& frames, RealEvaluation::Piece& piece)
{
    piece.hz = frames;
    piece.confidence.resize (frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        piece.confidence[i] = frames[i] > 0.0f ? 1.0f : 0.0f;
    piece.analysesPerSecond = RealData::framesPerSecond;
    piece.seconds = (double) frames.size() / RealData::framesPerSecond;
}

/** The cache of one piece's analyses: a file per recording, condition, window and rate. */
std::string cachePath (const std::string& dir, const std::string& id, const RealEvaluation::Piece& p,
                       double rate)
{
    return dir + "/" + id + "-" + std::to_string ((int) p.condition) + "-" + std::to_string (p.window) + "-" +
           std::to_string ((int) rate) + ".analyses";
}

bool load (const std::string& path, RealEvaluation::Piece& p)
{
    std::ifstream in (path, std::ios::binary);
    std::uint64_t n = 0;
    if (!in.read (reinterpret_cast<char*> (&n), sizeof n) ||
        !in.read (reinterpret_cast<char*> (&p.analysesPerSecond), sizeof p.analysesPerSecond) ||
        !in.read (reinterpret_cast<char*> (&p.seconds), sizeof p.seconds) || n > (1u << 30))
        return false;
    p.hz.resize (n);
    p.confidence.resize (n);
    return (bool) in.read (reinterpret_cast<char*> (p.hz.data()), (std::streamsize) (n * sizeof (float))) &&
           (bool) in.read (reinterpret_cast<char*> (p.confidence.data()),
                           (std::streamsize) (n * sizeof (float)));
}

void save (const std::string& path, const RealEvaluation::Piece& p)
{
    std::ofstream out (path + ".part", std::ios::binary);
    const std::uint64_t n = p.hz.size();
    out.write (reinterpret_cast<const char*> (&n), sizeof n);
    out.write (reinterpret_cast<const char*> (&p.analysesPerSecond), sizeof p.analysesPerSecond);
    out.write (reinterpret_cast<const char*> (&p.seconds), sizeof p.seconds);
    out.write (reinterpret_cast<const char*> (p.hz.data()), (std::streamsize) (n * sizeof (float)));
    out.write (reinterpret_cast<const char*> (p.confidence.data()), (std::streamsize) (n * sizeof (float)));
    out.close();
    std::rename ((path + ".part").c_str(), path.c_str());
}

std::vector<float> slice (const std::vector<float>& f, size_t from, size_t to)
{
    to = std::min (to, f.size());
    return from < to ? std::vector<float> (f.begin() + (long) from, f.begin() + (long) to)
                     : std::vector<float>{};
}
} // namespace

int main (int argc, char** argv)
{
    std::string folder = "../shared/data/otmm-dev";
    int threads = (int) std::max (1u, std::thread::hardware_concurrency());
    double rate = 44100.0;
    size_t limit = 100000;
    bool perMakam = false, misses = false;
    std::string cache;
    int skipFold = -1, onlyFold = -1;
    bool cachedOnly = false, melodyFrames = false;
    bool timeline = false; // the timeline's report on whole recordings instead of the detector's
    std::vector<RealEvaluation::Variant> sweep;
    std::string conditions = "whole,excerpt,first2,windows";
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--data" && i + 1 < argc)
            folder = argv[++i];
        else if (a == "--threads" && i + 1 < argc)
            threads = std::max (1, std::atoi (argv[++i]));
        else if (a == "--rate" && i + 1 < argc)
            rate = std::clamp (std::atof (argv[++i]), 8000.0, 192000.0);
        else if (a == "--limit" && i + 1 < argc)
            limit = (size_t) std::max (1, std::atoi (argv[++i]));
        else if (a == "--conditions" && i + 1 < argc)
            conditions = argv[++i];
        else if (a == "--cache" && i + 1 < argc)
            cache = argv[++i];
        else if (a == "--sweep" && i + 1 < argc)
        {
            // NAME=v1,v2,... of a setting named as setDetectorKnob() names it
            const std::string spec = argv[++i];
            const auto eq = spec.find ('=');
            const std::string name = spec.substr (0, eq);
            MaqamDetector probe;
            if (eq == std::string::npos || !setDetectorKnob (probe, name, 0.0))
            {
                std::fprintf (stderr, "unknown setting: %s\n", spec.c_str());
                return 2;
            }
            std::string values = spec.substr (eq + 1);
            std::vector<RealEvaluation::Variant> grown;
            for (size_t from = 0; from <= values.size();)
            {
                const auto comma = std::min (values.find (',', from), values.size());
                const double v = std::atof (values.substr (from, comma - from).c_str());
                from = comma + 1;
                auto bases = sweep.empty() ? std::vector<RealEvaluation::Variant>{{"", {}}} : sweep;
                for (auto base : bases)
                {
                    auto previous = base.apply;
                    base.name += name + "=" + std::to_string (v).substr (0, 5) + " ";
                    base.apply = [previous, name, v] (MaqamDetector& d)
                    {
                        if (previous)
                            previous (d);
                        setDetectorKnob (d, name, v);
                    };
                    grown.push_back (base);
                }
            }
            sweep = grown;
        }
        else if (a == "--cached-only")
            cachedOnly = true;
        else if (a == "--frames")
            melodyFrames = true;
        else if (a == "--skip-fold" && i + 1 < argc)
            skipFold = std::atoi (argv[++i]);
        else if (a == "--fold" && i + 1 < argc)
            onlyFold = std::atoi (argv[++i]);
        else if (a == "--per-makam")
            perMakam = true;
        else if (a == "--misses")
            misses = true;
        else if (a == "--timeline")
        {
            timeline = true;
            conditions = "whole";
        }
        else
        {
            std::fprintf (
                stderr,
                "usage: %s [--data DIR] [--threads N] [--rate HZ] [--limit N] [--conditions LIST] "
                "[--cache DIR] [--skip-fold K] [--fold K] [--frames] [--per-makam] [--misses] [--timeline] "
                "[--sweep NAME=v1,v2,...]\n",
                argv[0]);
            return 2;
        }
    }

    std::string error;
    auto recordings = RealData::read (folder, error);
    const auto mapping = RealData::readMapping (folder, error);
    if (recordings.empty() || mapping.empty() || !error.empty())
    {
        std::printf ("real-data report skipped: %s\n", error.c_str());
        return 0; // the data is not part of the repository; without it there is nothing to report
    }
    if (recordings.size() > limit)
    {
        // An even spread over the makams (the file lists them in order).
        std::vector<RealData::Recording> kept;
        for (size_t i = 0; i < recordings.size() && kept.size() < limit; i += recordings.size() / limit)
            kept.push_back (std::move (recordings[i]));
        recordings = std::move (kept);
    }

    if (skipFold >= 0 || onlyFold >= 0)
        recordings.erase (std::remove_if (recordings.begin(), recordings.end(),
                                          [&] (const RealData::Recording& r)
                                          {
                                              const int fold = RealData::foldOf (r.id, 5);
                                              return fold == skipFold || (onlyFold >= 0 && fold != onlyFold);
                                          }),
                          recordings.end());

    if (cachedOnly && !cache.empty())
        recordings.erase (std::remove_if (recordings.begin(), recordings.end(),
                                          [&] (const RealData::Recording& r)
                                          {
                                              RealEvaluation::Piece p;
                                              // The last piece written for a recording: the first two
                                              // minutes, after the whole recording's (which --timeline alone
                                              // reads).
                                              p.condition =
                                                  timeline ? Condition::whole : Condition::firstTwoMinutes;
                                              return !std::ifstream (cachePath (cache, r.id, p, rate)).good();
                                          }),
                          recordings.end());

    // Track every excerpt once.
    const auto start = std::chrono::steady_clock::now();
    std::vector<RealEvaluation::Piece> pieces;
    for (size_t r = 0; r < recordings.size(); ++r)
    {
        const auto frames = recordings[r].f0Hz.size();
        auto add = [&] (Condition c, int window)
        {
            RealEvaluation::Piece p;
            p.recording = (int) r;
            p.condition = c;
            p.window = window;
            pieces.push_back (std::move (p));
        };
        if (conditions.find ("whole") != std::string::npos)
            add (Condition::whole, 0);
        if (conditions.find ("excerpt") != std::string::npos)
            add (Condition::excerpt, 0);
        if (conditions.find ("first2") != std::string::npos)
            add (Condition::firstTwoMinutes, 0);
        if (conditions.find ("windows") != std::string::npos)
            for (int w = 0; (size_t) (w + 1) * 3000 <= frames; ++w)
                add (Condition::window, w);
    }
    parallelFor (pieces.size(), threads,
                 [&] (size_t i)
                 {
                     auto& p = pieces[i];
                     const auto& f = recordings[(size_t) p.recording].f0Hz;
                     const auto path = cache.empty() || melodyFrames
                                           ? std::string()
                                           : cachePath (cache, recordings[(size_t) p.recording].id, p, rate);
                     if (!path.empty() && load (path, p))
                         return;
                     std::vector<float> frames;
                     switch (p.condition)
                     {
                         case Condition::whole:
                             frames = f;
                             break;
                         case Condition::excerpt:
                             if (f.size() <= 15000)
                                 frames = f; // no longer than the excerpt itself
                             else
                             {
                                 frames = slice (f, 0, 12000);
                                 frames.resize (frames.size() + 100, 0.0f); // a second of rest
                                 const auto last = slice (f, f.size() - 3000, f.size());
                                 frames.insert (frames.end(), last.begin(), last.end());
                             }
                             break;
                         case Condition::firstTwoMinutes:
                             frames = slice (f, 0, 12000);
                             break;
                         case Condition::window:
                             frames = slice (f, (size_t) p.window * 3000, (size_t) (p.window + 1) * 3000);
                             break;
                     }
                     if (melodyFrames)
                     {
                         useFrames (frames, p);
                         return;
                     }
                     track (frames, rate, p);
                     if (!path.empty())
                         save (path, p);
                 });
    const double trackSeconds =
        std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    double audioSeconds = 0.0;
    for (const auto& p : pieces)
        audioSeconds += p.seconds;
    std::printf (
        "Detection on real performances: %zu recordings, %zu excerpts, %.1f h of resynthesised audio "
        "at %.0f Hz, tracked in %.0f s on %d threads\n",
        recordings.size(), pieces.size(), audioSeconds / 3600.0, rate, trackSeconds, threads);

    if (timeline)
    {
        RealTimeline::report (recordings, mapping, pieces, threads);
        return 0;
    }
    RealEvaluation::Options options;
    // --sweep: a grid of the tonic weights, each fold's chosen on the other four (development).
    for (const auto& v : sweep)
        options.variants.push_back (v);
    options.threads = threads;
    options.perMakam = perMakam;
    options.misses = misses;
    RealEvaluation::report (recordings, mapping, pieces, options);
    return 0;
}
