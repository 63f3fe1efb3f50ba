// A game object: an ordered list of components and the few properties of the
// object as a whole (name, layer, tag, its own active flag, hide flags and the
// mask of the optional messages its components want).
//
// Main thread only; the loading thread touches only the serialized members.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"

class AwakeFromLoadQueue;

namespace Vezod
{
class GameObject;
class GameObjectManager;

// Links an active game object into one of the game-object manager's lists;
// unlinked when both links are null.
struct ActiveGameObjectNode
{
    ActiveGameObjectNode* previous = nullptr;
    ActiveGameObjectNode* next = nullptr;
    GameObject* owner = nullptr;
    bool IsInList() const { return previous != nullptr || next != nullptr; }
};

class GameObject : public GameObjectBaseClass
{
    VEZOD_DECLARE_OBJECT_CLASS(GameObject, GameObjectBaseClass)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    typedef void (*GameObjectCallback)(GameObject& gameObject);

    // One list entry: the component's class ID (as cached in its packed word) and
    // the component, kept resolved.
    struct ComponentPair
    {
        ClassIDType typeIndex;
        Component* component;
    };
    typedef dynamic_array<ComponentPair> Container;

    // Bits of the supported-messages mask.
    enum SupportedMessages : uint32_t
    {
        kSupportsCollisionStay = 0x001,
        kSupportsCollisionEnterExit = 0x002,
        kSupportsTransformChanged = 0x008,
        kSupportsOnWillRenderObject = 0x010,
        kSupportsVelocityChanged = 0x020,
        kSupportsOnAnimatorMove = 0x040,
        kSupportsOnAnimatorIK = 0x080,
        kSupportsCollision2D = 0x100,
        kSupportsTriggerStay = 0x200
    };

    GameObject(MemLabelId label, ObjectCreationMode mode);
    ~GameObject() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Leaves the list of active game objects before the object is freed.
    void MainThreadCleanup() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Stores the low 6 bits in the packed word and passes the whole value on to
    // every component.
    void SetHideFlags(int flags) override;

    // Component list. Indices must be valid: callers pass indices they found here.
    void AddComponentInternal(Component* component);
    // Appends and links only: no awake, no messages, no mask update.
    static void AddComponentInternal(GameObject& gameObject, Component& component);
    void RemoveComponentAtIndex(int index);
    // Unlinks without messages.
    static void RemoveComponentFromGameObjectInternal(Component& component);
    void SetComponentAtIndexInternal(PPtr<Component> component, int index);
    void SwapComponents(int a, int b);

    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].component; }
    ClassIDType GetComponentClassIDAtIndex(int index) const { return m_Component[index].typeIndex; }
    int GetComponentIndex(const Component* component) const;
    Component* QueryComponentExactTypeImplementation(int classID) const;
    Component* QueryComponentImplementation(int classID) const;
    Component* QueryComponentTransform() const;
    int CountDerivedComponents(int classID) const;
    const Container& GetComponentContainer() const { return m_Component; }

    // Supported-messages mask.
    void SetSupportedMessagesDirty();
    void GetSupportedMessagesRecalculate();
    void InvalidateSupportedMessages() { m_SupportedMessages = 0; }
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }

    // Layer 0..31; anything above is refused with a logged error.
    void SetLayer(int layer);
    int GetLayer() const { return static_cast<int>(m_Layer); }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    void SetTag(uint32_t tag);
    uint32_t GetTag() const { return m_Tag; }
    // Copies layer, tag, active flag and name; not the components.
    void CopyProperties(GameObject& target) const;
    // The player keeps no static flags.
    bool GetIsStaticDeprecated() const { return false; }
    void SetIsStaticDeprecated(bool) {}
    bool IsStaticBatchable() const { return false; }

    // Active in the hierarchy: the own flag is set, the object is no persistent
    // asset and every ancestor is active. Cached until the next activation pass.
    bool IsActive() const;
    // The own flags of the object and its ancestors, ignoring the persistent bit
    // and the cache.
    bool IsActiveIgnoreImplicitPrefab() const;
    bool IsSelfActive() const { return m_IsActive; }

    // Activation. Each entry point runs at most one pass over the object and its
    // descendants: components that become active are awoken together, in the
    // awake queue's class order; those that become inactive get Deactivate.
    void Activate();
    void Deactivate(DeactivateOperation operation);
    void SetSelfActive(bool active);
    // A pass without touching any flag.
    void ActivateAwakeRecursively(DeactivateOperation operation);
    // One pass over this object and its descendants, children first, into a
    // queue the caller owns and awakes.
    void ActivateAwakeRecursivelyInternal(DeactivateOperation operation, AwakeFromLoadQueue& queue);
    // Sets the own flag of the object and all descendants; no pass.
    void MarkActiveRecursively(bool active);
    void SetActiveRecursivelyDeprecated(bool active);
    // Called by the transform after a parent change.
    void TransformParentHasChanged();
    // Puts the node into the right list of active game objects, or takes it out.
    void UpdateActiveGONode();

    // Consistency after loading: repairs the component list and reports each
    // repair in the log.
    void CheckConsistency() override;
    // Makes the object hold exactly one transform, at index 0. True when exactly
    // one was there to begin with.
    bool EnsureUniqueTransform(bool addingPlainTransform, bool allowOnPersistent);
    // The first component, in list order, that conflicts with the class.
    Component* FindConflictingComponentPtr(int classID) const;
    // For the activation pass and loaders: the own flag, with the cache made unknown.
    void SetSelfActiveInternal(bool active)
    {
        m_IsActive = active;
        m_IsActiveCached = -1;
    }
    void SetActiveCachedInternal(int8_t cached) { m_IsActiveCached = cached; }
    bool IsActivating() const { return m_IsActivating; }
    void SetActivatingInternal(bool activating) { m_IsActivating = activating; }
    ActiveGameObjectNode& GetActiveGONode() { return m_ActiveGONode; }

    // Destruction hooks.
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying; }
    static void RegisterDestroyedCallback(GameObjectCallback callback) { s_GameObjectDestroyedCallback = callback; }
    static void InvokeDestroyedCallback(GameObject& gameObject);
    static void RegisterSetGONameCallback(GameObjectCallback callback) { s_SetGONameCallback = callback; }

    // Messages.
    void SendMessageAny(const MessageIdentifier& identifier, MessageData& data);
    bool WillHandleMessage(const MessageIdentifier& identifier);

    // Message set-up, in start-up order.
    static void InitializeMessageIdentifiers();
    static void RegisterMessageHandler(int classID, const MessageIdentifier& identifier, MessagePtr handler, int parameterType);
    static void RegisterAllMessagesHandler(int classID, MessagePtr handler, CanHandleMessagePtr canHandle);
    static void InitializeMessageHandlers();
    static MessageHandler& GetMessageHandler() { return *s_MessageHandler; }
    static bool HasMessageHandler() { return s_MessageHandler != nullptr; }

    static void InitializeClass();
    static void CleanupClass();

protected:
    void ThreadedCleanup() {}

private:
    // A send in progress walks the list by index; removals made from inside a
    // handler move its index back, so every component still present is called
    // exactly once. One cursor per nested send, linked through the stack.
    // A handler that destroys the game object ends every send in progress on it:
    // the components are on their way out and the game object's memory may be
    // freed before the handler returns, so the send touches nothing after it.
    struct SendCursor
    {
        ptrdiff_t index;
        SendCursor* previous;
        bool ended;
    };
    void EraseComponentEntry(int index);
    template<class TransferFunction>
    void TransferComponents(TransferFunction& transfer);
    void ApplyRemappedComponents(const std::vector<std::pair<int, ImmediatePtr<Component> > >& stored);
    // Consistency repairs, in the order they run.
    void RemoveDuplicateComponentEntries();
    void RemoveUnloadableComponentEntries();
    void RepairComponentOwners();
    // Runs a pass with a queue of its own and awakes what it collected.
    void RunActivationPass(DeactivateOperation operation);

    Container m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable int8_t m_IsActiveCached;
    bool m_IsDestroying;
    bool m_IsActivating;
    uint32_t m_SupportedMessages;
    ConstantString m_Name;
    ActiveGameObjectNode m_ActiveGONode;
    SendCursor* m_ActiveSends;

    static GameObjectCallback s_GameObjectDestroyedCallback;
    static GameObjectCallback s_SetGONameCallback;
    static MessageHandler* s_MessageHandler;
};

// The highest class ID among the classes derived from Component; -1 until computed.
int GetHighestGOComponentClassID();
}  // namespace Vezod
