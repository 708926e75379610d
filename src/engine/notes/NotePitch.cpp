/*
 * Turns a frequency into key cents, then into a MIDI key and the bend that remains from it,
 * choosing the key either by nearness or by the note's name at quarter tones.
 */
#include "engine/notes/NotePitch.h"

#include <cmath>

namespace
{
bool isNatural (int key)
{
    const int pc = ((key % 12) + 12) % 12;
    return pc == 0 || pc == 2 || pc == 4 || pc == 5 || pc == 7 || pc == 9 || pc == 11;
}

NotePitch keyAt (int key, double keyCents)
{
    NotePitch p;
    p.key = key < 0 ? 0 : (key > 127 ? 127 : key);
    // The bend is taken from the clamped key, so beyond keys 0..127 it exceeds 50 cents.
    p.bendCents = keyCents - 100.0 * p.key;
    return p;
}
} // namespace

double NotePitch::keyCents (double hz, double a4Hz)
{
    return 6900.0 + 1200.0 * std::log2 (hz / a4Hz);
}

NotePitch NotePitch::nearest (double keyCents)
{
    return keyAt ((int) std::lround (keyCents / 100.0), keyCents);
}

NotePitch NotePitch::named (double keyCents)
{
    // Within 5 cents of a quarter tone (offsets move steps), name it as the editor does.
    const double quarters = keyCents / 50.0;
    const long q = std::lround (quarters);
    // An even q is a semitone, not a quarter tone; 6350 gives q 127, below 63, above 64.
    if ((q & 1) == 0 || std::abs (quarters - (double) q) * 50.0 > 5.0)
        return nearest (keyCents);
    const int below = (int) ((q - 1) / 2), above = below + 1;
    // Key 63 is not natural, so 6350 goes to 64 as a half-flat.
    return keyAt (isNatural (below) ? below : above, keyCents);
}

int NotePitch::bendValue() const
{
    // With a 2-semitone range, +50 cents gives 8192 + 0.25 × 8192 = 10240.
    const double v = 8192.0 + bendCents / (100.0 * bendRangeSemitones) * 8192.0;
    const long r = std::lround (v);
    return r < 0 ? 0 : (r > 16383 ? 16383 : (int) r);
}
