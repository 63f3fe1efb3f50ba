// The demo's 2D effectors corner run again straight on Box2D, apart from the
// player: the same bodies and colliders as the demo's description gives them,
// the conveyor, the one-way platform, the fan and the magnet acting as the
// effectors are meant to act, and the same fixed steps. The player test draws
// the bodies' quads at the poses this run gives and holds the demo's picture
// of the corner to them.
#pragma once

#include <string>
#include <vector>

namespace democorner
{
// A body of the corner and the quad the demo draws on it: a square of the
// given side centred on the body's origin, turned with it, in a flat colour.
struct Body
{
    const char* name;
    double x, y;          // where the demo's description puts it
    double circleRadius;  // a circle collider of this radius, or 0
    double boxSide;       // else a square box collider of this side
    double mass, gravityScale;
    double quadSide;
    int colour[3];
};

// The corner's dynamic bodies, in the description's order.
const std::vector<Body>& Bodies();

struct Pose
{
    double x, y, angle;  // angle in radians, counter-clockwise
};

// What the corner's effectors do in a run: everything, or all but one of
// them (the platform then a plain solid one), so that a test can show that
// each of them leaves its mark on the poses.
enum class Without
{
    Nothing,
    Conveyor,
    OneWay,
    Fan,
    Magnet
};

// The pose of every body of Bodies() after the given number of fixed steps of
// 0.02 s, in the same order.
std::vector<Pose> Run(int steps, Without without = Without::Nothing);
}  // namespace democorner
