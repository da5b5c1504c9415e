#pragma once

#include "params/RandomGenerator.h"

#include <QVector>

#include <memory>

// Raw draws laid out by a test. Once they run out, every further draw is the fallback and counts as
// an overrun, so a test can tell how many draws the code under test took.
class ScriptedDraws {
public:
    explicit ScriptedDraws(QVector<int> draws = {}, int fallback = 0) : state(std::make_shared<State>()) {
        state->draws = std::move(draws);
        state->fallback = fallback;
    }

    RandomGenerator::RawSource source() const {
        std::shared_ptr<State> s = state;
        return [s]() {
            const int i = s->taken++;
            if (i < s->draws.size())
                return s->draws.at(i);
            ++s->overruns;
            return s->fallback;
        };
    }
    std::unique_ptr<RandomGenerator> generator() const { return std::make_unique<RandomGenerator>(source()); }

    void append(const QVector<int>& more) { state->draws += more; }
    int taken() const { return state->taken; }
    int overruns() const { return state->overruns; }

private:
    struct State {
        QVector<int> draws;
        int fallback = 0;
        int taken = 0;
        int overruns = 0;
    };
    std::shared_ptr<State> state;
};
