// Activity of game objects in the hierarchy, the activation pass and the lists of
// active game objects.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/AwakeFromLoadQueue.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectManager.h"
#include "Runtime/Objects/Transform.h"

namespace Vezod
{
GameObjectManager* GameObjectManager::s_Instance = nullptr;

// ---------------------------------------------------------------------------
// Lists

ActiveGameObjectList::ActiveGameObjectList()
{
    m_Head.previous = &m_Head;
    m_Head.next = &m_Head;
}

void ActiveGameObjectList::push_back(ActiveGameObjectNode& node)
{
    if (node.IsInList())
        unlink(node);
    node.previous = m_Head.previous;
    node.next = &m_Head;
    m_Head.previous->next = &node;
    m_Head.previous = &node;
}

void ActiveGameObjectList::unlink(ActiveGameObjectNode& node)
{
    if (!node.IsInList())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = nullptr;
    node.next = nullptr;
}

void ActiveGameObjectList::clear()
{
    while (!empty())
        unlink(*m_Head.next);
}

void GameObjectManager::StaticInitialize()
{
    if (s_Instance == nullptr)
        s_Instance = VEZOD_NEW(GameObjectManager, kMemBaseObject)();
}

void GameObjectManager::StaticDestroy()
{
    if (s_Instance != nullptr)
        VEZOD_DELETE(s_Instance, kMemBaseObject);
    s_Instance = nullptr;
}

// ---------------------------------------------------------------------------
// Activity

static GameObject* ParentGameObject(const GameObject& gameObject)
{
    const Transform* transform = QueryTransform(gameObject);
    if (transform == nullptr || transform->GetParent() == nullptr)
        return nullptr;
    return transform->GetParent()->GetGameObjectPtr();
}

bool GameObject::IsActive() const
{
    if (m_IsActiveCached != -1)
        return m_IsActiveCached != 0;
    // A persistent object is an asset (a prefab), never part of the running scene.
    bool self = m_IsActive && !IsPersistent();
    m_IsActiveCached = self ? 1 : 0;
    GameObject* parent = ParentGameObject(*this);
    if (parent == nullptr)
        return self;
    bool active = self && parent->IsActive();
    m_IsActiveCached = active ? 1 : 0;
    return active;
}

bool GameObject::IsActiveIgnoreImplicitPrefab() const
{
    const GameObject* current = this;
    for (GameObject* parent = ParentGameObject(*current); parent != nullptr; parent = ParentGameObject(*current))
    {
        if (!current->m_IsActive)
            return false;
        current = parent;
    }
    return current->m_IsActive;
}

void GameObject::UpdateActiveGONode()
{
    ActiveGameObjectList::unlink(m_ActiveGONode);
    GameObjectManager* manager = GetGameObjectManagerPtr();
    if (manager == nullptr || !IsActive())
        return;
    if (m_Tag != 0)
        manager->m_TaggedNodes.push_back(m_ActiveGONode);
    else
        manager->m_ActiveNodes.push_back(m_ActiveGONode);
}

void GameObject::MainThreadCleanup()
{
    ActiveGameObjectList::unlink(m_ActiveGONode);
    Super::MainThreadCleanup();
}

// ---------------------------------------------------------------------------
// The pass

void GameObject::ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue)
{
    // A component's Deactivate or awake that changes the activity of an object
    // inside this pass would re-enter it and see half-updated state.
    if (m_IsActivating)
    {
        DebugStringToFile("GameObject is already being activated or deactivated.", 0, __FILE__, __LINE__, kError,
                          GetInstanceID());
        return;
    }
    m_IsActivating = true;

    int8_t old = m_IsActiveCached;
    m_IsActiveCached = -1;
    bool now = IsActive();
    bool changed = old == -1 || (old == 1) != now;

    // Children first: a hierarchy's queue holds the deepest components first and
    // deactivation reaches children before their parent. The child list is read
    // again each step, since a child's components may reparent.
    if (Transform* transform = QueryTransform(*this))
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            GameObject* child = transform->GetChild(i).GetGameObjectPtr();
            if (child != nullptr)
                child->ActivateAwakeRecursivelyInternal(operation, queue);
        }
    }

    if (changed)
    {
        // Index walk, re-reading the count: a Deactivate may remove components.
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (now)
            {
                component->m_GameObject = this;
                queue.Add(*component, nullptr, false, kAwakeFromLoadInvalid);
            }
            else
            {
                component->Deactivate(operation);
            }
        }
        if (now)
            UpdateActiveGONode();
        else
            ActiveGameObjectList::unlink(m_ActiveGONode);
    }
    m_IsActivating = false;
}

void GameObject::RunActivationPass(DeactivateOperation operation)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ActivateAwakeRecursivelyInternal(operation, queue);
    queue.AwakeFromLoad(kActivateAwakeFromLoad, false);
}

// ---------------------------------------------------------------------------
// Entry points

void GameObject::Activate()
{
    if (IsActive())
        return;
    m_IsActive = true;
    RunActivationPass(kNormalDeactivate);
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    if (!IsActive())
    {
        m_IsActive = false;
        return;
    }
    m_IsActive = false;
    RunActivationPass(operation);
}

void GameObject::SetSelfActive(bool active)
{
    bool wasActive = IsActive();
    if (active)
    {
        if (wasActive)
            return;
        // The object may stay inactive through its parent or its persistent bit;
        // the pass then finds no change.
        m_IsActive = true;
        RunActivationPass(kNormalDeactivate);
        return;
    }
    m_IsActive = false;
    if (wasActive)
        RunActivationPass(kNormalDeactivate);
}

void GameObject::ActivateAwakeRecursively(DeactivateOperation operation)
{
    RunActivationPass(operation);
}

void GameObject::MarkActiveRecursively(bool active)
{
    if (Transform* transform = QueryTransform(*this))
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            GameObject* child = transform->GetChild(i).GetGameObjectPtr();
            if (child != nullptr)
                child->MarkActiveRecursively(active);
        }
    }
    m_IsActive = active;
}

void GameObject::SetActiveRecursivelyDeprecated(bool active)
{
    MarkActiveRecursively(active);
    RunActivationPass(kNormalDeactivate);
}

void GameObject::TransformParentHasChanged()
{
    // Never evaluated: nobody has seen this object's activity, so nobody needs to
    // be told that it changed.
    if (m_IsActiveCached == -1)
        return;
    RunActivationPass(kNormalDeactivate);
}
}  // namespace Vezod
