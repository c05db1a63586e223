#include "scene_params.h"

#include <climits>
#include <cmath>

SceneParams scene;

/* Last accepted seed pair; a refused edit puts the fields back to it. */
static float consistent_seed = SceneParams{}.seed;
static float consistent_reciprocal = SceneParams{}.seed_reciprocal;

static void remember_consistent()
{
    consistent_seed = scene.seed;
    consistent_reciprocal = scene.seed_reciprocal;
}

/* The step angle is left alone, so the drift since the last edit goes on. */
static void restore_consistent()
{
    scene.seed = consistent_seed;
    scene.seed_reciprocal = consistent_reciprocal;
}

void apply_seed()
{
    if (!std::isfinite(scene.seed)) {
        restore_consistent();
        return;
    }
    scene.step_angle = static_cast<double>(scene.seed) * WALK_PI * 2;
    scene.seed_reciprocal = static_cast<float>(1.0 / scene.seed);
    remember_consistent();
}

void apply_reciprocal()
{
    const float r = scene.seed_reciprocal;
    const float seed = static_cast<float>(1.0 / r);
    /* 0 would give an infinite step angle; a denormal one an infinite seed */
    if (!std::isfinite(r) || r == 0.0f || !std::isfinite(seed)) {
        restore_consistent();
        return;
    }
    scene.step_angle = (WALK_PI * 2) / r;
    scene.seed = seed;
    remember_consistent();
}

void flip_direction()
{
    scene.direction = -scene.direction;
}

int next_tick_count(int count)
{
    return count == INT_MAX ? 0 : count + 1; /* prevents signed overflow */
}
