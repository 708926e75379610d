#pragma once

#include "RealData.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class MaqamDetector;

/** Runs the detector over tracked excerpts of the real recordings and reports how it did, every figure
    on held-out folds. */
namespace RealEvaluation
{
enum class Condition
{
    whole,
    excerpt, ///< the first 2 min, 1 s of rest, the last 30 s
    firstTwoMinutes,
    window ///< 30 s
};

/** One excerpt as the detector is fed it: the tracker's analyses. */
struct Piece
{
    int recording = 0;
    Condition condition = Condition::whole;
    int window = 0;
    double seconds = 0.0, analysesPerSecond = 333.0;
    std::vector<float> hz, confidence;
};

/** A setting of the detector that could be chosen from data: applied after prepare(). */
struct Variant
{
    std::string name;
    std::function<void (MaqamDetector&)> apply;
};

struct Options
{
    int threads = 4;
    int folds = 5;
    bool perMakam = false, misses = false;
    std::vector<Variant> variants; ///< empty: the detector as shipped
};

void report (const std::vector<RealData::Recording>& recordings,
             const std::map<std::string, RealData::Answer>& mapping, const std::vector<Piece>& pieces,
             const Options& options);
} // namespace RealEvaluation
