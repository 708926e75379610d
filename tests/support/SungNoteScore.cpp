/*
 * Scores a transcription against a take's known notes. For each sung note it finds where the voice
 * reaches it, counts the transcribed notes over its middle and those starting inside it, and, when
 * exactly one is over the middle, measures that note's onset and pitch error. Transcribed notes
 * over no sung note's middle count as extra.
 */
#include "SungNoteScore.h"

#include <algorithm>
#include <cmath>

SungNoteScore SungNoteScore::of (const VoiceWithTruth::Take& take, const std::vector<double>& stepKeyCents,
                                 const SungNoteList& list)
{
    SungNoteScore s;
    s.sung = (int) take.notes.size();
    const double msPerSample = 1000.0 / take.sampleRate;
    // A 40 ms guard at both ends of a sung note and after its onset; at 44100 Hz this is 1764
    // samples.
    const auto margin = (std::int64_t) (0.04 * take.sampleRate);
    std::vector<bool> matched (list.notes.size(), false);
    double onsetSum = 0.0;

    for (size_t k = 0; k < take.notes.size(); ++k)
    {
        const auto& note = take.notes[k];
        // Where the voice reaches this note: after silence its first voiced sample, else mid-glide.
        std::size_t from = k == 0 ? 0 : take.notes[k - 1].end;
        bool silenceBefore = k == 0;
        for (std::size_t i = from; i < note.start; ++i)
            silenceBefore = silenceBefore || take.hz[i] == 0.0f;
        // If every sample from the previous note's end is voiced, the onset is the glide's
        // midpoint. After any silence it is the start of the voiced run that reaches note.start,
        // found by walking back while hz is positive.
        std::size_t onset = (from + note.start) / 2;
        if (silenceBefore)
        {
            onset = note.start;
            for (std::size_t i = note.start; i > from && take.hz[i - 1] > 0.0f; --i)
                onset = i - 1;
        }

        const auto middleFrom = (std::int64_t) note.start + margin,
                   middleTo = (std::int64_t) note.end - margin;
        int over = 0;
        size_t which = 0;
        for (size_t j = 0; j < list.notes.size(); ++j)
        {
            const auto& n = list.notes[j];
            // An unended transcribed note reaches to the end of time, so it overlaps any middle
            // that ends after its start.
            const std::int64_t end = n.end < 0 ? INT64_MAX : n.end;
            if (n.start < middleTo && end > middleFrom)
                ++over, which = j, matched[j] = true;
            // Splits are counted for every sung note, even one that the overlap test below
            // rejects.
            if (n.start > (std::int64_t) onset + margin && n.start < (std::int64_t) note.end)
                ++s.splits;
        }
        if (over != 1)
            continue;
        ++s.found;
        const auto& n = list.notes[which];
        const double onsetMs = (double) (n.start - (std::int64_t) onset) * msPerSample;
        onsetSum += onsetMs;
        s.worstOnsetMs = std::max (s.worstOnsetMs, std::abs (onsetMs));
        // stepKeyCents needs an entry for each take note; off is in cents, so 25 is a quarter
        // semitone.
        const double off = n.keyCents() - stepKeyCents[k];
        if (std::abs (off) < 25.0)
        {
            ++s.rightStep;
            s.worstBendCents = std::max (s.worstBendCents, std::abs (off));
        }
    }
    s.meanOnsetMs = s.found > 0 ? onsetSum / s.found : 0.0;
    s.extra = (int) std::count (matched.begin(), matched.end(), false);
    return s;
}
