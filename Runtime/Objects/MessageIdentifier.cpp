#include "Runtime/Objects/MessageIdentifier.h"

#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ClassIDs.h"

MessageIdentifier kEnterTrigger("OnTriggerEnter", MessageIdentifier::kOptionToScripts, kColliderClassID);
MessageIdentifier kExitTrigger("OnTriggerExit", MessageIdentifier::kOptionToScripts, kColliderClassID);
MessageIdentifier kStayTrigger("OnTriggerStay", MessageIdentifier::kOptionToScripts, kColliderClassID);
MessageIdentifier kEnterContact("OnCollisionEnter", MessageIdentifier::kOptionToScripts, kMessageParameterCollision);
MessageIdentifier kExitContact("OnCollisionExit", MessageIdentifier::kOptionToScripts, kMessageParameterCollision);
MessageIdentifier kStayContact("OnCollisionStay", MessageIdentifier::kOptionToScripts, kMessageParameterCollision);
MessageIdentifier kCollisionEnter2D("OnCollisionEnter2D", MessageIdentifier::kOptionToScripts, kMessageParameterCollision2D);
MessageIdentifier kCollisionExit2D("OnCollisionExit2D", MessageIdentifier::kOptionToScripts, kMessageParameterCollision2D);
MessageIdentifier kCollisionStay2D("OnCollisionStay2D", MessageIdentifier::kOptionToScripts, kMessageParameterCollision2D);
MessageIdentifier kTriggerEnter2D("OnTriggerEnter2D", MessageIdentifier::kOptionToScripts, kCollider2DClassID);
MessageIdentifier kTriggerExit2D("OnTriggerExit2D", MessageIdentifier::kOptionToScripts, kCollider2DClassID);
MessageIdentifier kTriggerStay2D("OnTriggerStay2D", MessageIdentifier::kOptionToScripts, kCollider2DClassID);
MessageIdentifier kJointBreak("OnJointBreak", MessageIdentifier::kOptionToScripts, kMessageParameterFloat);
MessageIdentifier kTransformChanged("OnTransformChanged", MessageIdentifier::kNoOptions, kMessageParameterInt);
MessageIdentifier kBeforeTransformParentChanged("OnBeforeTransformParentChanged", MessageIdentifier::kOptionToScripts, kMessageParameterNone);
MessageIdentifier kTransformParentChanged("OnTransformParentChanged", MessageIdentifier::kOptionToScripts, kMessageParameterNone);
MessageIdentifier kTransformChildrenChanged("OnTransformChildrenChanged", MessageIdentifier::kOptionToScripts, kMessageParameterNone);
MessageIdentifier kParticleCollisionEvent("OnParticleCollision", MessageIdentifier::kOptionToScripts, kGameObjectClassID);
MessageIdentifier kDidModifyValidity("OnDidModifyMeshValidity", MessageIdentifier::kNoOptions, kMessageParameterNone);
MessageIdentifier kDidDeleteMesh("OnDidModifyMeshDelete", MessageIdentifier::kNoOptions, kMeshClassID);
MessageIdentifier kDidModifyBounds("OnDidModifyMeshBounds", MessageIdentifier::kNoOptions, kMessageParameterNone);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", MessageIdentifier::kNoOptions, kMessageParameterNone);
MessageIdentifier kLayerChanged("OnLayersChanged", MessageIdentifier::kNoOptions, kMessageParameterNone);
MessageIdentifier kDestroyedComponentNotification("OnDestroyedComponent", MessageIdentifier::kOptionNoMessageID, kMessageParameterNone);
MessageIdentifier kDidAddComponent("OnDidAddComponent", MessageIdentifier::kNoOptions, kComponentClassID);
MessageIdentifier kDidRemoveComponent("OnDidRemoveComponent", MessageIdentifier::kNoOptions, kComponentClassID);
MessageIdentifier kBecameVisible("OnBecameVisible", MessageIdentifier::kOptionToScripts, kMessageParameterNone);
MessageIdentifier kBecameInvisible("OnBecameInvisible", MessageIdentifier::kOptionToScripts, kMessageParameterNone);
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", MessageIdentifier::kOptionToScripts | MessageIdentifier::kOptionSkipDisabledScripts, kMessageParameterNone);
MessageIdentifier kPreCull("OnPreCull", MessageIdentifier::kOptionToScripts | MessageIdentifier::kOptionSkipDisabledScripts, kMessageParameterNone);
MessageIdentifier kPostRender("OnPostRender", MessageIdentifier::kOptionToScripts | MessageIdentifier::kOptionSkipDisabledScripts, kMessageParameterNone);
MessageIdentifier kPreRender("OnPreRender", MessageIdentifier::kOptionToScripts | MessageIdentifier::kOptionSkipDisabledScripts, kMessageParameterNone);
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", MessageIdentifier::kOptionToScripts, kMessageParameterScriptingObject);
MessageIdentifier kAnimatorMove("OnAnimatorMove", MessageIdentifier::kOptionToScripts | MessageIdentifier::kOptionSkipDisabledScripts, kMessageParameterNone);
MessageIdentifier kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", MessageIdentifier::kNoOptions, kMessageParameterRootMotion);
MessageIdentifier kAnimatorIK("OnAnimatorIK", MessageIdentifier::kOptionToScripts | MessageIdentifier::kOptionSkipDisabledScripts, kMessageParameterInt);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", MessageIdentifier::kNoOptions, kMessageParameterNone);
MessageIdentifier kServerInitialized("OnServerInitialized", MessageIdentifier::kOptionToScripts, kMessageParameterInt, "NetworkPlayer");
MessageIdentifier kPlayerConnected("OnPlayerConnected", MessageIdentifier::kOptionToScripts, kMessageParameterInt, "NetworkPlayer");
MessageIdentifier kConnectedToServer("OnConnectedToServer", MessageIdentifier::kOptionToScripts, kMessageParameterNone);
MessageIdentifier kPlayerDisconnected("OnPlayerDisconnected", MessageIdentifier::kOptionToScripts, kMessageParameterInt, "NetworkPlayer");
MessageIdentifier kDisconnectedFromServer("OnDisconnectedFromServer", MessageIdentifier::kOptionToScripts, kMessageParameterInt, "NetworkDisconnection");
MessageIdentifier kConnectionAttemptFailed("OnFailedToConnect", MessageIdentifier::kOptionToScripts, kMessageParameterInt, "NetworkConnectionError");
MessageIdentifier kMasterServerConnectionAttemptFailed("OnFailedToConnectToMasterServer", MessageIdentifier::kOptionToScripts, kMessageParameterInt, "NetworkConnectionError");
MessageIdentifier kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", MessageIdentifier::kOptionToScripts, kMessageParameterInt, "NetworkDisconnection");
MessageIdentifier kMasterServerEvent("OnMasterServerEvent", MessageIdentifier::kOptionToScripts, kMessageParameterInt, "MasterServerEvent");
MessageIdentifier kSceneWasLoaded("OnLevelWasLoaded", MessageIdentifier::kOptionToScripts, kMessageParameterInt);
MessageIdentifier kPlayerPause("OnApplicationPause", MessageIdentifier::kOptionToScripts, kMessageParameterBool);
MessageIdentifier kPlayerFocus("OnApplicationFocus", MessageIdentifier::kOptionToScripts, kMessageParameterBool);
MessageIdentifier kPlayerQuit("OnApplicationQuit", MessageIdentifier::kOptionToScripts, kMessageParameterNone);
MessageIdentifier kTerrainChanged("OnTerrainChanged", MessageIdentifier::kOptionToScripts, kMessageParameterInt, "TerrainChangedFlags");
MessageIdentifier kDidModifyAnimatorController("OnDidModifyAnimatorController", MessageIdentifier::kNoOptions, kMessageParameterNone);
MessageIdentifier kDidModifyMotion("OnDidModifyMotion", MessageIdentifier::kNoOptions, kMessageParameterNone);
MessageIdentifier kDidDeleteMotion("OnDidDeleteMotion", MessageIdentifier::kNoOptions, kMessageParameterNone);
MessageIdentifier kDidVelocityChange("OnDidVelocityChange", MessageIdentifier::kOptionSkipDisabledScripts, kMessageParameterVelocity);
MessageIdentifier kDidModifyAvatar("OnDidModifyAvatar", MessageIdentifier::kNoOptions, kMessageParameterNone);
MessageIdentifier kOnRectTransformRemoved("OnRectTransformRemoved", MessageIdentifier::kOptionToScripts, kMessageParameterNone);
MessageIdentifier kDidModifyAudioMixer("OnDidModifyAudioMixer", MessageIdentifier::kNoOptions, kMessageParameterNone);
MessageIdentifier kChangeAudioMixerFloat("OnChangeAudioMixerFloat", MessageIdentifier::kNoOptions, kMessageParameterAudioMixerFloat);
MessageIdentifier kChangeAudioMixerMute("OnChangeAudioMixerMute", MessageIdentifier::kNoOptions, kMessageParameterAudioMixerBool);
MessageIdentifier kChangeAudioMixerSolo("OnChangeAudioMixerSolo", MessageIdentifier::kNoOptions, kMessageParameterAudioMixerBool);
MessageIdentifier kChangeAudioMixerBypassGroupEffects("OnChangeAudioMixerBypassGroupEffects", MessageIdentifier::kNoOptions, kMessageParameterAudioMixerBool);
MessageIdentifier kChangeAudioMixerBypassSingleEffect("OnChangeAudioMixerBypassSingleEffect", MessageIdentifier::kNoOptions, kMessageParameterAudioMixerBool);
MessageIdentifier kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", MessageIdentifier::kOptionToScripts, kMessageParameterNone);
MessageIdentifier kMovieEvent("OnMovieEvent", MessageIdentifier::kOptionToScripts, kMessageParameterInt);
MessageIdentifier kCanvasGroupChanged("OnCanvasGroupChanged", MessageIdentifier::kOptionToScripts, kMessageParameterNone);
MessageIdentifier kCanvasHierarchyChanged("OnCanvasHierarchyChanged", MessageIdentifier::kOptionToScripts, kMessageParameterNone);
MessageIdentifier kDidDeleteBillboard("OnDidDeleteBillboard", MessageIdentifier::kNoOptions, kBillboardAssetClassID);
MessageIdentifier kDidModifyBillboardBounds("OnDidModifyBillboardBounds", MessageIdentifier::kNoOptions, kBillboardAssetClassID);

static MessageIdentifier* const kBuiltinMessages[] = {
    &kEnterTrigger,
    &kExitTrigger,
    &kStayTrigger,
    &kEnterContact,
    &kExitContact,
    &kStayContact,
    &kCollisionEnter2D,
    &kCollisionExit2D,
    &kCollisionStay2D,
    &kTriggerEnter2D,
    &kTriggerExit2D,
    &kTriggerStay2D,
    &kJointBreak,
    &kTransformChanged,
    &kBeforeTransformParentChanged,
    &kTransformParentChanged,
    &kTransformChildrenChanged,
    &kParticleCollisionEvent,
    &kDidModifyValidity,
    &kDidDeleteMesh,
    &kDidModifyBounds,
    &kDidModifyMesh,
    &kLayerChanged,
    &kDestroyedComponentNotification,
    &kDidAddComponent,
    &kDidRemoveComponent,
    &kBecameVisible,
    &kBecameInvisible,
    &kOnWillRenderObject,
    &kPreCull,
    &kPostRender,
    &kPreRender,
    &kControllerColliderHit,
    &kAnimatorMove,
    &kAnimatorMoveBuiltin,
    &kAnimatorIK,
    &kForceRecreateCollider,
    &kServerInitialized,
    &kPlayerConnected,
    &kConnectedToServer,
    &kPlayerDisconnected,
    &kDisconnectedFromServer,
    &kConnectionAttemptFailed,
    &kMasterServerConnectionAttemptFailed,
    &kDisconnectedFromMasterServer,
    &kMasterServerEvent,
    &kSceneWasLoaded,
    &kPlayerPause,
    &kPlayerFocus,
    &kPlayerQuit,
    &kTerrainChanged,
    &kDidModifyAnimatorController,
    &kDidModifyMotion,
    &kDidDeleteMotion,
    &kDidVelocityChange,
    &kDidModifyAvatar,
    &kOnRectTransformRemoved,
    &kDidModifyAudioMixer,
    &kChangeAudioMixerFloat,
    &kChangeAudioMixerMute,
    &kChangeAudioMixerSolo,
    &kChangeAudioMixerBypassGroupEffects,
    &kChangeAudioMixerBypassSingleEffect,
    &kOnRectTransformDimensionsChange,
    &kMovieEvent,
    &kCanvasGroupChanged,
    &kCanvasHierarchyChanged,
    &kDidDeleteBillboard,
    &kDidModifyBillboardBounds,
};

// The list is an engine-wide start-up table that lives as long as the process.
static const MemLabelId kRegisteredMessagesLabel(kMemPermanentId);
static MessageIdentifier::RegisteredMessages* gRegisteredMessageIdentifiers = nullptr;

static RegisterRuntimeInitializeAndCleanup s_MessageIdentifierRegistration(MessageIdentifier::StaticInitialize,
                                                                           MessageIdentifier::StaticDestroy, 0);

static MessageIdentifier::RegisteredMessages& GetOrCreateRegisteredMessages()
{
    if (gRegisteredMessageIdentifiers == nullptr)
        gRegisteredMessageIdentifiers = VEZOD_NEW(MessageIdentifier::RegisteredMessages, kRegisteredMessagesLabel)(kRegisteredMessagesLabel);
    return *gRegisteredMessageIdentifiers;
}

void MessageIdentifier::StaticInitialize(void*)
{
    RegisteredMessages& messages = GetOrCreateRegisteredMessages();
    for (MessageIdentifier* identifier : kBuiltinMessages)
        messages.push_back(identifier);
}

void MessageIdentifier::StaticDestroy(void*)
{
    if (gRegisteredMessageIdentifiers != nullptr)
        VEZOD_DELETE(gRegisteredMessageIdentifiers, kRegisteredMessagesLabel);
}

MessageIdentifier::RegisteredMessages* MessageIdentifier::GetRegisteredMessages()
{
    return gRegisteredMessageIdentifiers;
}

void MessageIdentifier::RegisterMessage(MessageIdentifier& identifier)
{
    GetOrCreateRegisteredMessages().push_back(&identifier);
}

static bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return strcmp(a, b) == 0;
}

MessageIdentifier::SortedMessages MessageIdentifier::GetSortedMessages(bool noIDMessages)
{
    SortedMessages sorted;
    if (gRegisteredMessageIdentifiers == nullptr)
        return sorted;
    for (MessageIdentifier* identifier : *gRegisteredMessageIdentifiers)
    {
        if (identifier->HasOption(kOptionNoMessageID) != noIDMessages)
            continue;
        SortedMessages::iterator found = sorted.find(identifier->messageName);
        if (found == sorted.end())
        {
            sorted.insert(std::make_pair(identifier->messageName, *identifier));
            continue;
        }
        // The first definition wins; a differing one would make some handler read
        // its data as the wrong type, so it is reported.
        const MessageIdentifier& first = found->second;
        if (first.parameterClassId != identifier->parameterClassId ||
            !SameText(first.scriptParameterName, identifier->scriptParameterName))
        {
            std::string message = std::string("There are conflicting definitions of the message: ") + identifier->messageName +
                                  ". The parameter of one message has to be the same across all definitions of that message.";
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError);
        }
        if (first.options != identifier->options)
        {
            std::string message = std::string("There are conflicting options of the message: ") + identifier->messageName;
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError);
        }
    }
    return sorted;
}
