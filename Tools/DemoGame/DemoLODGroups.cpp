/*
 * Parses a lod-group statement into levels of object names and builds an LODGroup component from
 * it. The parser checks heights and names through hasRenderer, and the maker later resolves the
 * same names to instance IDs through rendererOf, so the named renderers must have been made by
 * then. The group joins its game object as the last step, after its levels, size and fade mode are
 * set.
 */
#include "Tools/DemoGame/DemoLODGroups.h"

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
// The LOD group manager's masks are eight bits wide.
constexpr size_t kMaximumLevels = 8;
}  // namespace

// The words size, fade and level are read as settings wherever they stand; any other word is an
// object of the latest level. The group is added to rather than cleared, so the caller passes a
// fresh one.
bool ParseDemoLODGroup(std::istringstream& words, const std::function<bool(const std::string&)>& hasRenderer, DemoLODGroup& group,
                       std::string& error)
{
    for (std::string word; words >> word;)
    {
        if (word == "size")
        {
            // The negated comparison refuses NaN together with zero and negative sizes; isfinite
            // then refuses infinity.
            if (!(words >> group.size) || !(group.size > 0.0f) || !std::isfinite(group.size))
            {
                error = "lod-group: \"size\" needs a size above 0";
                return false;
            }
        }
        else if (word == "fade")
        {
            std::string mode;
            words >> mode;
            // If the statement ends after "fade", mode stays empty and is refused here.
            if (mode != "none" && mode != "cross-fade")
            {
                error = "lod-group: \"fade\" is none or cross-fade";
                return false;
            }
            group.fadeMode = mode == "none" ? 0 : 1;
        }
        else if (word == "level")
        {
            DemoLODGroup::Level level;
            // The manager picks the first level whose height the group's
            // screen height passes: heights that do not fall would hide a
            // level for good.
            const float above = group.levels.empty() ? 1.0f : group.levels.back().screenHeight;
            // Heights must fall strictly: 0.6 then 0.3 passes, 0.6 then 0.6 does not, and a first
            // level of 1 is refused.
            if (!(words >> level.screenHeight) || !(level.screenHeight > 0.0f) || !(level.screenHeight < above))
            {
                error = "lod-group: each level's screen height lies above 0 and below the level before it (below 1 for the first)";
                return false;
            }
            if (group.levels.size() == kMaximumLevels)
            {
                error = "lod-group: at most 8 levels";
                return false;
            }
            group.levels.push_back(level);
        }
        else if (!group.levels.empty())
        {
            if (!hasRenderer(word))
            {
                error = "lod-group: level object \"" + word + "\" is not described before it with a renderer";
                return false;
            }
            group.levels.back().objects.push_back(word);
        }
        else
        {
            error = "lod-group: unknown setting \"" + word + "\"";
            return false;
        }
    }
    if (group.levels.empty())
    {
        error = "lod-group needs an object and at least one \"level <screen height> <object>...\"";
        return false;
    }
    // This can only be checked at the end, since objects follow their level: "level 0.5 level 0.2
    // box" leaves the first level empty.
    for (const DemoLODGroup::Level& level : group.levels)
        if (level.objects.empty())
        {
            error = "lod-group: every level names at least one object";
            return false;
        }
    return true;
}

Object* AddDemoLODGroup(Vezod::GameObject& gameObject, const DemoLODGroup& spec, int instanceID,
                        const std::function<int(const std::string&)>& rendererOf, std::string& error)
{
    LODGroup* group = static_cast<LODGroup*>(Object::Produce(LODGroup::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
    if (group == nullptr)
    {
        error = "the LOD group class is not registered";
        return nullptr;
    }
    group->Reset();
    LODGroup::LODArray lods(kMemTempAlloc);
    for (const DemoLODGroup::Level& level : spec.levels)
    {
        LODGroup::LOD lod;
        lod.screenRelativeHeight = level.screenHeight;
        for (const std::string& name : level.objects)
        {
            const int renderer = rendererOf(name);
            // An instance ID of 0 means no object. The group has not joined the game object yet,
            // so destroying it alone undoes the work done so far.
            if (renderer == 0)
            {
                DestroySingleObject(group);
                error = "the renderer of " + name + " is not made";
                return nullptr;
            }
            LODGroup::LODRenderer entry;
            entry.renderer = PPtr<Renderer>(renderer);
            lod.renderers.push_back(entry);
        }
        lods.push_back(lod);
    }
    // Set before the group joins its object: nothing registers with the LOD
    // group manager here; the player does when the scene awakes.
    group->SetLODArray(lods);
    group->SetSize(spec.size);
    group->SetFadeMode(spec.fadeMode);
    Vezod::GameObject::AddComponentInternal(gameObject, *group);
    return group;
}
