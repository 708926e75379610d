/*
 * Decodes bank selects and program changes into a preset index and keeps only the latest one in a
 * single atomic slot until take clears it.
 */
#include "core/presets/ProgramSelect.h"

void ProgramSelect::handleMidi (const std::uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < 2)
        return;
    const int status = data[0] & 0xf0;
    const int channel = data[0] & 0x0f;
    const int first = data[1] & 0x7f;
    if (status == 0xb0 && size >= 3)
    {
        const auto value = (std::uint8_t) (data[2] & 0x7f);
        if (first == 0)
            bankMsb[channel] = value;
        else if (first == 32)
            bankLsb[channel] = value;
    }
    else if (status == 0xc0)
    {
        // Example: MSB 1, program 5 gives 1 x 128 + 5 = 133; MSB 0, LSB 2, program 0 gives 256.
        const int bank = bankMsb[channel] != 0 ? bankMsb[channel] : bankLsb[channel];
        post (bank * programsPerBank + first);
    }
}

void ProgramSelect::post (int index) noexcept
{
    if (index >= 0 && index < maxPresets)
        pending.store (index, std::memory_order_release);
}

int ProgramSelect::take() noexcept
{
    return pending.exchange (-1, std::memory_order_acq_rel);
}
