// The demo's LOD groups as the demo builder writes them: the statement that
// describes one (its levels' screen heights and each level's renderers,
// which are the renderers of objects described before it) and the LODGroup
// made from it (stored through its own Transfer, as the player reads it).
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

class Object;
namespace Vezod
{
class GameObject;
}

// "lod-group <object> [size <s>] [fade <none|cross-fade>] (level <screen height> <object>...)..."
struct DemoLODGroup
{
    struct Level
    {
        float screenHeight = 0.0f;
        std::vector<std::string> objects;
    };
    std::string object;
    float size = 1.0f;
    int fadeMode = 0;
    std::vector<Level> levels;
};

// The rest of a statement after its object; false with a reason.
// hasRenderer(name) says whether a described object has a renderer a level
// can hold (a mesh renderer or a billboard renderer).
bool ParseDemoLODGroup(std::istringstream& words, const std::function<bool(const std::string&)>& hasRenderer, DemoLODGroup& group,
                       std::string& error);

// The group added to its game object, with each level naming the renderers
// whose instance IDs rendererOf(name) gives; null when the class is not
// registered or a renderer is missing (with a reason).
Object* AddDemoLODGroup(Vezod::GameObject& gameObject, const DemoLODGroup& spec, int instanceID,
                        const std::function<int(const std::string&)>& rendererOf, std::string& error);
