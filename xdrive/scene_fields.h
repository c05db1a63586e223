/*
 * The program state the tests read back, listed once. Each X-macro row feeds
 * the probe driver's state line, xdrive::ProbeState and its parser, the
 * fixtures' descriptions of a state and the "nothing else changed" diffs.
 *
 *   SCENE_FIELDS(X)  X(key, member, type, format): SceneParams::member, called
 *                    key in the state line and in ProbeState
 *   VIEW_FIELDS(X)   X(name, type, format): ViewState::name
 *
 * Formats read back exactly: %.9g for float, %.17g for double.
 */
#ifndef XDRIVE_SCENE_FIELDS_H
#define XDRIVE_SCENE_FIELDS_H

#define SCENE_FIELDS(X)                                                                            \
    X(tick, tick_count, int, "%d")                                                                 \
    X(seed, seed, float, "%.9g")                                                                   \
    X(seed_reciprocal, seed_reciprocal, float, "%.9g")                                             \
    X(step_angle, step_angle, double, "%.17g")                                                     \
    X(direction, direction, int, "%d")                                                             \
    X(paused, paused, int, "%d")                                                                   \
    X(object_type, object_type, int, "%d")                                                         \
    X(wireframe, wireframe, int, "%d")                                                             \
    X(trails, trails, int, "%d")                                                                   \
    X(reverse, reverse, int, "%d")                                                                 \
    X(double_ended, double_ended, int, "%d")                                                       \
    X(length, length, int, "%d")                                                                   \
    X(scale, scale, float, "%.9g")                                                                 \
    X(extrusion, extrusion, float, "%.9g")                                                         \
    X(piece_size, piece_size, float, "%.9g")                                                       \
    X(speed, speed, float, "%.9g")

#define VIEW_FIELDS(X)                                                                             \
    X(rot_x, float, "%.9g")                                                                        \
    X(rot_z, float, "%.9g")                                                                        \
    X(aspect, float, "%.9g")                                                                       \
    X(anchor_x, int, "%d")                                                                         \
    X(anchor_y, int, "%d")

#endif
