#include "DetectCatalogue.h"

#include <cstring>

namespace DetectCatalogue
{
double tonicCents (const Maqam& maqam)
{
    return std::strcmp (maqam.familyEn, "Sikah") == 0 ? 1150.0 : 0.0;
}

const std::array<Detect::ScaleEntry, 56>& entries()
{
    static const auto table = []
    {
        std::array<Detect::ScaleEntry, 56> out{};
        for (size_t i = 0; i < kMaqamat.size(); ++i)
        {
            const auto& m = kMaqamat[i];
            for (double c : m.cents)
                out[i].cents[out[i].numDegrees++] = c;
            out[i].tonicCents = tonicCents (m);
        }
        return out;
    }();
    return table;
}
} // namespace DetectCatalogue
