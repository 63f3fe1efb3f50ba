// Legacy animation for data folders: clips made of straight-line keys, and
// the Animation component that plays them.
//
// Description statements (words separated by blanks):
//   animation-clip <path> <wrap> [compressed] [position <t> <x> <y> <z>]... [rotation <t> <x> <y> <z>]...
//                  [event <t> <function> [string <text> | float <value>]]...
//       a legacy clip animating its object's own transform (the empty path):
//       wrap is default, once, loop, pingpong or clamp-forever; keys are
//       given in time order per kind (rotation as Euler angles in degrees)
//       and joined by straight lines: each key's slopes are those of the
//       segments beside it (the first and last key take their one segment's);
//       compressed stores the rotation curves packed; an event calls the
//       scripts' function of that name at its time, with a string (one word)
//       or a float argument
//   animation <object> <clip path> [culling <0|1>]
//       an Animation component on a described object playing the clip on its
//       own (its default clip, played automatically); culling 0 animates
//       always, 1 only while one of its renderers is seen
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Vector3.h"

class Object;

struct AnimationClipSpec
{
    struct Key
    {
        float time;
        Vector3f value;
    };
    std::string path;
    int wrapMode = 0;
    std::vector<Key> positions;
    // Euler angles in degrees.
    std::vector<Key> rotations;
    bool compressed = false;
    struct Event
    {
        float time;
        std::string function;
        std::string text;
        float value = 0.0f;
    };
    std::vector<Event> events;
};

struct AnimationSpec
{
    std::string clipPath;
    int cullingType = 0;
};

// Reads the words after "animation-clip".
bool ParseAnimationClipStatement(std::istringstream& words, AnimationClipSpec& spec, std::string& error);
// Reads the words after "animation <object>".
bool ParseAnimationStatement(std::istringstream& words, AnimationSpec& spec, std::string& error);
// A new legacy AnimationClip (kMemBaseObject, the instance ID given), named
// after the path's last part.
Object* MakeLegacyClip(const AnimationClipSpec& spec, int instanceID);
// A new Animation component (not yet on a game object) playing the clip of
// clipInstanceID.
Object* MakeAnimationComponent(const AnimationSpec& spec, int instanceID, int clipInstanceID);
