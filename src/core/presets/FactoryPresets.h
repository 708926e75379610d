#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class TuneProcessor;

/** The presets every install has, first in the program list and never changed by the user:

    - the principal maqam of each of the 11 families on its usual tonic (Rast on C, Bayati on D,
      Saba on D, Hijaz on D, Kurd on D, Nahawand on C, Nawa Athar on C, Ajam on B flat, Sikah on
      E half-flat, Hijaz Yemeni on D, Chromatic on C);
    - three styles on the scale of a new instance (Sikah on E half-flat): hard correction (retune
      0 ms), natural (Natural 100 %, retune 16 ms) and live (low latency).

    Each is a whole state: every parameter not named here at its default, every offset 0, no bypass.
    Their order is the program numbers hosts and controllers use: entries are only ever appended. */
namespace FactoryPresets
{
struct Preset
{
    const char* nameEn; ///< also the host's program name
    const char* nameAr;
    const char* maqamEn; ///< catalogue entry (English name) whose steps it switches on
    int root;            ///< 0 = C .. 11 = B
    /** Parameters set apart from the defaults, as plain values. */
    std::vector<std::pair<const char*, float>> settings;
};

const std::vector<Preset>& list();

/** The preset's whole state, as a clean saved state (SavedState) of this processor's parameters. */
std::unique_ptr<juce::XmlElement> state (const Preset& preset, const TuneProcessor& processor);
} // namespace FactoryPresets
