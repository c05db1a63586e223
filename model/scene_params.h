/*
 * Every setting that shapes the picture and its animation, in one record.
 * The control panel binds fields by address, so they keep the exact widths
 * the toolkit reads and writes: 32-bit int for int controls, float for
 * float controls.
 */
#ifndef MODEL_SCENE_PARAMS_H
#define MODEL_SCENE_PARAMS_H

/* Primitive drawn per point; the values are the panel's radio-button numbers. */
enum ObjectType { OBJ_POINTS = 0, OBJ_LINE = 1, OBJ_CUBES = 2, OBJ_SPHERES = 3 };

struct SceneParams {
    int object_type = OBJ_LINE;
    int wireframe = 1;
    int trails = 0;       /* 1: the frame pass does not clear */
    int paused = 0;       /* 1: walk passes do not tick */
    int reverse = 0;      /* the checkbox's state only; direction holds the sign */
    int double_ended = 1; /* 1: draw the walk again with every step negated */
    int length = 1000;    /* points per walk */
    float scale = 1.0f;
    float extrusion = 0.0002f;  /* rise along z per step, model units */
    float piece_size = 0.0025f; /* cube edge and sphere radius, model units */
    float speed = 0.3f;         /* drift per tick is speed^2 * 1e-6 rad */
    float seed = 0.11f;         /* step angle in turns */
    float seed_reciprocal = 9.090909f;
    int tick_count = 0;  /* ticks run so far */
    int direction = +1;  /* sign of the drift */
    double step_angle = 0.0; /* radians added to the turn at every step */
    static constexpr float step_length = 0.01f; /* model units per step in x-y */
    static constexpr int sphere_segments = 8;   /* slices and stacks of each sphere */
};

/* The one instance, alive for the whole process at a fixed address. */
extern SceneParams scene;

/* pi in double precision */
constexpr double WALK_PI = 3.141592653589793;

/*
 * Derive step_angle and seed_reciprocal from seed. A seed that is not a
 * finite number is refused: seed and seed_reciprocal go back to the last
 * accepted pair and step_angle is untouched. A seed of 0 is accepted
 * (straight start, infinite reciprocal).
 */
void apply_seed();

/*
 * Derive step_angle and seed from seed_reciprocal. A reciprocal of 0, one
 * that is not finite, or one so small that the seed overflows, is refused
 * the same way.
 */
void apply_reciprocal();

/* Make the drift run the other way from the next tick on. */
void flip_direction();

/* Next value of the tick counter: wraps to 0 after INT_MAX instead of overflowing. */
int next_tick_count(int count);

#endif
