#ifndef VELMORA_RANDOM_H
#define VELMORA_RANDOM_H

/// The one random generator of the game logic: 15-bit values 0..32767, the same
/// sequence for the same seed on every machine.
class Random
{
public:
    static constexpr int MAX = 32767;

    /// Next value in 0..32767.
    static int rand();
    /// Seeds the generator.
    static void srand(unsigned int seed);

    /// An int in 0 to n - 1 for n above 0.
    static int randi(int n);
    /// A float in [0, 1).
    static float randomFloat();

private:
    static unsigned int s_state;
};

#endif
