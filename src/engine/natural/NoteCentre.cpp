#include "engine/natural/NoteCentre.h"
#include "engine/natural/NormalEquations.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Reach of the vibrato: a reading further from the centre than this share of the fitted depth is not
// vibrato. The floor keeps a shallow or not yet measured vibrato from treating every wobble as a new
// note; the ceiling keeps a semitone trill's other note (100 cents) beyond reach.
constexpr double reachPerDepth = 2.0, minReachCents = 60.0, maxReachCents = 90.0, youngReachCents = 80.0;
// The movement is let through from this share of a cycle into a note, all of it from a whole cycle: a fit
// of less than about half a cycle still follows the vibrato (and whatever glide led into the note).
constexpr double onsetFrom = 0.5;
// A young note whose centre can be trusted before a whole cycle (below) keeps all of its movement, rising to
// it over a tenth of a cycle.
constexpr double trustedRise = 10.0;
// The vibrato carried on through a change of note: the new note needs this share of a cycle of readings past
// its glide, the fit across the change must explain the readings within carryRmsCents, the note before counts
// up to where it strays carryCleanCents from its own fitted vibrato, and the new note from where its readings
// keep within carryTailCents of the fit (the end of the glide still leans toward the note before).
constexpr double carryMinShare = 0.08, carryRmsCents = 4.0, carryCleanCents = 8.0, carryTailCents = 6.0;
// A trusted centre outlives a reading the fit cannot place (a stair of the tracker) for this share of a
// cycle.
constexpr double trustHold = 0.15;
// The first note after a rest: fitted at vibrato rates of 4.5 to 8 Hz in steps of 0.5 once this share of a
// cycle is heard, trusted within onsetRmsCents; a fit with at least onsetVibratoCents of depth is a vibrato
// whose rate is taken, as measured once it has been heard over onsetMeasures of a cycle.
constexpr double onsetShare = 0.6, onsetRmsCents = 3.0, onsetVibratoCents = 10.0, onsetMeasures = 0.8;
constexpr int onsetRates = 8;
// The fitted centre and the median agree within this (the median of half a cycle of a sinusoid lies 0.7 of
// its depth from the centre).
constexpr double agreementCents = 35.0;
// Readings of the run that made a new note count toward it from this close to the confirming one.
constexpr double arrivedCents = 40.0;
// A crossing of the centre counts once the voice is this far on the other side (a share of the depth,
// at least minHysteresisCents), so that tracker jitter on a plain tone measures no rate.
constexpr double hysteresisPerDepth = 0.3, minHysteresisCents = 3.0;
// Once a note has been heard for a whole cycle, its fit (centre and sinusoid) predicts the next reading of a
// steady vibrato within a few cents: a reading further than this from the prediction is no longer that
// vibrato (a change of note, even one smaller than the vibrato's own swing, or an ornament).
constexpr double residualReachCents = 35.0;
// A voice moving faster than this (over glideSeconds; the tracker's readings move in small stairs) is gliding
// between notes: a +-60 cent vibrato at 7 Hz moves 2640 cents a second at most. Such readings count toward
// no note's centre, so that the end of a glide does not mislead the fit of the note it leads into.
constexpr double glideCentsPerSecond = 3500.0, glideSeconds = 0.006;
} // namespace

void NoteCentre::prepare (double analysesPerSecond)
{
    rate = analysesPerSecond > 1.0 ? analysesPerSecond : 1.0;
    minPeriod = rate / 10.0;
    maxPeriod = std::min (rate / 3.5, (double) historySize - 2.0);
    periodAnalyses = std::clamp (rate / 5.5, minPeriod, maxPeriod);
    periodMeasured = false;
    glideSpan = std::max (1, (int) std::lround (glideSeconds * rate));
    confirmAnalyses = std::max (1, (int) std::lround (0.03 * rate));
    releaseAnalyses = std::max (1, (int) std::lround (0.025 * rate));
    count = 0;
    cents.fill (0.0f);
    inNote.fill (0);
    glided.fill (0);
    offModel.fill (1.0e3f);
    reset();
}

void NoteCentre::reset()
{
    noteOn = false;
    noteStart = count;
    unvoicedRun = 0;
    farRun = 0;
    keep = 0.0;
    isSettled = false;
    depthCents = 0.0;
    modelled = false;
    centreFitted = false;
    crossingSign = 0;
    lastCrossing = -1.0;
}

void NoteCentre::startNote()
{
    noteOn = true;
    noteStart = count;
    farRun = 0;
    keep = 0.0;
    depthCents = 0.0;
    modelled = false;
    centreFitted = false;
    crossingSign = 0;
    lastCrossing = -1.0;
    halfPeriods[0] = halfPeriods[1] = 0.0;
    previousModelled = false;
    trusted = trustedBefore = false;
    cleanFrom = noteStart;
    afterRest = false;
}

void NoteCentre::push (bool voiced, double pitchCents)
{
    if (!voiced || !(std::abs (pitchCents) < 1.0e5))
    {
        voicedRun = 0;
        if (++unvoicedRun >= releaseAnalyses)
            reset();
        keep = 0.0;
        isSettled = false;
        ++count;
        return;
    }
    unvoicedRun = 0;

    if (!noteOn)
    {
        startNote();
        afterRest = true;
        centreCents = anchorCents = pitchCents;
    }

    // A note heard for a whole cycle judges a reading against its fit's prediction (residualReachCents, or
    // more where the fit explains the readings less well). Before that the depth is unknown: a wide reach,
    // still short of a semitone, from the fitted centre once half a cycle is heard, else from the median,
    // which may sit on one side of the vibrato (at 0.7 of its depth after the first half cycle).
    const bool young = (double) (count - noteStart) < periodAnalyses;
    bool far;
    if (modelled)
        far = std::abs (pitchCents - predictedCents) > modelReachCents;
    else if (young)
        far = std::abs (pitchCents - (centreFitted ? centreCents : anchorCents)) > youngReachCents;
    else
        far = std::abs (pitchCents - anchorCents) >
              std::clamp (reachPerDepth * depthCents, minReachCents, maxReachCents);
    const bool gliding = voicedRun >= glideSpan &&
                         std::abs (pitchCents - cents[(size_t) ((count - glideSpan) % historySize)]) >
                             glideCentsPerSecond * (double) glideSpan / rate;
    ++voicedRun;
    const auto slot = (size_t) (count % historySize);
    cents[slot] = (float) pitchCents;
    glided[slot] = gliding ? 1 : 0;
    offModel[slot] = modelled ? (float) std::abs (pitchCents - predictedCents) : 1.0e3f;
    inNote[slot] = far || gliding ? 0 : 1;
    ++count;

    if (far && ++farRun >= confirmAnalyses)
    {
        // Held beyond reach: a new note, which starts with those readings that went there already close to
        // this one (a trill's note is over soon after it is confirmed: without them its median would follow
        // the move back; the start of a glide would only mislead the centre).
        const int run = farRun;
        // The vibrato to carry on is that of the last note heard for a whole cycle: a note that left it
        // before a cycle (the end of a glide taken for a note) hands on its own note before.
        const bool brief = (double) (count - noteStart) < periodAnalyses;
        const bool wasModelled = brief ? previousModelled : modelled;
        const std::int64_t wasStart = brief ? previousStart : noteStart;
        startNote();
        previousModelled = wasModelled;
        previousStart = wasStart;
        noteStart = cleanFrom = count - run;
        for (std::int64_t k = noteStart; k < count; ++k)
        {
            const auto s = (size_t) (k % historySize);
            inNote[s] = std::abs (cents[s] - pitchCents) <= arrivedCents && glided[s] == 0 ? 1 : 0;
        }
        centreCents = anchorCents = pitchCents;
        far = false;
    }
    else if (!far && !gliding)
        farRun = 0; // a glide on its way beyond reach neither counts toward a new note nor ends the run

    fitCentre();
    anchorCents = medianOfNote();
    const double heard = (double) (count - noteStart);
    // A fit that strays from the median has been misled (by a glide into the note, or a part cycle of
    // something that is no sinusoid): the reading's own step until they agree again.
    const bool agreed = std::abs (centreCents - anchorCents) <= agreementCents;
    isSettled = !far && !gliding && ((agreed && heard >= periodAnalyses / 3.0) || trusted);
    if (!far)
        followCrossings (pitchCents - centreCents);

    // The share of the movement to keep: none until the centre has been fitted over half a cycle, all of it
    // from a whole cycle, none for a reading beyond the vibrato's reach. It falls at once, and rises no
    // faster than over half a cycle, so that a return from an excursion is gentle.
    const double onset =
        std::clamp ((heard - onsetFrom * periodAnalyses) / ((1.0 - onsetFrom) * periodAnalyses), 0.0, 1.0);
    const double wanted = !far && !gliding && (agreed || trusted) ? (trusted ? 1.0 : onset) : 0.0;
    keep = wanted < keep ? wanted : std::min (wanted, keep + (trusted ? trustedRise : 2.0) / periodAnalyses);
}

void NoteCentre::fitCentre()
{
    trusted = false;
    // Until a whole cycle has been heard past the glide into the note, the young note's own fits.
    const bool youngFit = (double) (count - cleanFrom) < periodAnalyses;
    if (previousModelled && youngFit && fitAcrossChange())
        return;
    if (afterRest && youngFit && fitOnset())
        return;
    if (trustedBefore && youngFit && (double) (count - trustedAt) <= trustHold * periodAnalyses)
    {
        // A reading the fit cannot place yet (the tracker's stair, a wobble) does not undo a trusted centre.
        trusted = true;
        return;
    }
    // Least squares of c + a cos(w t) + b sin(w t) over the note's readings of the last cycle, t = 0 at the
    // newest; the cosine and sine advance by rotation.
    const std::int64_t span =
        std::min<std::int64_t> (count - cleanFrom, (std::int64_t) std::lround (periodAnalyses));
    const double w = twoPi / periodAnalyses;
    const double cw = std::cos (w), sw = std::sin (w);
    double c = 1.0, s = 0.0;
    double lowest = 1e9, highest = -1e9;
    double n = 0.0, sc = 0.0, ss = 0.0, scc = 0.0, sss = 0.0, scs = 0.0, sy = 0.0, syc = 0.0, sys = 0.0,
           syy = 0.0;
    const double origin = centreCents; // readings relative to the previous centre, for precision
    for (std::int64_t k = 0; k < span; ++k)
    {
        const auto slot = (size_t) ((count - 1 - k) % historySize);
        if (inNote[slot] != 0)
        {
            const double y = (double) cents[slot] - origin;
            lowest = std::min (lowest, y);
            highest = std::max (highest, y);
            n += 1.0;
            sc += c;
            ss += s;
            scc += c * c;
            sss += s * s;
            scs += c * s;
            sy += y;
            syy += y * y;
            syc += y * c;
            sys += y * s;
        }
        const double nextC = c * cw + s * sw; // cos and sin of w (t - 1)
        s = s * cw - c * sw;
        c = nextC;
    }
    modelled = false;
    centreFitted = false;
    if (n < 1.0)
        return;

    // Cramer's rule on the normal equations; with less than about a third of a cycle they are nearly
    // singular, and the plain mean is the better guess.
    const double det = n * (scc * sss - scs * scs) - sc * (sc * sss - scs * ss) + ss * (sc * scs - scc * ss);
    if (n < periodAnalyses / 3.0 || !(det > 1e-6 * n * n * n))
    {
        centreCents = origin + sy / n;
        return;
    }
    const double detC =
        sy * (scc * sss - scs * scs) - sc * (syc * sss - scs * sys) + ss * (syc * scs - scc * sys);
    const double detA = n * (syc * sss - sys * scs) - sy * (sc * sss - scs * ss) + ss * (sc * sys - syc * ss);
    const double detB = n * (scc * sys - scs * syc) - sc * (sc * sys - syc * ss) + sy * (sc * scs - scc * ss);
    const double fitted = detC / det;
    // A fit that puts the centre outside the readings has been misled (a partial cycle of a non-sinusoid, or
    // the crest of one, where centre and depth can hardly be told apart).
    const bool sane = std::abs (fitted - sy / n) < maxReachCents && fitted >= lowest && fitted <= highest;
    centreCents = sane ? origin + fitted : origin + sy / n;
    depthCents = std::hypot (detA, detB) / det;
    const double heard = (double) (count - noteStart);
    centreFitted = sane && heard >= 0.5 * periodAnalyses;
    if (sane && heard >= periodAnalyses && periodMeasured)
    {
        // The sinusoid one reading ahead (the readings were fitted at angles -w k, k readings ago), and how
        // far from it a reading may stray: three times the fit's own error, at least residualReachCents, at
        // most the young note's reach.
        modelled = true;
        predictedCents = centreCents + (detA * std::cos (w) + detB * std::sin (w)) / det;
        const double unexplained = syy - (detC * sy + detA * syc + detB * sys) / det;
        modelReachCents = std::clamp (3.0 * std::sqrt (std::max (0.0, unexplained) / n), residualReachCents,
                                      youngReachCents);
    }
}

double NoteCentre::medianOfNote() const
{
    std::array<float, historySize> values;
    const std::int64_t span =
        std::min<std::int64_t> (count - noteStart, (std::int64_t) std::lround (periodAnalyses));
    int n = 0;
    for (std::int64_t k = 0; k < span; ++k)
    {
        const auto slot = (size_t) ((count - 1 - k) % historySize);
        if (inNote[slot] != 0)
            values[(size_t) n++] = cents[slot];
    }
    if (n == 0)
        return anchorCents;
    std::nth_element (values.begin(), values.begin() + n / 2, values.begin() + n);
    return values[(size_t) (n / 2)];
}

void NoteCentre::followCrossings (double deviation)
{
    const double hysteresis = std::max (minHysteresisCents, hysteresisPerDepth * depthCents);
    const int side = deviation > hysteresis ? 1 : (deviation < -hysteresis ? -1 : 0);
    if (side == 0 || side == crossingSign)
        return;
    const double now = (double) count - 1.0;
    if (crossingSign != 0 && lastCrossing >= 0.0)
    {
        const double half = now - lastCrossing;
        if (half >= 0.5 * minPeriod && half <= 0.5 * maxPeriod)
        {
            // Two halves make a period; the estimate moves a third of the way to each new one.
            halfPeriods[0] = halfPeriods[1];
            halfPeriods[1] = half;
            if (halfPeriods[0] > 0.0)
            {
                // The first period measured replaces the assumed one; later ones move it by a third.
                periodAnalyses +=
                    (halfPeriods[0] + halfPeriods[1] - periodAnalyses) / (periodMeasured ? 3.0 : 1.0);
                periodMeasured = true;
            }
        }
    }
    if (crossingSign != 0)
        lastCrossing = now;
    else
        lastCrossing = -1.0;
    crossingSign = side;
}

bool NoteCentre::fitAcrossChange()
{
    // Least squares of c_before, c_now + a cos(w t) + b sin(w t): the two notes' centres and one vibrato that
    // goes on through the change, over the new note's readings after its glide and the last cycle of the note
    // before it up to where it left its vibrato's path.
    const std::int64_t earliest = std::max (previousStart, count - historySize + 1);
    std::int64_t oldEnd = noteStart;
    while (oldEnd > earliest && offModel[(size_t) ((oldEnd - 1) % historySize)] > carryCleanCents)
        --oldEnd;
    const std::int64_t from = std::max (earliest, oldEnd - (std::int64_t) std::lround (periodAnalyses));
    if (from >= oldEnd)
        return false;
    const double w = twoPi / periodAnalyses;
    const double cw = std::cos (w), sw = std::sin (w);
    const double origin = centreCents;
    double x[4] = {};
    double rms = 0.0, newCount = 0.0, oldCount = 0.0, lowest = 1e9, highest = -1e9;
    // First the newest readings alone (the likeliest to be past the glide), then as far back as the readings
    // keep to that fit.
    const auto fewest = (std::int64_t) std::ceil (carryMinShare * periodAnalyses);
    std::int64_t newFrom = std::max (noteStart, count - fewest);
    for (int pass = 0; pass < 3; ++pass)
    {
        double m[4][5] = {};
        double syy = 0.0;
        newCount = oldCount = 0.0;
        lowest = 1e9, highest = -1e9;
        double c = 1.0, s = 0.0;
        for (std::int64_t index = count - 1; index >= from; --index)
        {
            const auto slot = (size_t) (index % historySize);
            const bool now = index >= noteStart;
            if (inNote[slot] != 0 && (now ? index >= newFrom : index < oldEnd))
            {
                const double y = (double) cents[slot] - origin;
                const double row[4] = {now ? 0.0 : 1.0, now ? 1.0 : 0.0, c, s};
                for (int i = 0; i < 4; ++i)
                {
                    for (int j = 0; j < 4; ++j)
                        m[i][j] += row[i] * row[j];
                    m[i][4] += row[i] * y;
                }
                syy += y * y;
                (now ? newCount : oldCount) += 1.0;
                if (now)
                    lowest = std::min (lowest, y), highest = std::max (highest, y);
            }
            const double nextC = c * cw + s * sw;
            s = s * cw - c * sw;
            c = nextC;
        }
        if (newCount < carryMinShare * periodAnalyses || oldCount < 0.5 * periodAnalyses ||
            !solveNormalEquations<4> (m, x))
            return false;
        double explained = 0.0;
        for (int i = 0; i < 4; ++i)
            explained += x[i] * m[i][4];
        rms = std::sqrt (std::max (0.0, syy - explained) / (newCount + oldCount));
        if (pass == 2)
            break;
        // The glide's end still leans toward the note before: the new note counts from where the readings
        // have kept to the fit since.
        c = 1.0, s = 0.0;
        std::int64_t index = count - 1;
        int strays = 0;
        for (; index >= noteStart; --index)
        {
            const auto slot = (size_t) (index % historySize);
            const bool stray = inNote[slot] != 0 && std::abs ((double) cents[slot] - origin -
                                                              (x[1] + x[2] * c + x[3] * s)) > carryTailCents;
            strays = stray ? strays + 1 : 0;
            if (strays >= 2)
            {
                ++index;
                break;
            }
            const double nextC = c * cw + s * sw;
            s = s * cw - c * sw;
            c = nextC;
        }
        newFrom = index + 1;
    }
    const double amplitude = std::hypot (x[2], x[3]);
    const double reach = amplitude + carryRmsCents;
    if (!(rms <= carryRmsCents) || x[1] < lowest - reach || x[1] > highest + reach ||
        amplitude > maxReachCents)
        return false;
    centreCents = origin + x[1];
    depthCents = amplitude;
    centreFitted = true;
    trusted = trustedBefore = true;
    trustedAt = count;
    return true;
}

bool NoteCentre::fitOnset()
{
    // A note with no vibrato before it to carry on (the first after a rest): c + a cos(w t) + b sin(w t) over
    // all of its readings, at vibrato rates from 4.5 to 8 Hz (the assumed or last measured rate among them);
    // the rate that leaves the least error is the note's. Trusted once it explains its readings closely over
    // most of a cycle.
    const std::int64_t span = count - noteStart;
    double best = 1e9, bestCentre = 0.0, bestDepth = 0.0, bestPeriod = periodAnalyses;
    const double origin = centreCents;
    for (int candidate = 0; candidate <= onsetRates; ++candidate)
    {
        const double period = candidate == onsetRates ? periodAnalyses : rate / (4.5 + 0.5 * candidate);
        if ((double) span < onsetShare * period || period < minPeriod || period > maxPeriod)
            continue;
        const double w = twoPi / period;
        const double cw = std::cos (w), sw = std::sin (w);
        double c = 1.0, s = 0.0, m[3][4] = {}, syy = 0.0, n = 0.0, lowest = 1e9, highest = -1e9;
        for (std::int64_t k = 0; k < span; ++k)
        {
            const auto slot = (size_t) ((count - 1 - k) % historySize);
            if (inNote[slot] != 0)
            {
                const double y = (double) cents[slot] - origin;
                const double row[3] = {1.0, c, s};
                for (int i = 0; i < 3; ++i)
                {
                    for (int j = 0; j < 3; ++j)
                        m[i][j] += row[i] * row[j];
                    m[i][3] += row[i] * y;
                }
                syy += y * y;
                n += 1.0;
                lowest = std::min (lowest, y), highest = std::max (highest, y);
            }
            const double nextC = c * cw + s * sw;
            s = s * cw - c * sw;
            c = nextC;
        }
        double x[3];
        if (n < onsetShare * period || !solveNormalEquations<3> (m, x) || x[0] < lowest || x[0] > highest)
            continue;
        const double rms =
            std::sqrt (std::max (0.0, syy - (x[0] * m[0][3] + x[1] * m[1][3] + x[2] * m[2][3])) / n);
        if (rms < best)
            best = rms, bestCentre = x[0], bestDepth = std::hypot (x[1], x[2]), bestPeriod = period;
    }
    if (!(best <= onsetRmsCents) || bestDepth > maxReachCents)
        return false;
    centreCents = origin + bestCentre;
    depthCents = bestDepth;
    if (!periodMeasured && bestDepth >= onsetVibratoCents)
    {
        periodAnalyses = bestPeriod; // a plain tone fits any rate and says nothing of it
        if ((double) span >= onsetMeasures * bestPeriod)
            periodMeasured = true;
    }
    centreFitted = true;
    trusted = trustedBefore = true;
    trustedAt = count;
    return true;
}
