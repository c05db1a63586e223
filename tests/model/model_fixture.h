#ifndef TESTS_MODEL_MODEL_FIXTURE_H
#define TESTS_MODEL_MODEL_FIXTURE_H

#include "gl_recorder.h"
#include "scene_params.h"

#include <gtest/gtest.h>

/* Fresh defaults, step angle derived as at start-up, empty recording. */
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = SceneParams{};
        apply_seed();
        gl_recorder_clear();
    }
};

#endif
