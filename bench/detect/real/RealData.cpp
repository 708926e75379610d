/*
 * Loads a folder of annotated real recordings: a CSV row per recording with id, makam and tonic, a
 * pitch track per id from a binary file, and a JSON mapping from each makam name to the catalogue
 * entries that count as its answer, strictly or leniently. read and readMapping report trouble
 * through the error string instead of throwing. foldOf puts each id in a fold by hashing its text,
 * so a recording lands in the same fold on every run.
 */
#include "RealData.h"

#include "core/Maqamat.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace RealData
{
namespace
{
// Reads little-endian 16-bit pairs until fewer than two bytes remain, so a trailing odd byte is
// dropped and a missing file yields an empty track. Example: v = 2400 is 1200 cents, giving
// 8.175799 × 2 ≈ 16.35 Hz, an octave above MIDI note 0.
std::vector<float> readTrack (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<float> hz;
    unsigned char pair[2];
    while (in.read (reinterpret_cast<char*> (pair), 2))
    {
        const auto v = (std::int16_t) (pair[0] | (pair[1] << 8));
        // round(2 x cents above MIDI note 0); 0 = no melody.
        hz.push_back (v == 0 ? 0.0f : (float) (8.175799 * std::exp2 (v / 2400.0)));
    }
    return hz;
}

// Entries match only when both their step pattern and their tonic cents are equal.
bool sameSteps (int a, int b)
{
    return stepPattern (kMaqamat[(size_t) a]) == stepPattern (kMaqamat[(size_t) b]) &&
           kMaqamat[(size_t) a].tonicCents == kMaqamat[(size_t) b].tonicCents;
}
} // namespace

std::vector<Recording> read (const std::string& folder, std::string& error)
{
    std::vector<Recording> out;
    std::ifstream csv (folder + "/annotations.csv");
    if (!csv)
    {
        error = "no " + folder + "/annotations.csv";
        return out;
    }
    std::string line;
    std::getline (csv, line); // header
    while (std::getline (csv, line))
    {
        std::stringstream fields (line);
        Recording r;
        std::string tonic, frames;
        std::getline (fields, r.id, ',');
        std::getline (fields, r.makam, ',');
        std::getline (fields, tonic, ',');
        std::getline (fields, frames, ',');
        // Rows with an empty id, such as blank lines, are skipped rather than treated as errors.
        if (r.id.empty())
            continue;
        r.tonicHz = std::atof (tonic.c_str());
        r.f0Hz = readTrack (folder + "/f0/" + r.id + ".f0");
        // One bad track, or a tonic that is zero, negative or NaN, discards every row read so far.
        if (r.f0Hz.empty() || !(r.tonicHz > 0.0))
        {
            error = "unreadable track or tonic for " + r.id;
            return {};
        }
        out.push_back (std::move (r));
    }
    return out;
}

std::map<std::string, Answer> readMapping (const std::string& folder, std::string& error)
{
    std::map<std::string, Answer> out;
    const auto parsed = juce::JSON::parse (juce::File (folder + "/mapping.json"));
    auto* makams = parsed["makams"].getDynamicObject();
    if (makams == nullptr)
    {
        error = "no makams in " + folder + "/mapping.json";
        return out;
    }
    for (const auto& property : makams->getProperties())
    {
        Answer a;
        auto addNamed = [&] (const juce::var& names, std::vector<int>& to)
        {
            if (const auto* list = names.getArray())
                for (const auto& name : *list)
                {
                    const int index = maqamIndexOf (name.toString().toRawUTF8());
                    // An unknown name only sets error and the loop goes on, so the map is still
                    // returned and error holds the last such name.
                    if (index < 0)
                        error =
                            "mapping names an entry the catalogue lacks: " + name.toString().toStdString();
                    else
                        to.push_back (index);
                }
        };
        addNamed (property.value["strict"], a.strict);
        // n is fixed before the inner loop runs, so only the named strict entries gain their
        // same-step peers, not the peers just added.
        for (int e = 0; e < (int) kMaqamat.size(); ++e)
            for (size_t s = 0, n = a.strict.size(); s < n; ++s)
                if (e != a.strict[s] && sameSteps (e, a.strict[s]))
                    a.strict.push_back (e);
        a.lenient = a.strict;
        addNamed (property.value["lenient_entries"], a.lenient);
        if (const auto* families = property.value["lenient_families"].getArray())
            for (const auto& family : *families)
                for (int e = 0; e < (int) kMaqamat.size(); ++e)
                    if (family.toString() == juce::String::fromUTF8 (kMaqamat[(size_t) e].familyEn))
                        a.lenient.push_back (e);
        out[property.name.toString().toStdString()] = a;
    }
    return out;
}

int foldOf (const std::string& id, int folds)
{
    // folds must be positive, since the hash is reduced modulo it.
    std::uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char c : id)
        h = (h ^ c) * 16777619u;
    return (int) (h % (std::uint32_t) folds);
}
} // namespace RealData
