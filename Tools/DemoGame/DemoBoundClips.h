// Clips an Animator plays, for the demo's builder: each turns transforms
// below the Animator (by their paths) from one rotation to another over one
// second, as two dense frames, with the clip's runtime data made and checked
// the way a loaded file gives it.
//
//   bound-clip <path> once|loop (rotation <bone path> <x0> <y0> <z0> <x1> <y1> <z1>)...
//       the rotations as Euler angles in degrees at 0 s and at 1 s
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"

class Object;

struct DemoBoundClip
{
    struct Turn
    {
        std::string path;
        Vector3f from, to;
    };
    std::string path;
    bool loop = false;
    std::vector<Turn> turns;
};

// Reads the words after "bound-clip".
bool ParseBoundClipStatement(std::istringstream& words, DemoBoundClip& clip, std::string& error);
// A new AnimationClip (kMemBaseObject, the instance ID given) named after the
// path's last part; null with the reason in error.
Object* MakeBoundClipObject(const DemoBoundClip& clip, int instanceID, std::string& error);
