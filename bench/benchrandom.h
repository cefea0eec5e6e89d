#ifndef VELMORA_BENCHRANDOM_H
#define VELMORA_BENCHRANDOM_H

#include "random.h"

namespace bench
{
/// A random number from 0 up to size, from the game's generator.
inline float randomIn(float size)
{
    return Random::randomFloat() * size;
}
} // namespace bench

#endif
