// Named messages between the components of a game object.
//
// A message is defined once, as a process-wide MessageIdentifier, with the type of
// the data it carries. At start-up every registered identifier except those marked
// kOptionNoMessageID is numbered in byte-wise alphabetical order of its name; the
// numbers index the handler tables (MessageHandler.h) and are never written to a
// file, so adding a message renumbers the others harmlessly.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/Core/Containers/dynamic_array.h"

// Parameter type codes above every class ID: data that is not an engine object.
enum MessageParameterType : int32_t
{
    kMessageParameterNone = 0,
    kMessageParameterInt = 100000,
    kMessageParameterBool = 100001,
    kMessageParameterFloat = 100002,
    kMessageParameterScriptingObject = 100003,
    kMessageParameterCollision = 100004,
    kMessageParameterVelocity = 100005,
    kMessageParameterRootMotion = 100006,
    kMessageParameterCollision2D = 100007,
    kMessageParameterAudioMixerFloat = 100008,
    kMessageParameterAudioMixerBool = 100009
};

class MessageIdentifier
{
public:
    enum Options : int32_t
    {
        kNoOptions = 0,
        // Delivered to catch-all handlers, that is to script behaviours.
        kOptionToScripts = 1,
        // Not numbered: it can be neither registered nor sent.
        kOptionNoMessageID = 2,
        // The script host skips disabled script behaviours.
        kOptionSkipDisabledScripts = 4
    };

    // constexpr so the built-in identifiers are constant-initialised and usable
    // from any static constructor; it does not register the identifier.
    constexpr MessageIdentifier(const char* name, int options = kNoOptions, int parameterType = 0,
                                const char* scriptParameterTypeName = nullptr)
        : messageName(name), scriptParameterName(scriptParameterTypeName), messageID(-1),
          parameterClassId(parameterType), options(options)
    {
    }

    bool HasOption(int option) const { return (options & option) != 0; }

    const char* messageName;
    // The managed type of the script method's parameter when it differs from the data.
    const char* scriptParameterName;
    int32_t messageID;
    int32_t parameterClassId;
    int32_t options;

    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
    };
    typedef dynamic_array<MessageIdentifier*> RegisteredMessages;
    typedef std::map<const char*, MessageIdentifier, NameLess> SortedMessages;

    // Creates the list when missing and appends the built-in identifiers in order.
    static void StaticInitialize(void* userData = nullptr);
    static void StaticDestroy(void* userData = nullptr);
    // Null before StaticInitialize; the order of registration.
    static RegisteredMessages* GetRegisteredMessages();
    // Appends one identifier (the built-in ones come from StaticInitialize).
    static void RegisterMessage(MessageIdentifier& identifier);
    // Copies, by name, of the registered identifiers whose kOptionNoMessageID bit
    // equals the argument. A name defined twice keeps its first definition; a
    // second one that differs is logged.
    static SortedMessages GetSortedMessages(bool noIDMessages);
};

// The built-in messages, in registration order.
extern MessageIdentifier kEnterTrigger;
extern MessageIdentifier kExitTrigger;
extern MessageIdentifier kStayTrigger;
extern MessageIdentifier kEnterContact;
extern MessageIdentifier kExitContact;
extern MessageIdentifier kStayContact;
extern MessageIdentifier kCollisionEnter2D;
extern MessageIdentifier kCollisionExit2D;
extern MessageIdentifier kCollisionStay2D;
extern MessageIdentifier kTriggerEnter2D;
extern MessageIdentifier kTriggerExit2D;
extern MessageIdentifier kTriggerStay2D;
extern MessageIdentifier kJointBreak;
extern MessageIdentifier kTransformChanged;
extern MessageIdentifier kBeforeTransformParentChanged;
extern MessageIdentifier kTransformParentChanged;
extern MessageIdentifier kTransformChildrenChanged;
extern MessageIdentifier kParticleCollisionEvent;
extern MessageIdentifier kDidModifyValidity;
extern MessageIdentifier kDidDeleteMesh;
extern MessageIdentifier kDidModifyBounds;
extern MessageIdentifier kDidModifyMesh;
extern MessageIdentifier kLayerChanged;
extern MessageIdentifier kDestroyedComponentNotification;
extern MessageIdentifier kDidAddComponent;
extern MessageIdentifier kDidRemoveComponent;
extern MessageIdentifier kBecameVisible;
extern MessageIdentifier kBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kPreCull;
extern MessageIdentifier kPostRender;
extern MessageIdentifier kPreRender;
extern MessageIdentifier kControllerColliderHit;
extern MessageIdentifier kAnimatorMove;
extern MessageIdentifier kAnimatorMoveBuiltin;
extern MessageIdentifier kAnimatorIK;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kServerInitialized;
extern MessageIdentifier kPlayerConnected;
extern MessageIdentifier kConnectedToServer;
extern MessageIdentifier kPlayerDisconnected;
extern MessageIdentifier kDisconnectedFromServer;
extern MessageIdentifier kConnectionAttemptFailed;
extern MessageIdentifier kMasterServerConnectionAttemptFailed;
extern MessageIdentifier kDisconnectedFromMasterServer;
extern MessageIdentifier kMasterServerEvent;
extern MessageIdentifier kSceneWasLoaded;
extern MessageIdentifier kPlayerPause;
extern MessageIdentifier kPlayerFocus;
extern MessageIdentifier kPlayerQuit;
extern MessageIdentifier kTerrainChanged;
extern MessageIdentifier kDidModifyAnimatorController;
extern MessageIdentifier kDidModifyMotion;
extern MessageIdentifier kDidDeleteMotion;
extern MessageIdentifier kDidVelocityChange;
extern MessageIdentifier kDidModifyAvatar;
extern MessageIdentifier kOnRectTransformRemoved;
extern MessageIdentifier kDidModifyAudioMixer;
extern MessageIdentifier kChangeAudioMixerFloat;
extern MessageIdentifier kChangeAudioMixerMute;
extern MessageIdentifier kChangeAudioMixerSolo;
extern MessageIdentifier kChangeAudioMixerBypassGroupEffects;
extern MessageIdentifier kChangeAudioMixerBypassSingleEffect;
extern MessageIdentifier kOnRectTransformDimensionsChange;
extern MessageIdentifier kMovieEvent;
extern MessageIdentifier kCanvasGroupChanged;
extern MessageIdentifier kCanvasHierarchyChanged;
extern MessageIdentifier kDidDeleteBillboard;
extern MessageIdentifier kDidModifyBillboardBounds;
