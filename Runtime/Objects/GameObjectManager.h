// The two process-wide lists of active game objects, walked by tag and path
// searches: tagged objects and untagged ones (tag 0).
//
// A game object is linked through its own node (GameObject::GetActiveGONode)
// exactly while it is active, into the list of its tag; nodes are always appended,
// so each list keeps the order in which objects were linked. Linking and unlinking
// are constant time.
//
// Main thread only.
#pragma once

#include "Runtime/Objects/GameObject.h"

namespace Vezod
{
// A circular list of active game-object nodes; the head links to itself when empty.
class ActiveGameObjectList
{
public:
    ActiveGameObjectList();
    ActiveGameObjectList(const ActiveGameObjectList&) = delete;
    ActiveGameObjectList& operator=(const ActiveGameObjectList&) = delete;
    // Unlinks every node, so no game object points into a freed list.
    ~ActiveGameObjectList() { clear(); }

    bool empty() const { return m_Head.next == &m_Head; }
    void push_back(ActiveGameObjectNode& node);
    static void unlink(ActiveGameObjectNode& node);
    void clear();

    // Walking: for (node = list.first(); node != list.end(); node = node->next).
    ActiveGameObjectNode* first() const { return m_Head.next; }
    const ActiveGameObjectNode* end() const { return &m_Head; }

private:
    ActiveGameObjectNode m_Head;
};

class GameObjectManager
{
public:
    // Active game objects whose tag is not 0.
    ActiveGameObjectList m_TaggedNodes;
    // Active game objects with tag 0.
    ActiveGameObjectList m_ActiveNodes;

    // Creates and frees the one instance (with the base-object label); the game
    // object class does so when it initialises and cleans up.
    static void StaticInitialize();
    static void StaticDestroy();

    static GameObjectManager* s_Instance;
};

// Null outside the game-object class's life.
inline GameObjectManager* GetGameObjectManagerPtr()
{
    return GameObjectManager::s_Instance;
}
inline GameObjectManager& GetGameObjectManager()
{
    return *GameObjectManager::s_Instance;
}
}  // namespace Vezod
