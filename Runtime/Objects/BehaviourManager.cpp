#include "Runtime/Objects/BehaviourManager.h"

#include "Runtime/Objects/Behaviour.h"

BehaviourManager* s_instanceBehaviourManager = nullptr;
FixedBehaviourManager* s_instanceFixedBehaviourManager = nullptr;
LateBehaviourManager* s_instanceLateBehaviourManager = nullptr;
UpdateManager* s_instanceUpdateManager = nullptr;

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Nodes still linked are unlinked with their heads: a behaviour destroyed after
    // its manager would otherwise write into the freed heads.
    for (std::map<int, Lists>::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        delete it->second.active;
        delete it->second.pending;
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int key)
{
    std::map<int, Lists>::iterator it = m_Lists.find(key);
    if (it == m_Lists.end())
    {
        Lists lists = {new BehaviourList(), new BehaviourList()};
        it = m_Lists.insert(std::make_pair(key, lists)).first;
    }
    node.RemoveFromList();
    it->second.pending->push_back(node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (std::map<int, Lists>::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
        it->second.active->append(*it->second.pending);
}

void BaseBehaviourManager::CommonUpdate(UpdateFunction function)
{
    IntegrateLists();
    for (std::map<int, Lists>::iterator it = m_Lists.begin(); it != m_Lists.end(); ++it)
    {
        // The nodes wait in a temporary list and go back to the active list one by
        // one just before their call: a behaviour removed during the pass leaves the
        // temporary list and is not called, and one added lands in a pending list.
        BehaviourList& active = *it->second.active;
        BehaviourList waiting;
        waiting.append(active);
        while (!waiting.empty())
        {
            BehaviourListNode* node = waiting.move_front_to_back(active);
            (node->GetData()->*function)();
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

template<class T>
static void CreateInstance(T*& global)
{
    global = new T();
}

// The global is cleared so that a late caller finds no manager rather than a freed one.
template<class T>
static void ReleaseInstance(T*& global)
{
    if (global == nullptr)
        return;
    delete global;
    global = nullptr;
}

void CreateInstanceBehaviourManager() { CreateInstance(s_instanceBehaviourManager); }
void CreateInstanceFixedBehaviourManager() { CreateInstance(s_instanceFixedBehaviourManager); }
void CreateInstanceLateBehaviourManager() { CreateInstance(s_instanceLateBehaviourManager); }
void CreateInstanceUpdateManager() { CreateInstance(s_instanceUpdateManager); }
void ReleaseInstanceBehaviourManager() { ReleaseInstance(s_instanceBehaviourManager); }
void ReleaseInstanceFixedBehaviourManager() { ReleaseInstance(s_instanceFixedBehaviourManager); }
void ReleaseInstanceLateBehaviourManager() { ReleaseInstance(s_instanceLateBehaviourManager); }
void ReleaseInstanceUpdateManager() { ReleaseInstance(s_instanceUpdateManager); }
