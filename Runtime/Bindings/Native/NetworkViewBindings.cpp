// The natives of VezodEngine.NetworkView, NetworkViewID, BitStream and
// NetworkMessageInfo: a view's remote procedure calls, settings, view ID and
// scope; the view ID's owner, text and comparison; the serialize calls a script
// makes on the packer of its "OnSerializeNetworkView"; and the null view of a
// message without one.
#include <string>

#include "Runtime/Bindings/Generated/ExportNetworkingBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Networking/BitstreamPacker.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/Component.h"

namespace
{
// The packer of a stream the script still holds after its call ended is gone.
BitstreamPacker* PackerOf(const ScriptingObjectWithIntPtrField<BitstreamPacker>& self)
{
    // The test on self.object comes first because GetPtr may only be asked of a stream object that
    // exists. A null stream and a stream whose packer is gone both end up as a null packer.
    BitstreamPacker* packer = self.object != nullptr ? self.GetPtr() : nullptr;
    // The exception is only made pending, so control returns to the caller with null. Each
    // serialize call must then leave without touching the script's value.
    if (packer == nullptr)
        Scripting::SetPendingNullException("CHECK_PTR");
    return packer;
}
}  // namespace

// --- NetworkViewID

void NetworkViewID_CUSTOM_INTERNAL_get_unassigned(NetworkViewID& value) { value = NetworkViewID(); }

// Without a network manager no ID can have been allocated here, so the answer is false and no
// exception is raised.
ScriptingBool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_IsMine(NetworkViewID& value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return Bindings::ToScripting(manager != nullptr && manager->WasViewIdAllocatedByMe(value));
}

// The owner goes back through the pointer. Without a manager it is -1, so the script's variable is
// written on both paths.
void NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetOwner(NetworkViewID& value, int* player)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    *player = manager != nullptr ? manager->GetNetworkViewIDOwner(value) : -1;
}

MonoString* NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_GetString(NetworkViewID& value) { return scripting_string_new(value.ToString()); }

// Equality only, by the native operator==; it gives no ordering.
ScriptingBool NetworkViewID_CUSTOM_INTERNAL_CALL_Internal_Compare(NetworkViewID& lhs, NetworkViewID& rhs) { return Bindings::ToScripting(lhs == rhs); }

// --- NetworkView

void NetworkView_CUSTOM_Internal_RPC(ReadOnlyScriptingObjectOfType<NetworkView> self, ICallString name, int mode, MonoArray* args)
{
    // The name is converted to UTF-8 for the view, while the managed argument array is passed on
    // as it is. If the receiver does not resolve, nothing is sent.
    if (NetworkView* view = Bindings::Resolve(self))
        view->RPCCall(name.AsUTF8(), mode, args);
}

void NetworkView_CUSTOM_Internal_RPC_Target(ReadOnlyScriptingObjectOfType<NetworkView> self, ICallString name, int target, MonoArray* args)
{
    // Differs from the call above only in its integer, which here names one target instead of a
    // mode.
    if (NetworkView* view = Bindings::Resolve(self))
        view->RPCCallSpecificTarget(name.AsUTF8(), target, args);
}

MonoObject* NetworkView_Get_Custom_PropObserved(ReadOnlyScriptingObjectOfType<NetworkView> self)
{
    NetworkView* view = Bindings::Resolve(self);
    // GetObserved is reached only with a resolved view; otherwise the property reads as null.
    return view != nullptr ? Scripting::ScriptingWrapperFor(view->GetObserved()) : nullptr;
}

void NetworkView_Set_Custom_PropObserved(ReadOnlyScriptingObjectOfType<NetworkView> self, ReadOnlyScriptingObjectOfType<Vezod::Component> value)
{
    // Only the receiver goes through Resolve. The component is taken with GetPtr, so a null one
    // reaches SetObserved as a null pointer.
    if (NetworkView* view = Bindings::Resolve(self))
        view->SetObserved(value.GetPtr());
}

int NetworkView_Get_Custom_PropStateSynchronization(ReadOnlyScriptingObjectOfType<NetworkView> self)
{
    NetworkView* view = Bindings::Resolve(self);
    return view != nullptr ? view->GetStateSynchronization() : 0;
}

void NetworkView_Set_Custom_PropStateSynchronization(ReadOnlyScriptingObjectOfType<NetworkView> self, int value)
{
    if (NetworkView* view = Bindings::Resolve(self))
        view->SetStateSynchronization(value);
}

void NetworkView_CUSTOM_Internal_GetViewID(ReadOnlyScriptingObjectOfType<NetworkView> self, NetworkViewID& viewID)
{
    NetworkView* view = Bindings::Resolve(self);
    // The caller's ID is written in either case: without a view it becomes a default-constructed
    // ID, the same value that get_unassigned hands out.
    viewID = view != nullptr ? view->GetViewID() : NetworkViewID();
}

void NetworkView_CUSTOM_INTERNAL_CALL_Internal_SetViewID(ReadOnlyScriptingObjectOfType<NetworkView> self, NetworkViewID& viewID)
{
    if (NetworkView* view = Bindings::Resolve(self))
        view->SetViewID(viewID);
}

int NetworkView_Get_Custom_PropGroup(ReadOnlyScriptingObjectOfType<NetworkView> self)
{
    NetworkView* view = Bindings::Resolve(self);
    // The group is unsigned in the view and signed for scripts, hence the conversions here and in
    // the setter.
    return view != nullptr ? int(view->GetGroup()) : 0;
}

void NetworkView_Set_Custom_PropGroup(ReadOnlyScriptingObjectOfType<NetworkView> self, int value)
{
    // No range is checked here. The conversion wraps modulo 2^32, so a script's -1 reaches
    // SetGroup as 4294967295.
    if (NetworkView* view = Bindings::Resolve(self))
        view->SetGroup(uint32_t(value));
}

ScriptingBool NetworkView_CUSTOM_SetScope(ReadOnlyScriptingObjectOfType<NetworkView> self, int player, ScriptingBool relevant)
{
    NetworkView* view = Bindings::Resolve(self);
    // The && keeps SetPlayerScope from running on a null view, and false then stands for the
    // failed call.
    return Bindings::ToScripting(view != nullptr && view->SetPlayerScope(player, relevant != 0));
}

MonoObject* NetworkView_CUSTOM_INTERNAL_CALL_Find(NetworkViewID& viewID)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // A lookup needs the manager. Without one the result is null, just as for a script that finds
    // no view.
    return manager != nullptr ? Scripting::ScriptingWrapperFor(manager->FindNetworkView(viewID)) : nullptr;
}

// --- BitStream

void BitStream_CUSTOM_Serializeb(ScriptingObjectWithIntPtrField<BitstreamPacker> self, int* value)
{
    if (BitstreamPacker* packer = PackerOf(self))
    {
        // The script passes a whole int, but one bool is serialized. The value is normalised even
        // when writing: 7 goes out as true and the script's variable becomes 1.
        bool flag = *value != 0;
        packer->Serialize(flag);
        *value = flag ? 1 : 0;
    }
}

void BitStream_CUSTOM_Serializec(ScriptingObjectWithIntPtrField<BitstreamPacker> self, unsigned short* value)
{
    // The low byte alone; reading keeps the high byte.
    if (BitstreamPacker* packer = PackerOf(self))
    {
        // With 0x1234 in the script's variable, 0x34 is serialized. If reading then yields 0x56,
        // the variable becomes 0x1256.
        uint8_t low = uint8_t(*value & 0xFF);
        packer->Serialize(low);
        *value = uint16_t((*value & 0xFF00) | low);
    }
}

void BitStream_CUSTOM_Serializes(ScriptingObjectWithIntPtrField<BitstreamPacker> self, short* value)
{
    if (BitstreamPacker* packer = PackerOf(self))
    {
        // The local's type selects the 16-bit form of Serialize. Copying it back afterwards
        // delivers a value that was read.
        int16_t number = *value;
        packer->Serialize(number);
        *value = number;
    }
}

void BitStream_CUSTOM_Serializei(ScriptingObjectWithIntPtrField<BitstreamPacker> self, int* value)
{
    if (BitstreamPacker* packer = PackerOf(self))
    {
        // The bits travel unsigned and are turned back afterwards: -1 goes out as 0xFFFFFFFF and
        // converts to -1 again.
        uint32_t bits = uint32_t(*value);
        packer->Serialize(bits);
        *value = int(bits);
    }
}

void BitStream_CUSTOM_Serializef(ScriptingObjectWithIntPtrField<BitstreamPacker> self, float* value, float maxDelta)
{
    // No local is needed for a float, so the packer works on the script's own variable. The
    // maxDelta is handed on unchanged.
    if (BitstreamPacker* packer = PackerOf(self))
        packer->Serialize(*value, maxDelta);
}

void BitStream_CUSTOM_INTERNAL_CALL_Serializeq(ScriptingObjectWithIntPtrField<BitstreamPacker> self, Quaternionf& value, float maxDelta)
{
    if (BitstreamPacker* packer = PackerOf(self))
        packer->Serialize(value, maxDelta);
}

void BitStream_CUSTOM_INTERNAL_CALL_Serializev(ScriptingObjectWithIntPtrField<BitstreamPacker> self, Vector3f& value, float maxDelta)
{
    if (BitstreamPacker* packer = PackerOf(self))
        packer->Serialize(value, maxDelta);
}

void BitStream_CUSTOM_INTERNAL_CALL_Serializen(ScriptingObjectWithIntPtrField<BitstreamPacker> self, NetworkViewID& viewID)
{
    if (BitstreamPacker* packer = PackerOf(self))
        packer->Serialize(viewID);
}

ScriptingBool BitStream_Get_Custom_PropIsReading(ScriptingObjectWithIntPtrField<BitstreamPacker> self)
{
    // When the packer is gone, both this property and IsWriting answer false with the exception
    // pending, so a false from one does not imply a true from the other.
    BitstreamPacker* packer = PackerOf(self);
    return Bindings::ToScripting(packer != nullptr && packer->IsReading());
}

ScriptingBool BitStream_Get_Custom_PropIsWriting(ScriptingObjectWithIntPtrField<BitstreamPacker> self)
{
    BitstreamPacker* packer = PackerOf(self);
    return Bindings::ToScripting(packer != nullptr && packer->IsWriting());
}

void BitStream_CUSTOM_Serialize(ScriptingObjectWithIntPtrField<BitstreamPacker> self, MonoString** value)
{
    BitstreamPacker* packer = PackerOf(self);
    if (packer == nullptr)
        return;
    std::string text;
    // The two directions are kept apart because a managed string cannot be filled in place:
    // writing converts the caller's string, reading has to create a new one.
    if (packer->IsWriting())
    {
        // A null string is written as an empty one, so the reading side cannot tell the two apart.
        text = *value != nullptr ? scripting_cpp_string_for(*value) : std::string();
        packer->Serialize(text);
        // Leaving here keeps the caller's reference as it was, so a null string that was written
        // is still null afterwards.
        return;
    }
    packer->Serialize(text);
    *value = scripting_string_new(text);
}

// --- NetworkMessageInfo

MonoObject* NetworkMessageInfo_CUSTOM_NullNetworkView() { return nullptr; }
