#include "recipe/RecipeSampler.h"

#include "params/ParamManager.h"
#include "params/RandomGenerator.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kLowest = 0.0f;
constexpr float kHighest = 1.0f;

float unit(float v) {
    return std::clamp(v, kLowest, kHighest);
}
} // namespace

RecipeSampler::RecipeSampler(const Recipe& recipe, RandomGenerator& generator) {
    // The window's table draws every value; its generator takes each raw draw from the caller's, so the
    // caller's sequence advances exactly as the window's would.
    params = std::make_unique<ParamManager>(
        std::make_unique<RandomGenerator>([&generator]() { return generator.raw(); }));
    const int count = recipe.plugin.numParams;
    params->resize(count);
    bounds.resize(count);
    for (int i = 0; i < count; ++i) {
        const RecipeParameter& p = recipe.parameters.at(i);
        ParamSetting s = ParamManager::rebuildSetting(p.name);
        Bounds b{kLowest, kHighest};
        switch (p.method) {
        case RecipeParameter::Method::Uniform:
            s.mode = Uniform;
            s.min = p.min;
            s.max = p.max;
            // A uniform draw rounds in single precision and may pass its upper bound by a step.
            b = {unit(p.min), unit(p.max)};
            break;
        case RecipeParameter::Method::Normal:
            s.mode = Normal;
            s.mid = p.mid;
            s.dev = p.dev;
            break;
        case RecipeParameter::Method::Constant:
        case RecipeParameter::Method::Locked:
            // The window's constant takes no draw.
            s.mode = Constant;
            s.val = p.value;
            break;
        }
        params->setParam(i + 1, s);
        bounds[i] = b;
    }
}

RecipeSampler::~RecipeSampler() = default;

void RecipeSampler::draw(QVector<float>* values) {
    const int count = bounds.size();
    values->resize(count);
    float* out = values->data();
    for (int i = 0; i < count; ++i) {
        const float v = params->drawValue(i);
        // A value that is not a number (a base a plug-in reported so) goes out as the lower bound.
        out[i] = std::isnan(v) ? bounds.at(i).low : std::clamp(v, bounds.at(i).low, bounds.at(i).high);
    }
}
