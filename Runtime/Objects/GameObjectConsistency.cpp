// Repairs of game objects and components after loading, and the rule of one
// transform per game object.
//
// Data from files can list a component twice, list one that is missing from its
// file, list one that belongs to another game object or has lost its owner, and
// hold two transforms. Every repair is logged as an error on the game object and
// leaves it repaired; nothing is refused.
#include "Runtime/Objects/GameObjectConsistency.h"

#include <utility>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/RectTransform.h"

namespace
{
// An entry of this class ID names a class no player has: it is dropped silently.
constexpr int kUnsupportedComponentClassID = 17;
// Hide flags given to a component that another game object lists.
constexpr int kForeignComponentHideFlags = 61;

void LogOnObject(const std::string& message, const Object& object)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, object.GetInstanceID());
}

bool IsTransformClass(int classID)
{
    return classID == kTransformClassID || classID == kRectTransformClassID;
}

// Merging writes transform state that only the hierarchy code otherwise writes,
// without the notifications its setters send: the changes go out with the next
// notification through the pending mask.
struct TransformMergeAccess : Transform
{
    static constexpr uint8_t Transform::*kPendingChangeMask = &TransformMergeAccess::m_PendingChangeMask;
    static constexpr bool Transform::*kSupportsTransformChanged = &TransformMergeAccess::m_SupportsTransformChanged;
    static constexpr Vector3f Transform::*kLocalPosition = &TransformMergeAccess::m_LocalPosition;
    static constexpr Quaternionf Transform::*kLocalRotation = &TransformMergeAccess::m_LocalRotation;
    static constexpr Vector3f Transform::*kLocalScale = &TransformMergeAccess::m_LocalScale;
};

// A rect transform keeps its position as an anchored position too; it follows
// the merged position so that the next layout does not move the object back.
void MergeRectTransformPosition(Transform& destination, const Vector3f& position)
{
    if (destination.GetClassID() != kRectTransformClassID)
        return;
    // Compares approximately and marks the rectangle dirty only on a change.
    static_cast<UI::RectTransform&>(destination).SetAnchoredPosition(Vector2f(position.x, position.y));
}
}  // namespace

void MergeTransformComponents(Transform& source, Transform& destination, bool copyValues)
{
    typedef TransformMergeAccess Access;
    const Quaternionf rotation = source.*Access::kLocalRotation;
    const Vector3f position = source.*Access::kLocalPosition;
    const Vector3f scale = source.*Access::kLocalScale;
    destination.*Access::kSupportsTransformChanged = source.*Access::kSupportsTransformChanged;

    // The destination takes the source's place among its parent's children,
    // unless it already has a place of its own.
    if (Transform* parent = source.GetParent())
    {
        source.SetParentInternal(nullptr);
        Transform::iterator place = parent->Find(&source);
        if (place != parent->end())
        {
            if (destination.GetParent() != nullptr)
            {
                parent->ClearChild(&source);
            }
            else
            {
                *place = &destination;
                destination.SetParentInternal(parent);
            }
        }
    }

    Transform::TransformComList& children = source.GetChildrenInternal();
    for (Transform* child : children)
    {
        if (child == nullptr || child == &destination || destination.Find(child) != destination.end())
            continue;
        child->SetParentInternal(&destination);
        destination.GetChildrenInternal().push_back(child);
    }
    children.clear_dealloc();

    if (copyValues)
    {
        destination.*Access::kLocalPosition = position;
        destination.*Access::kPendingChangeMask |= Transform::kChangePosition;
        MergeRectTransformPosition(destination, position);
        destination.*Access::kLocalRotation = rotation;
        destination.*Access::kLocalScale = scale;
        destination.*Access::kPendingChangeMask |= Transform::kChangeRotation | Transform::kChangeScale;
        destination.RecalculateTransformType();
    }
    // The destination's cached world matrix (and its new children's) describe
    // the old hierarchy and values; no notification is sent, so drop them here.
    destination.SetCacheDirty();
}

namespace Vezod
{
bool GameObject::EnsureUniqueTransform(bool addingPlainTransform, bool allowOnPersistent)
{
    Transform* kept = nullptr;
    int keptIndex = -1;
    int count = 0;
    bool merged = false;
    for (int i = 0; i < static_cast<int>(m_Component.size()); ++i)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr || !IsTransformClass(component->GetClassID()))
            continue;
        Transform* transform = static_cast<Transform*>(component);
        ++count;
        if (kept == nullptr)
        {
            kept = transform;
            keptIndex = i;
            continue;
        }
        // Merging would change an asset that its scenes' instances rely on.
        if (!allowOnPersistent && IsPersistent())
            return false;

        if (merged || transform->GetClassID() == kept->GetClassID())
        {
            MergeTransformComponents(*transform, *kept, false);
        }
        else if (kept->GetClassID() == kRectTransformClassID && !addingPlainTransform)
        {
            MergeTransformComponents(*transform, *kept, true);
            merged = true;
        }
        else
        {
            // The later transform survives and takes the kept one's place.
            MergeTransformComponents(*kept, *transform, true);
            RemoveComponentAtIndex(keptIndex);
            DestroySingleObject(kept);
            --i;
            merged = true;
            kept = transform;
            keptIndex = i;
            continue;
        }
        RemoveComponentAtIndex(i);
        DestroySingleObject(transform);
        --i;
    }

    if (kept == nullptr)
    {
        LogOnObject("Transform component could not be found on game object. Adding one!", *this);
        AddComponentUnchecked(*this, kTransformClassID, nullptr, nullptr, nullptr);
        for (int i = 0; i < static_cast<int>(m_Component.size()); ++i)
        {
            if (m_Component[i].component != nullptr && IsTransformClass(m_Component[i].component->GetClassID()))
            {
                kept = static_cast<Transform*>(m_Component[i].component);
                keptIndex = i;
                break;
            }
        }
    }
    if (kept != nullptr && keptIndex != 0)
        std::swap(m_Component[0], m_Component[keptIndex]);
    return count == 1;
}

void GameObject::RemoveDuplicateComponentEntries()
{
    for (size_t j = 0; j < m_Component.size(); ++j)
    {
        int id = m_Component[j].component != nullptr ? m_Component[j].component->GetInstanceID() : 0;
        for (size_t k = j + 1; k < m_Component.size();)
        {
            int other = m_Component[k].component != nullptr ? m_Component[k].component->GetInstanceID() : 0;
            if (other != id)
            {
                ++k;
                continue;
            }
            LogOnObject(Format("Object %s (named '%s') has multiple entries of the same %s component. Removing it!", GetClassName(),
                               GetName(), Object::ClassIDToString(m_Component[j].typeIndex)),
                        *this);
            EraseComponentEntry(static_cast<int>(k));
        }
    }
}

void GameObject::RemoveUnloadableComponentEntries()
{
    for (size_t i = 0; i < m_Component.size();)
    {
        int id = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
        if (IsObjectAvailable(id))
        {
            ++i;
            continue;
        }
        int classID = m_Component[i].typeIndex;
        if (classID == kUnsupportedComponentClassID)
            DestroyWithoutLoadingButDontDestroyFromFile(id);
        else
            LogOnObject(Format("Component %s could not be loaded when loading game object. Cleaning up!", Object::ClassIDToString(classID)),
                        *this);
        EraseComponentEntry(static_cast<int>(i));
    }
}

void GameObject::RepairComponentOwners()
{
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* component = m_Component[i].component;
        if (component == nullptr)
        {
            LogOnObject(Format("Failed to load component (%s)! Removing it!", Object::ClassIDToString(m_Component[i].typeIndex)), *this);
            EraseComponentEntry(static_cast<int>(i));
            continue;
        }
        if (component->m_GameObject == this)
        {
            ++i;
            continue;
        }
        if (component->m_GameObject == nullptr)
        {
            component->m_GameObject = this;
            LogOnObject(Format("Component (%s) has a broken GameObject reference. Fixing!", component->GetClassName()), *this);
            ++i;
            continue;
        }
        // Listed here but owned elsewhere: the owner keeps it, this list lets go.
        LogOnObject(Format("Failed to load component (%s)! Removing it!", component->GetClassName()), *this);
        component->SetHideFlags(kForeignComponentHideFlags);
        EraseComponentEntry(static_cast<int>(i));
    }
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    RemoveDuplicateComponentEntries();
    RemoveUnloadableComponentEntries();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component != nullptr)
            m_Component[i].typeIndex = m_Component[i].component->GetClassID();
    }
    RepairComponentOwners();
    if (EnsureUniqueTransform(false, false))
        return;
    if (IsPersistent())
        LogOnObject("Prefab has multiple Transform components! Removing them automatically would not be safe.", *this);
    else
        LogOnObject("GameObject has multiple Transform components! Merged into single one.", *this);
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) != -1)
        return;
    DebugStringToFile(Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName()).c_str(), 0,
                      __FILE__, __LINE__, kError, m_GameObject->GetInstanceID());
    m_GameObject->AddComponentInternal(this);
}
}  // namespace Vezod
