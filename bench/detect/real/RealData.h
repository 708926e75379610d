#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/** The real performances of ../shared/data/otmm-dev, read for the detection report: each recording's
    makam, annotated tonic and melody track (10 ms frames, 0 where no melody), and the makam -> catalogue
    mapping. Nothing read here is ever written into the repository. */
namespace RealData
{
struct Recording
{
    std::string id, makam;
    double tonicHz = 0.0;
    std::vector<float> f0Hz; ///< one value per 10 ms frame, 0 where no melody
};

inline constexpr double framesPerSecond = 100.0;

/** What counts as the right answer for one makam: catalogue positions. */
struct Answer
{
    std::vector<int> strict;  ///< the entries named, and every entry with the same steps and tonic
    std::vector<int> lenient; ///< the strict ones, the families named and the extra entries
};

/** Reads annotations.csv (and each track) from folder; empty when the folder is not there. */
std::vector<Recording> read (const std::string& folder, std::string& error);

/** mapping.json, resolved against the catalogue. */
std::map<std::string, Answer> readMapping (const std::string& folder, std::string& error);

/** Fold 0..folds-1 of a recording: a hash of its id, so a recording keeps its fold whatever is read. */
int foldOf (const std::string& id, int folds);
} // namespace RealData
