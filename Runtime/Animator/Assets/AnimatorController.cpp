/*
 * Holds a controller asset at run time: a blob, the clips it indexes, the names behind its ids and
 * the script behaviours, with bindings built from them. The data comes in by Transfer or
 * SetRuntimeData, and AwakeFromLoad then derives the bindings in the same allocator that holds the
 * blob. Blob and bindings therefore share one lifetime and go together in ClearAsset or the
 * destructor. Changes of a clip arrive as messages and are passed on to the users of the
 * controller, who must rebuild what they took from it.
 */
#include "Runtime/Animator/Assets/AnimatorController.h"

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/Assets/AnimatorControllerStoredForm.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(AnimatorController, kObjectClassFlagsNone)

void RegisterClass_AnimatorController()
{
    RegisterInitializeClassCallback(kAnimatorControllerClassID, &AnimatorController::RegisterClass, &AnimatorController::InitializeClass,
                                    nullptr, &AnimatorController::CleanupClass);
}

namespace
{
// The receiver arrives as a void pointer to an Object, so the cast goes back through Object first.
// Casting straight to the derived class would skip any pointer adjustment between the two.
AnimatorController& ControllerReceiver(void* receiver)
{
    return *static_cast<AnimatorController*>(static_cast<Object*>(receiver));
}

// A clip changed or went away: whatever the users derived from the clips is stale.
void OnClipMessage(void* receiver, int, MessageData&)
{
    // Only the users are told. The controller keeps its own blob and bindings, because this
    // handler clears nothing.
    ControllerReceiver(receiver).NotifyObjectUsers(kDidModifyAnimatorController);
}
}  // namespace

AnimatorController::Stored::Stored()
    : m_AnimationClips(kMemDynamicArray), m_StateMachineBehaviours(kMemDynamicArray)
{
}

AnimatorController::AnimatorController(MemLabelId label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_AnimationSetBindings(nullptr)
{
}

AnimatorController::~AnimatorController()
{
    // The behaviour list and its index go together, since the index refers to positions in that
    // list.
    m_Stored.m_StateMachineBehaviours.clear_dealloc();
    m_Stored.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.clear();
    m_Stored.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.clear();
    m_Stored.m_TOS.clear();
    // Both pointers lead into the allocator, so they are nulled before its memory is released.
    m_AnimationSetBindings = nullptr;
    m_Stored.m_Controller = nullptr;
    m_Stored.m_Allocator.Release();
    m_Stored.m_AnimationClips.clear_dealloc();
}

void AnimatorController::InitializeClass()
{
    // A changed clip and a deleted clip share one handler, because users have to rebuild in both
    // cases.
    Vezod::GameObject::RegisterMessageHandler(kAnimatorControllerClassID, kDidModifyMotion, &OnClipMessage, kDidModifyMotion.parameterClassId);
    Vezod::GameObject::RegisterMessageHandler(kAnimatorControllerClassID, kDidDeleteMotion, &OnClipMessage, kDidDeleteMotion.parameterClassId);
}

void AnimatorController::AwakeFromLoad(AwakeFromLoadMode)
{
    // The base awake is not run: a controller's users learn of it when they bind.
    if (m_AnimationSetBindings != nullptr || m_Stored.m_Controller == nullptr)
        return;
    // Runs once per set of data: existing bindings stop a second awake, and a blob that was never
    // set or was dropped by its checks leaves the controller without bindings. ClearAsset nulls
    // the pointer, so new data can be awakened again.
    RegisterAnimationClips();
    // The bindings are placed behind the blob in the asset's allocator, so nothing frees them
    // singly. Releasing that allocator ends both.
    m_AnimationSetBindings = VezodEngine::Animation::CreateAnimationSetBindings(m_Stored.m_Controller, GetAnimationClips(), m_Stored.m_Allocator);
}

void AnimatorController::MainThreadCleanup()
{
    ClearAsset();
    Super::MainThreadCleanup();
}

std::string AnimatorController::StringFromID(uint32_t id) const
{
    // An unknown id gives an empty string rather than an error, and the lookup does not add an
    // entry to the map.
    TOS::const_iterator found = m_Stored.m_TOS.find(id);
    return found != m_Stored.m_TOS.end() ? found->second : std::string();
}

// Filters the stored behaviours by script class. The result holds references, not resolved
// pointers, and keeps the stored order.
StateMachineBehaviourVector AnimatorController::GetBehaviours(MonoClass* klass) const
{
    StateMachineBehaviourVector result(kMemDynamicArray);
    ScriptingManager* scripting = GetScriptingManagerPtr();
    MonoClass* behaviourClass = scripting != nullptr ? scripting->GetCommonClasses().stateMachineBehaviour : nullptr;
    // A null class, a missing scripting manager and an unknown base class all end in the same
    // error and an empty result. The name is printed as empty when klass is null, so the message
    // can still be formatted.
    if (klass == nullptr || behaviourClass == nullptr || !scripting_class_is_subclass_of(klass, behaviourClass))
    {
        char message[512];
        std::snprintf(message, sizeof(message), "'%s' is not a sub class of '%s'", klass != nullptr ? scripting_class_get_name(klass) : "",
                      "StateMachineBehaviour");
        DebugStringToFile(message, 0, __FILE__, __LINE__, kError, GetInstanceID());
        return result;
    }
    for (const PPtr<MonoBehaviour>& reference : m_Stored.m_StateMachineBehaviours)
    {
        // The conversion resolves the reference. A behaviour that is gone, or one without a script
        // class, is skipped without a message.
        MonoBehaviour* behaviour = reference;
        MonoClass* own = behaviour != nullptr ? behaviour->GetClass() : nullptr;
        if (own != nullptr && scripting_class_is_subclass_of(own, klass))
            result.push_back(reference);
    }
    return result;
}

// This and the next two methods do the same thing: they send the change message and leave the
// blob, lists and bindings of this controller as they are. Rebuilding is up to the users that
// receive it.
void AnimatorController::OnInvalidateAnimatorController()
{
    NotifyObjectUsers(kDidModifyAnimatorController);
}

void AnimatorController::InvalidateAnimatorController(bool)
{
    NotifyObjectUsers(kDidModifyAnimatorController);
}

void AnimatorController::OnInvalidateAnimatorControllerAndRebuildDependencies()
{
    NotifyObjectUsers(kDidModifyAnimatorController);
}

// Empties the asset but sends no message. Afterwards it is in the state of a controller without
// data, which SetRuntimeData can fill and AwakeFromLoad can awaken again.
void AnimatorController::ClearAsset()
{
    // The bindings and the blob live in the allocator: released with it.
    m_AnimationSetBindings = nullptr;
    m_Stored.m_Controller = nullptr;
    m_Stored.m_ControllerSize = 0;
    m_Stored.m_TOS.clear();
    m_Stored.m_Allocator.Release();
    m_Stored.m_AnimationClips.clear_dealloc();
    m_Stored.m_StateMachineBehaviours.clear_dealloc();
    m_Stored.m_StateMachineBehaviourVectorDescription = StateMachineBehaviourVectorDescription();
}

namespace
{
// Bytes of the chain in use.
uint32_t UsedBytes(const kinetra::memory::ChainedAllocator& alloc)
{
    // Every block but the current one counts with its full capacity, the current one only up to
    // the cursor. For example, a first block of 1024 bytes and a current block with the cursor 100
    // bytes in give 1124. A chain without blocks gives 0.
    uint64_t used = 0;
    for (const kinetra::memory::ChainedAllocator::Block* block = alloc.GetFirstBlock(); block != nullptr; block = block->next)
        used += block == alloc.GetCurrentBlock() ? uint64_t(alloc.GetCursor() - block->dataBegin) : block->capacity;
    return uint32_t(used);
}

// The blob read from its stored bytes into alloc, as loading reads it.
kinetra::animation::ControllerConstant* ReadBlob(const dynamic_array<uint8_t>& bytes, kinetra::memory::ChainedAllocator& alloc)
{
    void* block = alloc.Allocate(sizeof(kinetra::animation::ControllerConstant), alignof(kinetra::animation::ControllerConstant));
    if (block == nullptr)
        return nullptr;
    // The root is constructed in place in the allocator, so it must not be deleted; it goes when
    // alloc is released.
    kinetra::animation::ControllerConstant* root = new (block) kinetra::animation::ControllerConstant();
    MemoryCacheReader cacher(const_cast<dynamic_array<uint8_t>&>(bytes));
    StreamedBinaryRead<false> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    // The transfer code takes the allocator for nested data from the user data. It is cast to the
    // Allocator base before it becomes a void pointer, the same way the stored form passes it, so
    // both paths hand over the same pointer type.
    reader.SetUserData(static_cast<kinetra::memory::Allocator*>(&alloc));
    reader.Transfer(*root, "m_Controller");
    reader.GetCachedReader().End();
    return root;
}
}  // namespace

void AnimatorController::SetRuntimeData(const kinetra::animation::ControllerConstant* controller, const TOS& tos,
                                        const AnimationClipVector& clips, const StateMachineBehaviourVector& behaviours,
                                        const StateMachineBehaviourVectorDescription& description)
{
    // The arguments may be this controller's own lists: copied before clearing.
    const TOS names = tos;
    const AnimationClipVector clipList = clips;
    const StateMachineBehaviourVector behaviourList = behaviours;
    StateMachineBehaviourVectorDescription index = description;
    ClearAsset();
    m_Stored.m_TOS = names;
    m_Stored.m_AnimationClips = clipList;
    m_Stored.m_StateMachineBehaviours = behaviourList;
    // Sorted on the local copy, as the argument is const, and before CheckRuntimeData validates
    // the index below.
    index.SortRanges();
    m_Stored.m_StateMachineBehaviourVectorDescription = index;
    // Without a blob the names, clips and behaviours are still kept, but AwakeFromLoad will build
    // no bindings.
    if (controller == nullptr)
        return;
    // The blob goes through its stored form, so it sits in the asset's
    // allocator exactly as a loaded one does: a first read measures it, the
    // second lands in one block of that size.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter cacher(bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        // One Transfer serves reading and writing and so takes a non-const reference, hence the
        // cast.
        writer.Transfer(*const_cast<kinetra::animation::ControllerConstant*>(controller), "m_Controller");
        writer.GetCachedWriter().CompleteWriting();
    }
    uint32_t size = 0;
    {
        // The measuring chain lives only in this scope and its copy of the blob is thrown away. If
        // the read fails, size stays 0.
        kinetra::memory::ChainedAllocator measure;
        if (ReadBlob(bytes, measure) != nullptr)
            size = UsedBytes(measure);
    }
    // Must come before the second read, which then finds the measured space waiting.
    m_Stored.m_Allocator.Reserve(size);
    m_Stored.m_Controller = ReadBlob(bytes, m_Stored.m_Allocator);
    m_Stored.m_ControllerSize = m_Stored.m_Controller != nullptr ? size : 0;
    // The same check that a loaded asset goes through. If it fails, the blob is dropped and awake
    // finds nothing to bind.
    AnimatorControllerStoredForm::CheckRuntimeData(m_Stored, GetName());
}

// The order of these calls is the stored layout: base fields, version, alignment, then the
// run-time data. Moving one shifts what follows it in existing files.
template<class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(AnimatorControllerStoredForm::kRuntimeDataVersion);
    transfer.Align();
    AnimatorControllerStoredForm::TransferRuntimeData(transfer, m_Stored, GetName());
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)
