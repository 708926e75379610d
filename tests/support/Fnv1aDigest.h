#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** FNV-1a over bytes, 64 bits: the fingerprint of a signal or of a run of an engine's outputs, for tests
    that prove bit identity against a value recorded from an earlier version. */
struct Fnv1aDigest
{
    std::uint64_t value = 14695981039346656037ull;

    void add (const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (std::size_t i = 0; i < size; ++i)
            value = (value ^ bytes[i]) * 1099511628211ull;
    }

    void add (const std::vector<float>& x) { add (x.data(), x.size() * sizeof (float)); }
};
