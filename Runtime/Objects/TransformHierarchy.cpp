// Transform: parenting, sibling order, hierarchy queries and name paths.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/DeferredDestruction.h"
#include "Runtime/Objects/GameObjectManager.h"
#include "Runtime/Objects/Transform.h"

using Vezod::GameObject;

namespace
{
// Null is accepted so that SetParent can pass its old and new parent unchecked: a transform that
// moves from or to the top level has null on that side.
void SendChildrenChanged(Transform* parent)
{
    if (parent == nullptr)
        return;
    if (GameObject* gameObject = parent->GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(kTransformChildrenChanged, data);
    }
}

// Null counts as not being destroyed, which lets SetParent test a null newParent (a detach)
// without a separate branch.
bool IsDestroying(const Transform* transform)
{
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsDestroying();
}

bool IsActivating(const Transform* transform)
{
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActivating();
}
}  // namespace

// ---------------------------------------------------------------------------
// List edits

Transform::iterator Transform::Find(const Transform* child)
{
    return std::find(m_Children.begin(), m_Children.end(), child);
}

// Edits only the list. The child's m_Father is left alone, so a caller that really detaches the
// child has to update that pointer itself, as SetParent and RemoveFromParent do. Erasing shifts
// the later siblings down by one and keeps their order.
void Transform::RemoveFromChildList(Transform* child)
{
    iterator found = Find(child);
    if (found == end())
        return;
    if (found + 1 == end())
        m_Children.pop_back();
    else
        m_Children.erase(found);
}

void Transform::ClearChild(Transform* child)
{
    RemoveFromChildList(child);
}

// The list itself stays as it is; only the back pointers are cut. A child whose m_Father already
// names another transform keeps it.
void Transform::ClearChildrenParentPointer()
{
    for (Transform* child : m_Children)
    {
        if (child != nullptr && child->m_Father == this)
            child->m_Father = nullptr;
    }
}

// Linear in the number of siblings. A transform without a parent reports 0, the same value as a
// first child, and -1 means the parent's list does not hold this transform.
int Transform::GetOrder() const
{
    if (m_Father == nullptr)
        return 0;
    const TransformComList& siblings = m_Father->m_Children;
    const_iterator found = std::find(siblings.begin(), siblings.end(), this);
    return found != siblings.end() ? static_cast<int>(found - siblings.begin()) : -1;
}

Transform* Transform::FindPreviousSibling() const
{
    int order = GetOrder();
    // Requiring order > 0 covers both the first child and the -1 that GetOrder gives for an
    // unlisted transform, so the index never drops below zero.
    return m_Father != nullptr && order > 0 ? m_Father->m_Children[order - 1] : nullptr;
}

Transform& Transform::GetRoot()
{
    Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    return *root;
}

const Transform& Transform::GetRoot() const
{
    return const_cast<Transform*>(this)->GetRoot();
}

int GetTransformDepth(const Transform& transform)
{
    int depth = 0;
    for (const Transform* t = transform.GetParent(); t != nullptr; t = t->GetParent())
        ++depth;
    return depth;
}

// Climbs from transform towards the root, so candidate is the possible ancestor. The cost grows
// with depth, not with the size of the subtree.
bool IsChildOrSameTransform(const Transform& transform, const Transform& candidate)
{
    for (const Transform* t = &transform; t != nullptr; t = t->GetParent())
    {
        if (t == &candidate)
            return true;
    }
    return false;
}

bool IsChildOrSameTransform(const Transform* transform, const Transform* candidate)
{
    return transform != nullptr && candidate != nullptr && IsChildOrSameTransform(*transform, *candidate);
}

// ---------------------------------------------------------------------------
// Parenting

bool Transform::SetParent(Transform* newParent, SetParentOption option)
{
    // The messages below reach scripts; the transform, both parents and the
    // children are used after each of them.
    DeferImmediateDestruction deferred;
    // Covers null to null as well: nothing changes, no message goes out, and the call still counts
    // as a success.
    if (newParent == m_Father)
        return true;
    if (IsDestroying(this) || IsDestroying(newParent))
        return false;
    // Activation walks the hierarchy; changing it underneath would break the walk.
    if (IsActivating(m_Father) || IsActivating(newParent))
    {
        DebugStringToFile("Cannot change GameObject hierarchy while activating or deactivating the parent.", 0, __FILE__, __LINE__,
                          kError, GetInstanceID());
        return false;
    }
    // Hanging a transform below itself or one of its own descendants would close a loop, and every
    // walk that follows m_Father up to null, such as GetRoot, would then never end.
    if (newParent != nullptr && IsChildOrSameTransform(*newParent, *this))
        return false;

    const bool notify = (option & kNoParentNotification) == 0;
    if (notify)
        SendBeforeParentingChanged();

    // World values depend on the parent chain, so they have to be read before m_Father changes.
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    if ((option & kKeepWorldPose) != 0)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldRotationAndScale = GetWorldRotationAndScale();
    }
    ReparentWorldSpace worldSpace;
    GetWorldSpaceForReparent(worldSpace);

    Transform* oldParent = m_Father;
    // Both child lists and m_Father are brought into line before the change messages below go out,
    // so receivers of those see the finished hierarchy.
    if (oldParent != nullptr)
        oldParent->RemoveFromChildList(this);
    if (newParent != nullptr)
        newParent->m_Children.push_back(this);
    m_Father = newParent;

    if (notify)
    {
        // With the world pose kept, the setters that do not notify are used and one message
        // follows, naming only the parent change. Otherwise the local values stay as they were
        // under a different parent, so the message also reports position, rotation and scale.
        if ((option & kKeepWorldPose) != 0)
        {
            SetPositionAndRotationSafeWithoutNotification(worldPosition, worldRotation);
            SetWorldRotationAndScaleWithoutNotification(worldRotationAndScale);
            SetWorldSpaceAfterReparent(worldSpace);
            SendTransformChanged(kChangeParent);
        }
        else
            SendTransformChanged(kChangeParent | kChangePositionRotationScale);
        SendChildrenChanged(oldParent);
        SendChildrenChanged(newParent);
    }
    SetCacheDirty();
    return true;
}

// The parent reference goes with the list entry: a detached transform that still
// named its parent would reach freed memory once the parent is destroyed first.
void Transform::RemoveFromParent(bool notify)
{
    DeferImmediateDestruction deferred;
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    // Decided once, before the links are cut, so the message before the change and those after it
    // are sent together or not at all.
    const bool tell = notify && IsAttached();
    if (tell)
        SendBeforeParentingChanged();
    parent->RemoveFromChildList(this);
    m_Father = nullptr;
    if (tell)
    {
        SendTransformChanged(kChangeParent);
        SendChildrenChanged(parent);
    }
}

void Transform::SetSiblingIndexInternal(int index, bool notify)
{
    DeferImmediateDestruction deferred;
    if (m_Father == nullptr)
        return;
    TransformComList& siblings = m_Father->m_Children;
    size_t count = siblings.size();
    // Negative indices become huge: the last place.
    size_t wanted = static_cast<uint32_t>(index);
    // Already in place, so no message is sent. An index past the end does not match here, even
    // when this transform is last.
    if (wanted < count && siblings[wanted] == this)
        return;
    iterator current = m_Father->Find(this);
    if (current == siblings.end())
        return;
    // The transform was found in the list, so count is at least 1 and count - 1 cannot wrap. That
    // is also the list's size after the erase, which keeps the insert position within range. The
    // target is the final index: in A B C D, moving B to 2 leaves A C D, and inserting at 2 gives
    // A C B D.
    size_t target = std::min(wanted, count - 1);
    siblings.erase(current);
    siblings.insert(siblings.begin() + target, this);
    if (notify)
        SendTransformChanged(kChangeSiblingOrder);
}

// A null sibling means the first place. A sibling that is not in the same parent's list puts this
// transform last.
void Transform::MoveAfter(Transform* sibling)
{
    DeferImmediateDestruction deferred;
    if (m_Father == nullptr)
        return;
    TransformComList& siblings = m_Father->m_Children;
    if (sibling == nullptr)
    {
        if (siblings.empty() || siblings[0] == this || m_Father->Find(this) == siblings.end())
            return;
        m_Father->RemoveFromChildList(this);
        siblings.insert(siblings.begin(), this);
        SendTransformChanged(kChangeSiblingOrder);
        return;
    }
    // The first test also catches sibling == this, which could not be found again once this
    // transform had been taken out.
    if (IsChildOrSameTransform(*sibling, *this) || siblings.size() < 2 || m_Father->Find(this) == siblings.end())
        return;
    m_Father->RemoveFromChildList(this);
    // Searched only after the removal, because erasing shifts positions and invalidates iterators.
    // In A B C D, moving A after C leaves B C D, finds C at 1 and inserts at 2, giving B C A D.
    iterator after = m_Father->Find(sibling);
    if (after == siblings.end() || after + 1 == siblings.end())
        siblings.push_back(this);
    else
        siblings.insert(after + 1, this);
    SendTransformChanged(kChangeSiblingOrder);
}

// ---------------------------------------------------------------------------
// Name paths

namespace
{
// Lookups recurse once per path component; hostile paths ("../" repeated, or
// deep chains) are cut off at this depth.
constexpr int kMaxPathRecursion = 2000;

struct PathComponent
{
    // Points into the caller's path and is not terminated at the component's end, so it must be
    // read together with length.
    const char* text;
    size_t length;
    // The text after the "/" that ends the component, or null for the last one.
    const char* rest;
};

// "Arm/Hand/Tip" gives length 3 and rest "Hand/Tip". "Arm/" gives an empty rest rather than null,
// and the lookup then resolves the empty remainder to Arm itself.
PathComponent SplitFirstComponent(const char* path)
{
    const char* slash = strchr(path, '/');
    if (slash == nullptr)
        return PathComponent{path, strlen(path), nullptr};
    return PathComponent{path, static_cast<size_t>(slash - path), slash + 1};
}

// Comparing lengths first rejects prefixes, so "Arm" does not match "Arms", and keeps memcmp
// inside both strings.
bool NameMatches(const char* name, const PathComponent& component)
{
    return name != nullptr && strlen(name) == component.length && memcmp(name, component.text, component.length) == 0;
}

// Undoes the increment in the destructor, so every return path of the lookup restores the shared
// count.
struct RecursionCounter
{
    explicit RecursionCounter(int& counter) : m_Counter(counter) { ++m_Counter; }
    ~RecursionCounter() { --m_Counter; }
    int& m_Counter;
};

Transform* FindInActiveList(const Vezod::ActiveGameObjectList& list, const PathComponent& first, bool rootOnly)
{
    for (const Vezod::ActiveGameObjectNode* node = list.first(); node != list.end(); node = node->next)
    {
        GameObject* gameObject = node->owner;
        if (gameObject == nullptr || !NameMatches(gameObject->GetName(), first))
            continue;
        Transform* transform = QueryTransform(*gameObject);
        if (transform == nullptr || (rootOnly && transform->GetParent() != nullptr))
            continue;
        if (first.rest == nullptr)
            return transform;
        // Names need not be unique: when the rest of the path fails below this match, the loop
        // goes on to the next object with the same name.
        if (Transform* found = FindRelativeTransformWithPath(*transform, first.rest, true))
            return found;
    }
    return nullptr;
}
}  // namespace

Transform* FindRelativeTransformWithPath(Transform& transform, const char* path, bool activeOnly)
{
    // One process-wide counter (main thread only) bounds the recursion of nested lookups.
    static int reclimit = 0;
    RecursionCounter counter(reclimit);
    if (reclimit > kMaxPathRecursion || path == nullptr)
        return nullptr;
    if (path[0] == '\0')
        return &transform;

    // Only ".." as a whole component climbs. A name that merely starts with two dots, such as
    // "..x", falls through to the child search.
    if (path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '\0')
            return transform.GetParent();
        if (path[2] == '/')
            return transform.GetParent() != nullptr ? FindRelativeTransformWithPath(*transform.GetParent(), path + 3, false) : nullptr;
    }
    // Leaves the given transform and starts again from the top-level objects. An empty component
    // inside a path gets here too: "Arm//Hand" recurses with "/Hand".
    if (path[0] == '/')
        return FindActiveTransformWithPath(path);

    PathComponent first = SplitFirstComponent(path);
    // Handlers never run here, but the list is read by index all the same.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        GameObject* gameObject = child.GetGameObjectPtr();
        if (gameObject == nullptr || (activeOnly && !gameObject->IsActive()))
            continue;
        if (!NameMatches(gameObject->GetName(), first))
            continue;
        if (first.rest == nullptr)
            return &child;
        // Backtracks among children of equal name. The activeOnly filter applies to the children
        // this call looks at; deeper levels are searched with false.
        if (Transform* found = FindRelativeTransformWithPath(child, first.rest, false))
            return found;
    }
    return nullptr;
}

Transform* FindActiveTransformWithPath(const char* path)
{
    Vezod::GameObjectManager* manager = Vezod::GetGameObjectManagerPtr();
    if (path == nullptr || manager == nullptr)
        return nullptr;
    // A leading slash limits the first component to transforms without a parent; otherwise the
    // path may start at an active object of any depth.
    bool rootOnly = path[0] == '/';
    if (rootOnly)
        ++path;
    if (path[0] == '\0')
        return nullptr;
    PathComponent first = SplitFirstComponent(path);
    // Tagged nodes are searched first, so they win over a match in the other active list.
    if (Transform* found = FindInActiveList(manager->m_TaggedNodes, first, rootOnly))
        return found;
    return FindInActiveList(manager->m_ActiveNodes, first, rootOnly);
}

void AppendTransformPath(std::string& path, const char* name)
{
    if (!path.empty())
        path += '/';
    path += name;
}

// The root's own name is left out: for A/B/C with root A the result is "B/C". If root is null or
// not an ancestor, the walk runs to the top and the path includes the topmost name. A transform
// equal to root gives an empty path.
std::string CalculateTransformPath(const Transform* transform, const Transform* root)
{
    std::string path;
    if (transform == nullptr || transform == root)
        return path;
    // Names are collected bottom-up and joined top-down.
    size_t count = 0;
    for (const Transform* t = transform; t != nullptr && t != root; t = t->GetParent())
        ++count;
    std::vector<const char*> names(count);
    const Transform* t = transform;
    for (size_t i = count; i > 0; --i, t = t->GetParent())
        names[i - 1] = t->GetName();
    for (const char* name : names)
        AppendTransformPath(path, name);
    return path;
}

// Depth first, testing the start transform before its children, so a match deep under an earlier
// child wins over a later direct child. Inactive objects are not filtered out.
Transform* FindTransformWithName(Transform* transform, const char* name)
{
    if (transform == nullptr || name == nullptr)
        return nullptr;
    if (strcmp(transform->GetName(), name) == 0)
        return transform;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (Transform* found = FindTransformWithName(&transform->GetChild(i), name))
            return found;
    }
    return nullptr;
}
