#pragma once

#include <cstdint>
#include <random>
#include <vector>

// The block sizes a host sends, one after another: one size throughout, a
// list cycled through (0 is an empty call), or sizes drawn at random from 1
// to a maximum.
class BlockPattern
{
public:
    static BlockPattern constant (int size);
    static BlockPattern cycle (std::vector<int> sizes);
    static BlockPattern random (int maximum, uint32_t seed);

    // The next block's size.
    int next();

    // The largest block the pattern sends, which the host promises.
    [[nodiscard]] int largest() const noexcept;

private:
    std::vector<int> sizes; // cycled through, when not random
    size_t position = 0;
    int randomMaximum = 0; // 0: not random
    std::mt19937 generator;
};
