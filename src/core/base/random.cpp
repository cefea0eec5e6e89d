/*
 * All draws advance one shared state, which srand sets directly.
 */
#include "random.h"

unsigned int Random::s_state = 1;

int Random::rand()
{
    s_state = s_state * 214013u + 2531011u;
    // From seed 1, the state becomes 2745024, giving 41.
    return static_cast<int>((s_state >> 16) & 0x7FFF);
}

void Random::srand(unsigned int seed)
{
    s_state = seed;
}

int Random::randi(int n)
{
    return static_cast<int>(static_cast<float>(Random::rand()) / 32768.0f * static_cast<float>(n));
}

float Random::randomFloat()
{
    return static_cast<float>(Random::rand()) / 32768.0f;
}
