#pragma once

// The program's uniform and bell-shaped draws over a 15-bit raw generator.
class RandomGenerator {
public:
    explicit RandomGenerator(int seed);

    float uniform(float a, float b);
    double exponential(double rate);
    double standardNormal();
    float normal(float mid, float dev);
};
