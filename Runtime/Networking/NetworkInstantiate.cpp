// Network instantiation: a script names a prefab (by game object or by one of
// its components), a position, a rotation and a group, and every peer clones its
// own copy of that prefab, gives the network views of the clone the same view
// IDs in hierarchy order and tells the clone's scripts who made it. The call is
// buffered, so players who join later make the clone too. Prefabs are known to
// every peer by their asset GUID (the manager's prefab map).
#include "Runtime/Networking/NetworkManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Networking/NetworkInstantiationPayload.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/NetworkViewRPC.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

using namespace RakNet;

namespace
{
// Counts the network views of a hierarchy (set false) or gives them the IDs
// under the cursor (set true): the views of a game object in component order,
// then each child's subtree in child order. After assigning, count is 0 when
// views and IDs matched, positive when IDs were left over and -1 when views
// were left without one (they keep the IDs cloned from the prefab).
void GetSetNetworkViewIDs(Transform& transform, const NetworkViewID*& cursor, int& count, bool set)
{
    Vezod::GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject != nullptr)
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Vezod::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component == nullptr || !component->IsDerivedFrom(kNetworkViewClassID))
                continue;
            if (!set)
            {
                ++count;
                continue;
            }
            if (count < 1)
            {
                count = -1;
                break;
            }
            static_cast<NetworkView*>(component)->SetViewID(*cursor);
            ++cursor;
            --count;
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        GetSetNetworkViewIDs(transform.GetChild(i), cursor, count, set);
}

void RecursiveOnNetworkInstantiate(Transform& transform, uint64_t timestamp, const SystemAddress& sender)
{
    if (Vezod::GameObject* gameObject = transform.GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            Vezod::Component* component = gameObject->GetComponentPtrAtIndex(i);
            if (component == nullptr || !component->IsDerivedFrom(kMonoBehaviourClassID))
                continue;
            MonoBehaviour& script = static_cast<MonoBehaviour&>(*component);
            if (script.GetInstance() == nullptr)
            {
                GetNetworkManager().NetworkError(gameObject, "Network instantiated object, %s, has a missing script component attached", gameObject->GetName());
                continue;
            }
            const ScriptingMethodMono method = script.GetMethod(kSlotNetworkInstantiate);
            if (method.IsNull())
                continue;
            BitStream empty;
            UnpackAndInvokeRPCMethod(script, method, empty, sender, NetworkViewID(), timestamp, gameObject);
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        RecursiveOnNetworkInstantiate(transform.GetChild(i), timestamp, sender);
}
}  // namespace

Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, uint32_t group)
{
    if (m_PeerType == kDisconnected)
    {
        NetworkError("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    Vezod::GameObject* gameObject = nullptr;
    uint8_t componentIndex = NetworkInstantiation::kGameObjectIndex;
    if (prefab.IsDerivedFrom(kGameObjectClassID))
        gameObject = static_cast<Vezod::GameObject*>(&prefab);
    else if (prefab.IsDerivedFrom(kComponentClassID) && static_cast<Vezod::Component&>(prefab).GetGameObjectPtr() != nullptr)
    {
        gameObject = static_cast<Vezod::Component&>(prefab).GetGameObjectPtr();
        componentIndex = uint8_t(gameObject->GetComponentIndex(static_cast<Vezod::Component*>(&prefab)));
    }
    else
    {
        NetworkError("The prefab '%s' reference must be a component or game object.", prefab.GetName());
        return nullptr;
    }
    const auto asset = m_PrefabToAsset.find(PPtr<Vezod::GameObject>(gameObject));
    if (asset == m_PrefabToAsset.end())
    {
        NetworkError("The object %s must be a prefab in the project view.", prefab.GetName());
        return nullptr;
    }
    NetworkInstantiation payload;
    payload.group = group;
    payload.asset = asset->second;
    payload.componentIndex = componentIndex;
    payload.position = position;
    payload.rotation = rotation;
    int views = 0;
    const NetworkViewID* unused = nullptr;
    if (Transform* root = static_cast<Transform*>(gameObject->QueryComponentTransform()))
        GetSetNetworkViewIDs(*root, unused, views, false);
    for (int i = 0; i < views; ++i)
        payload.viewIDs.push_back(AllocateViewID());
    BitStream stream;
    WriteNetworkInstantiation(stream, payload);
    PerformRPC("__RPCNetworkInstantiate", kRPCAll | kRPCBuffered, stream, payload.viewIDs.empty() ? NetworkViewID() : payload.viewIDs.front(), group);
    stream.ResetReadPointer();
    return NetworkInstantiateImpl(stream, GetPlayerAddress(), GetTimestamp());
}

Object* NetworkManager::NetworkInstantiateImpl(BitStream& stream, const SystemAddress& sender, uint64_t timestamp)
{
    NetworkInstantiation payload;
    const char* error = nullptr;
    if (!ReadNetworkInstantiation(stream, payload, error))
    {
        NetworkError("Refused a network instantiation from %s: %s.", sender.ToString(true).c_str(), error);
        return nullptr;
    }
    const auto entry = m_AssetToPrefab.find(payload.asset);
    if (entry == m_AssetToPrefab.end())
    {
        NetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    Vezod::GameObject* gameObject = entry->second;
    if (gameObject == nullptr)
    {
        NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = gameObject;
    if (payload.componentIndex != NetworkInstantiation::kGameObjectIndex)
    {
        if (payload.componentIndex >= gameObject->GetComponentCount())
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = gameObject->GetComponentPtrAtIndex(payload.componentIndex);
    }
    TempRemapTable remap;
    Object* clone = source != nullptr ? InstantiateObject(*source, payload.position, payload.rotation, remap) : nullptr;
    if (clone == nullptr)
        return nullptr;
    Transform* root = nullptr;
    if (clone->IsDerivedFrom(kGameObjectClassID))
        root = static_cast<Transform*>(static_cast<Vezod::GameObject*>(clone)->QueryComponentTransform());
    else if (Vezod::GameObject* owner = static_cast<Vezod::Component*>(clone)->GetGameObjectPtr())
        root = static_cast<Transform*>(owner->QueryComponentTransform());
    if (root != nullptr)
    {
        const NetworkViewID* cursor = payload.viewIDs.data();
        int count = int(payload.viewIDs.size());
        GetSetNetworkViewIDs(*root, cursor, count, true);
        if (count != 0)
            NetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    AwakeAndActivateClonedObjects(remap);
    if (root != nullptr)
        RecursiveOnNetworkInstantiate(*root, timestamp, sender);
    return clone;
}
