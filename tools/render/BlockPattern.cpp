/*
 * Produces host block sizes: each factory sets either a size list cycled by position or a positive
 * random maximum with a seeded generator, and next and largest pick the mode by whether that
 * maximum is above zero.
 */
#include "BlockPattern.h"

#include <algorithm>

BlockPattern BlockPattern::constant (int size)
{
    return cycle ({ size });
}

BlockPattern BlockPattern::cycle (std::vector<int> newSizes)
{
    BlockPattern pattern;
    pattern.sizes = std::move (newSizes);
    return pattern;
}

BlockPattern BlockPattern::random (int maximum, uint32_t seed)
{
    BlockPattern pattern;
    // Clamping to 1 keeps random mode marked even for a maximum of 0 or below.
    pattern.randomMaximum = std::max (maximum, 1);
    pattern.generator.seed (seed);
    return pattern;
}

int BlockPattern::next()
{
    if (randomMaximum > 0)
        return std::uniform_int_distribution<int> (1, randomMaximum) (generator);

    const int size = sizes[position];
    position = (position + 1) % sizes.size();
    return size;
}

int BlockPattern::largest() const noexcept
{
    return randomMaximum > 0 ? randomMaximum : *std::max_element (sizes.begin(), sizes.end());
}
