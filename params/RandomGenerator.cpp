// Placeholder until the random routines land.
#include "params/RandomGenerator.h"

RandomGenerator::RandomGenerator(int) {}
float RandomGenerator::uniform(float a, float) { return a; }
double RandomGenerator::exponential(double) { return 0.0; }
double RandomGenerator::standardNormal() { return 0.0; }
float RandomGenerator::normal(float mid, float) { return mid; }
