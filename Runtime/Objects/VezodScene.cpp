#include "Runtime/Objects/VezodScene.h"

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"

VezodScene::VezodScene(int handle, const std::string& path, const std::string& assetPath, int buildIndex)
    : m_Handle(handle), m_Path(path), m_AssetPath(assetPath), m_BuildIndex(buildIndex), m_Loaded(false), m_Roots(kMemDynamicArray),
      m_PendingLoads(0)
{
}

void VezodScene::UnloadSceneObjects()
{
    // Destroying one root may destroy another listed root too (a root that was
    // re-parented under it): each ID is resolved only when its turn comes.
    for (size_t i = 0; i < m_Roots.size(); ++i)
    {
        if (m_Roots[i] == 0)
            continue;
        Object* object = InstanceIDToObject(m_Roots[i]);
        if (object == nullptr)
            continue;
        if (object->Is<Vezod::Component>())
            object = static_cast<Vezod::Component*>(object)->GetGameObjectPtr();
        if (object != nullptr && object->Is<Vezod::GameObject>())
            DestroyObjectHighLevel(object);
    }
    m_Roots.clear();
}
