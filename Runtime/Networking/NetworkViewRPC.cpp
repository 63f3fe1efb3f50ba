/*
 * Sends and receives the remote calls that scripts make through a network view. A call travels as
 * the view's ID, three mode bits, for a specific target one relay bit (followed by a player ID
 * when set), and then the arguments without type information: both ends derive the encoding from
 * the parameters the managed method declares. Sending packs the arguments against the declarations
 * of the game object's scripts and hands the stream to the NetworkManager. Arrival decodes the
 * header, relays where needed and invokes the method on the first script that accepts the call.
 * Both directions find methods through one cache, which has to be emptied whenever scripts reload
 * because it is keyed by runtime class pointers.
 */
#include "Runtime/Networking/NetworkViewRPC.h"

#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "External/RakNet/BitStream.h"
#include "External/RakNet/RakPeerInterface.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Networking/BitstreamPacker.h"
#include "Runtime/Networking/ForwardLinearAllocator.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkMessageInfo.h"
#include "Runtime/Networking/NetworkRPCArguments.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ScriptingWrapperInterface.h"

namespace
{
// The runtime's type categories of declared parameters and arguments.
enum ManagedTypeCategory
{
    // These are the CLI metadata's element type codes, compared with what scripting_type_get_type
    // returns. 0x1d is the one-dimensional, zero-based array, so a multidimensional array matches
    // none of them. There is no entry for a single byte: bytes are accepted as array elements but
    // not as a parameter of their own.
    kManagedBoolean = 0x02,
    kManagedInt32 = 0x08,
    kManagedSingle = 0x0c,
    kManagedString = 0x0e,
    kManagedValueType = 0x11,
    kManagedArray = 0x1d
};

// Blocks of the allocator that holds one arriving call's argument values.
constexpr size_t kArgumentBlockSize = 1024;

// A null context is allowed; the message is then logged under instance ID 0.
void LogFor(const Object* context, int mode, const std::string& text)
{
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}

// The runtime allocates the name and the caller has to release it with mono_free, so it is copied
// into the string first. A null type, or one without a name, reads as "null".
std::string TypeName(MonoType* type)
{
    char* name = type != nullptr ? scripting_type_get_name(type) : nullptr;
    std::string text = name != nullptr ? name : "null";
    if (name != nullptr)
        mono_free(name);
    return text;
}

// Null while there is no scripting manager, so callers test it before use. The result points into
// the manager and is not owned by the caller.
const CommonScriptingClasses* Common()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

RPCArgumentKind ElementKind(MonoClass* element, const CommonScriptingClasses& common)
{
    // Tested first so that a null element cannot equal a common class that is itself null.
    if (element == nullptr)
        return RPCArgumentKind::kUnsupported;
    if (element == common.boolean)
        return RPCArgumentKind::kBool;
    if (element == common.byteClass)
        return RPCArgumentKind::kByte;
    if (element == common.int32)
        return RPCArgumentKind::kInt;
    if (element == common.floatSingle)
        return RPCArgumentKind::kFloat;
    if (element == common.networkPlayer)
        return RPCArgumentKind::kNetworkPlayer;
    if (element == common.networkViewID)
        return RPCArgumentKind::kNetworkViewID;
    if (element == common.vector3)
        return RPCArgumentKind::kVector3;
    if (element == common.quaternion)
        return RPCArgumentKind::kQuaternion;
    // Arrays of strings are among those refused: their elements have no wire form.
    return RPCArgumentKind::kUnsupported;
}

// How a declared parameter travels; a NetworkMessageInfo only as the last one.
RPCArgumentType DeclaredType(MonoType* type, bool last, const CommonScriptingClasses& common)
{
    // Types that match no case keep the kind a new RPCArgumentType starts with. For (int,
    // NetworkMessageInfo) the answers are kInt and kMessageInfo; with the two swapped, the message
    // information is no longer last and gets no kind of its own.
    RPCArgumentType result;
    switch (scripting_type_get_type(type))
    {
    case kManagedBoolean: result.kind = RPCArgumentKind::kBool; break;
    case kManagedInt32: result.kind = RPCArgumentKind::kInt; break;
    case kManagedSingle: result.kind = RPCArgumentKind::kFloat; break;
    case kManagedString: result.kind = RPCArgumentKind::kString; break;
    case kManagedValueType:
    {
        // The category says only that this is a struct or an enum; the class pointer tells which,
        // and a struct outside this list is not given a kind.
        MonoClass* klass = scripting_class_from_type(type);
        if (klass == common.networkPlayer)
            result.kind = RPCArgumentKind::kNetworkPlayer;
        else if (klass == common.networkViewID)
            result.kind = RPCArgumentKind::kNetworkViewID;
        else if (klass == common.vector3)
            result.kind = RPCArgumentKind::kVector3;
        else if (klass == common.quaternion)
            result.kind = RPCArgumentKind::kQuaternion;
        else if (klass == common.networkMessageInfo && last)
            result.kind = RPCArgumentKind::kMessageInfo;
        break;
    }
    // The element kind is recorded first and the parameter becomes an array only if that element
    // can travel: int[] gives kArray with element kInt, while string[] does not become kArray.
    case kManagedArray:
        result.element = ElementKind(scripting_type_get_class_or_element_class(type), common);
        if (result.element != RPCArgumentKind::kUnsupported)
            result.kind = RPCArgumentKind::kArray;
        break;
    default: break;
    }
    return result;
}

// Used when the sender left out the last argument, to tell whether the declaration allows that.
bool IsMessageInfoType(MonoType* type, const CommonScriptingClasses& common)
{
    return scripting_type_get_type(type) == kManagedValueType && scripting_class_from_type(type) == common.networkMessageInfo;
}

// What the lookup of a method name on a script class found: the method (null
// when the class has none), whether it carries the attribute, and how its
// parameters travel. The class's methods do not change while it is loaded, and
// every lookup asks the runtime several times (each call a change of the
// thread's state), so each answer is kept until the scripts are reloaded.
struct RPCMethodEntry
{
    // An owned copy, because the entry outlives the caller's name pointer.
    std::string name;
    ScriptingMethodMono method = ScriptingMethodMono::Null;
    // Meaningful only with a method: when the class has none, it stays false and the types stay
    // empty.
    bool marked = false;
    // One entry per declared parameter, a trailing NetworkMessageInfo included, so its size is the
    // number of argument slots an invocation needs.
    std::vector<RPCArgumentType> types;
};

// A deque, because push_back leaves references to its existing entries valid, and the map keeps
// its elements in place when it grows. An entry or type list in use thus survives a nested call
// that looks up another method. Emptying the cache ends the life of them all.
std::unordered_map<MonoClass*, std::deque<RPCMethodEntry>>& RPCMethodCache()
{
    static std::unordered_map<MonoClass*, std::deque<RPCMethodEntry>> cache;
    return cache;
}

// After a reload the class keys and method handles belong to scripts that are gone, so the whole
// cache goes rather than single entries.
void ForgetRPCMethods() { RPCMethodCache().clear(); }

// Searches the class's entries by name and asks the runtime only on a miss. A name the class lacks
// is stored too, with a null method, so repeated calls to a game object with several scripts do
// not search the others anew each time. The script's class must not be null, which FindRPCMethod
// checks beforehand.
const RPCMethodEntry& LookUpRPCMethod(MonoBehaviour& script, const char* name, const CommonScriptingClasses& common)
{
    std::deque<RPCMethodEntry>& entries = RPCMethodCache()[script.GetClass()];
    for (const RPCMethodEntry& entry : entries)
        if (std::strcmp(entry.name.c_str(), name) == 0)
            return entry;
    RPCMethodEntry entry;
    entry.name = name;
    entry.method = script.FindMethod(name);
    if (!entry.method.IsNull())
    {
        // Without the attribute class among the common ones no method counts as marked, and
        // FindRPCMethod then refuses them all.
        entry.marked = common.rpc != nullptr && scripting_method_has_attribute(entry.method, common.rpc);
        const int declared = scripting_method_get_argument_count(entry.method);
        for (int i = 0; i < declared; ++i)
            entry.types.push_back(DeclaredType(scripting_method_get_nth_argumenttype(entry.method, i), i == declared - 1, common));
    }
    entries.push_back(std::move(entry));
    // Refers to the stored entry, not to the local one, which has just been moved from.
    return entries.back();
}

// Finds the entry by method handle rather than name, and uses find so that a query does not add an
// empty list for the class. Null means the method did not come through LookUpRPCMethod, and the
// caller has to work out the types itself.
const std::vector<RPCArgumentType>* CachedTypes(MonoBehaviour& script, ScriptingMethodMono method)
{
    const auto found = RPCMethodCache().find(script.GetClass());
    if (found == RPCMethodCache().end())
        return nullptr;
    for (const RPCMethodEntry& entry : found->second)
        if (entry.method == method)
            return &entry.types;
    return nullptr;
}

// Strings and arrays of an arriving call, pinned until the call returns: the
// argument slots are native memory the collector does not scan, and it moves
// objects.
class ManagedArgumentFactory : public RPCArgumentFactory
{
public:
    // Keeps a reference to the common classes, which must outlive the factory.
    explicit ManagedArgumentFactory(const CommonScriptingClasses& common) : m_Common(common) {}
    // Releases the handles, after which the collector may move or free the objects. The factory
    // therefore has to stay alive until the managed method has returned.
    ~ManagedArgumentFactory()
    {
        for (uint32_t handle : m_Handles)
            scripting_gchandle_free(handle);
    }
    void* NewString(const std::string* text) override
    {
        // A null text becomes a null reference in the argument slot, with nothing to pin.
        if (text == nullptr)
            return nullptr;
        return Pin(reinterpret_cast<MonoObject*>(scripting_string_new(text->data(), unsigned(text->size()))));
    }
    // Returns the array for the argument slot and sets elements to its first element, so the
    // values are read straight into managed memory. When null is returned, elements is left as it
    // was.
    void* NewArray(RPCArgumentKind element, uint32_t count, uint8_t*& elements) override
    {
        MonoClass* klass = ElementClass(element);
        const int size = int(RPCArgumentSize(element));
        if (klass == nullptr)
            return nullptr;
        MonoArray* array = scripting_array_new(klass, size, count);
        if (array == nullptr)
            return nullptr;
        // Pinned before the element address is taken: a collection in between could move the array
        // and leave that address pointing at its old place.
        Pin(reinterpret_cast<MonoObject*>(array));
        elements = reinterpret_cast<uint8_t*>(scripting_array_element_ptr(array, 0, size));
        return array;
    }

private:
    // The reverse of ElementKind. Strings, nested arrays and message information have no class
    // here, and NewArray answers null for them.
    MonoClass* ElementClass(RPCArgumentKind element) const
    {
        switch (element)
        {
        case RPCArgumentKind::kBool: return m_Common.boolean;
        case RPCArgumentKind::kByte: return m_Common.byteClass;
        case RPCArgumentKind::kInt: return m_Common.int32;
        case RPCArgumentKind::kFloat: return m_Common.floatSingle;
        case RPCArgumentKind::kNetworkPlayer: return m_Common.networkPlayer;
        case RPCArgumentKind::kNetworkViewID: return m_Common.networkViewID;
        case RPCArgumentKind::kVector3: return m_Common.vector3;
        case RPCArgumentKind::kQuaternion: return m_Common.quaternion;
        default: return nullptr;
        }
    }
    // Keeps one handle per object and returns its argument, so creation and pinning fit in one
    // expression. A null object gets no handle.
    void* Pin(MonoObject* object)
    {
        if (object != nullptr)
            m_Handles.push_back(scripting_gchandle_new(object));
        return object;
    }

    const CommonScriptingClasses& m_Common;
    // One handle for each string or array made, freed together in the destructor.
    std::vector<uint32_t> m_Handles;
};

// A call run on the peer that sent it carries the peer's own address, so that is tested first and
// answered with its own ID. Other addresses are looked up among the known players.
int SenderPlayerID(NetworkManager& manager, const RakNet::SystemAddress& sender)
{
    if (sender == manager.GetPlayerAddress())
        return manager.GetPlayerID();
    return manager.GetIndexFromSystemAddress(sender);
}

// Three bits travel, taken from the low end of the byte: mode 5 goes out as 101, and 13 would go
// out as the same 5. ReadModeBits has to read the same width and alignment.
void WriteModeBits(RakNet::BitStream& stream, int mode)
{
    const unsigned char bits = static_cast<unsigned char>(mode & 7);
    stream.WriteBits(&bits, 3, true);
}

// ok is overwritten with the outcome of this read, so a caller must have looked at its earlier
// value first. The returned mode means something only when ok is true.
int ReadModeBits(RakNet::BitStream& stream, bool& ok)
{
    unsigned char bits = 0;
    ok = stream.ReadBits(&bits, 3, true);
    return bits & 7;
}
}  // namespace

// --- Registration and arrival

void InitializeScriptRPCMethodCache() { GlobalCallbacks::Get().scriptDomainReloaded.Register(&ForgetRPCMethods); }

// Unregisters before emptying, so that no later reload calls back into this code.
void CleanupScriptRPCMethodCache()
{
    GlobalCallbacks::Get().scriptDomainReloaded.Unregister(&ForgetRPCMethods);
    ForgetRPCMethods();
}

// The callback holds a plain pointer to the manager, which must outlive the registration with its
// peer.
void RegisterScriptRPC(NetworkManager& manager, const char* name)
{
    NetworkManager* target = &manager;
    manager.GetPeer()->RegisterAsRemoteProcedureCall(name, [target](RakNet::RPCParameters* parameters) { NetworkViewRPCCallScript(*target, parameters); });
}

// Handles an arriving call in a fixed order: header, relay to a single player, view lookup, group
// check, relay to the others, local invocation. A call refused at one step takes part in none of
// the later ones, so a call to an unknown view or a disabled group is not passed on either.
void NetworkViewRPCCallScript(NetworkManager& manager, RakNet::RPCParameters* parameters)
{
    const char* name = parameters->functionName;
    // The size is given in whole bytes, rounded up: 13 bits need (13 + 7) / 8 = 2 bytes. The write
    // offset is then set back to 13, or the 3 padding bits would be readable as data.
    RakNet::BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    stream.SetWriteOffset(parameters->numberOfBitsOfData);
    NetworkViewID viewID;
    bool ok = viewID.Read(stream);
    // The mode is read only after a complete view ID; otherwise ok would be overwritten and the
    // first failure lost.
    const int mode = ok ? ReadModeBits(stream, ok) : 0;
    if (!ok)
    {
        manager.NetworkError("Refused the remote call '%s' from %s: it is too short to name a view and a mode.", name, parameters->sender.ToString(true).c_str());
        return;
    }
    // Addresses become text only for a log that prints them.
    if (manager.GetDebugLevel() >= 2)
        manager.NetworkLog("Received RPC '%s'- mode %d - sender %s", name, mode & kRPCTargetMask, parameters->sender.ToString(true).c_str());
    if ((mode & kRPCTargetMask) == kRPCSpecificTarget)
    {
        // Only calls to a specific target carry this bit. Reading it for other modes would shift
        // all the arguments by one bit.
        bool relay = false;
        if (!stream.ReadBit(relay))
        {
            manager.NetworkError("Refused the remote call '%s' from %s: it is too short to hold its relay flag.", name, parameters->sender.ToString(true).c_str());
            return;
        }
        if (relay)
        {
            int32_t target = 0;
            // On a client the condition ends before the player ID is read. A server arrives here
            // too when the ID is cut off, so both cases end in the same refusal.
            if (!manager.IsServer() || !stream.Read(target))
            {
                manager.NetworkError("Refused the remote call '%s' from %s: only a server relays a call to one player.", name, parameters->sender.ToString(true).c_str());
                return;
            }
            manager.NetworkLog("%s", Format("Relay RPC to specifc target - player ID %d", target).c_str());
            // The call is rebuilt for its target: view ID and mode again, the relay bit now 0, no
            // player ID, then the rest of the incoming stream, which is the arguments. View, mode,
            // 1, 3, arguments thus becomes view, mode, 0, arguments, and player 3 treats it as a
            // direct call. The server neither looks up the view nor runs the method for such a
            // call.
            RakNet::BitStream relayed;
            viewID.Write(relayed);
            WriteModeBits(relayed, mode);
            relayed.Write0();
            relayed.Write(stream);
            manager.PerformRPCRelaySpecific(name, relayed, target);
            return;
        }
    }
    NetworkView* view = manager.FindNetworkView(viewID);
    if (view == nullptr)
    {
        manager.NetworkWarning("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name, viewID.ToString().c_str());
        return;
    }
    if (!manager.MayReceiveFromPlayer(parameters->sender, view->GetGroup()))
    {
        manager.NetworkInfo(view, "RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    // The relay receives this same stream and may move its read position, so the place where the
    // arguments begin is kept and restored before the local call decodes them. The relay comes
    // first because the invoked script may destroy the view, whose ID and group the relay needs.
    const size_t arguments = stream.GetReadOffset();
    manager.PeformRPCRelayAll(name, mode, viewID, view->GetGroup(), parameters->remoteTimestamp, parameters->sender, stream);
    stream.SetReadOffset(arguments);
    // A view without a game object still has its calls relayed; there is just no script to run
    // them here.
    if (view->GetGameObjectPtr() != nullptr)
        UnpackAndInvokeRPCMethod(view->GetGameObject(), name, stream, parameters->sender, viewID, parameters->remoteTimestamp, view);
}

// --- Sending

void PackString(RakNet::BitStream& stream, MonoString* text)
{
    // A null string is sent as the empty one, so the receiver cannot tell the two apart.
    const std::string utf8 = text != nullptr ? scripting_cpp_string_for(text) : std::string();
    if (utf8.size() > size_t(kNetworkStringCharacterLimit - 1))
        ErrorString("Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
    WriteRPCString(stream, utf8);
}

// On failure text is set to null, so the caller is not left with an old reference.
bool UnpackString(RakNet::BitStream& stream, MonoString*& text)
{
    std::string utf8;
    if (!ReadRPCString(stream, utf8))
    {
        text = nullptr;
        return false;
    }
    text = scripting_string_new(utf8.data(), unsigned(utf8.size()));
    return true;
}

// Returns 1 with the method set, 0 when the script has no such method, and -1 for an error that is
// already logged. method stays null unless the answer is 1. The 0 case logs nothing, because
// another script on the same game object may have the method; callers report it once they have
// tried them all.
int FindRPCMethod(Object& component, const char* name, ScriptingMethodMono& method, const Object* context)
{
    method = ScriptingMethodMono::Null;
    if (!component.IsDerivedFrom(kMonoBehaviourClassID))
    {
        LogFor(context, kError, "RPC call failed because the observed object is not a script.");
        return -1;
    }
    MonoBehaviour& script = static_cast<MonoBehaviour&>(component);
    const CommonScriptingClasses* common = Common();
    const bool hasInstance = script.GetInstance() != nullptr;
    if (hasInstance && common != nullptr && script.GetClass() != nullptr)
    {
        const RPCMethodEntry& entry = LookUpRPCMethod(script, name, *common);
        if (!entry.method.IsNull())
        {
            if (entry.marked)
            {
                method = entry.method;
                return 1;
            }
            // A method with the right name but no attribute is an error rather than a miss:
            // callers stop at -1 instead of going on to the next script.
            LogFor(context, kError,
                   Format("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add the RPC attribute in front of the function declaration",
                          name, script.GetScriptClassName().c_str()));
            return -1;
        }
        return 0;
    }
    LogFor(context, kError, Format("RPC call failed because the script couldn't be loaded. The function was '%s'.", name));
    return -1;
}

// Checks the arguments against the method's declaration and, when write is set, encodes them in
// declaration order. With write unset the same checks run and the stream is untouched. A failure
// can come after earlier arguments were written, so the stream has to be dropped when this returns
// false.
bool PackRPCParameters(MonoBehaviour& /*script*/, ScriptingMethodMono method, RakNet::BitStream& stream, MonoArray* arguments, const Object* context, bool write)
{
    const CommonScriptingClasses* common = Common();
    if (common == nullptr)
        return false;
    const char* name = scripting_method_get_name(method);
    const size_t given = arguments != nullptr ? scripting_array_length(arguments) : 0;
    const int declared = scripting_method_get_argument_count(method);
    // The caller may supply every declared argument or exactly one fewer. For 3 declared
    // parameters, 3 and 2 pass this test while 1 and 4 are refused; whether the missing one may be
    // left out is decided in the loop.
    if (given != size_t(declared) && given + 1 != size_t(declared))
    {
        LogFor(context, kError,
               Format("Sending RPC '%s' failed because the number of supplied parameters doesn't match the rpc declaration. Expected %d but got %zd parameters.", name,
                      declared, given));
        return false;
    }
    BitstreamPacker packer(stream, false);
    for (int i = 0; i < declared; ++i)
    {
        MonoType* type = scripting_method_get_nth_argumenttype(method, i);
        // Reached only when one argument fewer was given, at the last parameter. Left out, it has
        // to be the message information, which the receiver fills in itself; all the other
        // arguments are packed by then, so the work is done.
        if (size_t(i) == given)
        {
            if (IsMessageInfoType(type, *common))
                return true;
            LogFor(context, kError,
                   Format("Sending RPC '%s' failed because the number of supplied parameters doesn't match the RPC declaration. Expected %d but got %zd parameters.",
                          name, declared, given));
            return false;
        }
        MonoObject* argument = Scripting::GetScriptingArrayObjectElementNoRefImpl(arguments, i);
        // The checks below need the object's class, so a null is refused whatever the declared
        // type, strings included.
        if (argument == nullptr)
        {
            LogFor(context, kError, Format("Sending RPC failed because '%s' parameter %d was null", name, i));
            return false;
        }
        MonoClass* argumentClass = scripting_object_get_class(argument);
        MonoType* argumentType = scripting_class_get_type(argumentClass);
        const int category = scripting_type_get_type(type);
        const bool classesMatter = category == kManagedValueType || category == kManagedArray;
        // For bool, int, float and string the category settles the type. Structs and arrays share
        // one category each, so their classes must be the same too: a Vector3 for a declared
        // Quaternion passes the first test and fails the second.
        if (scripting_type_get_type(argumentType) != category || (classesMatter && scripting_class_from_type(type) != argumentClass))
        {
            LogFor(context, kError,
                   Format("Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. Expected '%s' but got '%s'", name, i, TypeName(type).c_str(),
                          TypeName(argumentType).c_str()));
            return false;
        }
        const RPCArgumentType kind = DeclaredType(type, i == declared - 1, *common);
        if (kind.kind == RPCArgumentKind::kUnsupported)
        {
            LogFor(context, kError, Format("Sending RPC failed because '%s' parameter %d (%s) is not supported.", name, i, TypeName(argumentType).c_str()));
            return false;
        }
        // After the checks, not before: a script that does not decide the encoding still has to
        // accept each argument.
        if (!write)
            continue;
        switch (kind.kind)
        {
        case RPCArgumentKind::kString: PackString(stream, reinterpret_cast<MonoString*>(argument)); break;
        // A supplied message information is accepted but writes nothing, so the stream is the same
        // as when it is left out.
        case RPCArgumentKind::kMessageInfo: break;
        case RPCArgumentKind::kArray:
        {
            MonoArray* array = reinterpret_cast<MonoArray*>(argument);
            const uint32_t count = uint32_t(scripting_array_length(array));
            // An empty array has no first element to point to, so null goes with a count of 0.
            WriteRPCArray(packer, kind.element, count != 0 ? scripting_array_element_ptr(array, 0, int(RPCArgumentSize(kind.element))) : nullptr, count);
            break;
        }
        // Unboxing gives the address of the value inside its managed box, and the kind tells how
        // many bytes there to write.
        default: WriteRPCValue(packer, kind.kind, scripting_object_unbox(argument)); break;
        }
    }
    return true;
}

// Walks the game object's scripts and packs the arguments once, however many of them have the
// method. Scripts without it are passed over; a script that refuses the call fails the whole send,
// even after another has accepted it. True means at least one script has the method and all that
// have it agree.
bool PackRPCParameters(Vezod::GameObject& gameObject, const char* name, RakNet::BitStream& stream, MonoArray* arguments, const Object* context)
{
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        ScriptingMethodMono method;
        const int result = FindRPCMethod(*gameObject.GetComponentPtrAtIndex(i), name, method, context);
        if (result == -1)
            return false;
        if (result == 0)
            continue;
        // Every script with the method must take the arguments; the first one's
        // declaration decides the encoding.
        if (!PackRPCParameters(static_cast<MonoBehaviour&>(*gameObject.GetComponentPtrAtIndex(i)), method, stream, arguments, context, !found))
            return false;
        // Set after the first success, which turns write off for the scripts that follow;
        // otherwise the arguments would be in the stream twice.
        found = true;
    }
    if (!found)
        LogFor(context, kError, Format("RPC call failed because the function '%s' does not exist in the any script attached to'%s'", name, gameObject.GetName()));
    return found;
}

// --- Invocation

bool UnpackAndInvokeRPCMethod(MonoBehaviour& script, ScriptingMethodMono method, RakNet::BitStream& stream, const RakNet::SystemAddress& sender,
                              const NetworkViewID& viewID, uint64_t timestamp, const Object* context)
{
    // Decodes the arguments by the method's declared types, calls it and starts a returned
    // coroutine. The stream must stand at the first argument. True means the method ran without an
    // exception; on false the read position may have moved, so a caller that tries again has to
    // rewind.
    const CommonScriptingClasses* common = Common();
    NetworkManager* manager = GetNetworkManagerPtr();
    MonoObject* instance = script.GetInstance();
    if (common == nullptr || instance == nullptr)
        return false;
    // Methods found by name come with their parameters' kinds; others (the
    // instantiation notice) are asked for them here.
    std::vector<RPCArgumentType> asked;
    // This pointer leads into the shared cache or to the local list below, which is why that list
    // is declared outside the if block.
    const std::vector<RPCArgumentType>* types = CachedTypes(script, method);
    if (types == nullptr)
    {
        const int declared = scripting_method_get_argument_count(method);
        for (int i = 0; i < declared; ++i)
            asked.push_back(DeclaredType(scripting_method_get_nth_argumenttype(method, i), i == declared - 1, *common));
        types = &asked;
    }
    NetworkMessageInfo info;
    // The arriving count is divided by 1000, so 2500 becomes 2.5.
    info.timestamp = double(timestamp) / 1000.0;
    // Without a manager the sender cannot be looked up and is given as -1.
    info.sender = manager != nullptr ? SenderPlayerID(*manager, sender) : -1;
    info.viewID = viewID;
    alignas(16) char firstBlock[kArgumentBlockSize];
    // The decoded values are placed here, beginning with the block on the stack, and the argument
    // slots refer to them. Allocator, factory and slots must therefore all live until
    // mono_runtime_invoke has returned, which their place in the function's outermost scope
    // ensures.
    ForwardLinearAllocator values(kArgumentBlockSize, kMemNetwork, firstBlock, sizeof(firstBlock));
    ManagedArgumentFactory factory(*common);
    // The argument slots stay on the stack for the usual counts.
    void* onStack[16];
    std::vector<void*> onHeap;
    void** arguments = onStack;
    // 16 parameters still use the stack array; 17 move all the slots to the heap.
    if (types->size() > 16)
    {
        onHeap.resize(types->size());
        arguments = onHeap.data();
    }
    // All arguments are decoded before anything is invoked, so a message that does not fit the
    // declaration has no effect on the script.
    if (!ReadRPCArguments(stream, types->data(), types->size(), info, values, factory, arguments))
    {
        LogFor(context, kError,
               Format("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'.", scripting_method_get_name(method),
                      script.GetScriptClassName().c_str()));
        return false;
    }
    // Managed code may run only on a thread the runtime knows, so the call is given up on any
    // other.
    if (scripting_thread_current() == nullptr)
    {
        LogThreadNotAttached();
        return false;
    }
    MonoObject* exception = nullptr;
    // A method without parameters gets null instead of an array of no slots.
    MonoObject* returned = mono_runtime_invoke(method.method, instance, types->empty() ? nullptr : arguments, &exception);
    if (exception != nullptr)
    {
        // The exception is logged against the script and ends here; the false makes the caller go
        // on to the next script with this method.
        Scripting::LogException(reinterpret_cast<MonoException*>(exception), script.GetInstanceID(), std::string());
        return false;
    }
    // A method written as a coroutine runs as one.
    if (returned != nullptr && MonoBehaviour::IsInstanceValid(instance))
        script.HandleCoroutineReturnValue(method, returned);
    // Reached whether or not a coroutine was started. The instance is checked before that because
    // the method may have destroyed its own script.
    return true;
}

// Offers the call to the game object's scripts in component order and stops at the first that
// completes it, so two scripts with the same method do not both run it. One that cannot decode the
// arguments, or throws, is followed by the next.
bool UnpackAndInvokeRPCMethod(Vezod::GameObject& gameObject, const char* name, RakNet::BitStream& stream, const RakNet::SystemAddress& sender,
                              const NetworkViewID& viewID, uint64_t timestamp, const Object* context)
{
    const size_t start = stream.GetReadOffset();
    bool found = false;
    // A script may destroy the game object's components; the count is read anew.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        ScriptingMethodMono method;
        const int result = FindRPCMethod(*gameObject.GetComponentPtrAtIndex(i), name, method, context);
        // An error in the lookup, such as a missing attribute, ends the search even if a later
        // script could have taken the call.
        if (result == -1)
            return false;
        if (result == 0)
            continue;
        found = true;
        // An earlier script's attempt may have consumed arguments, so each attempt starts from the
        // same position.
        stream.SetReadOffset(start);
        if (UnpackAndInvokeRPCMethod(static_cast<MonoBehaviour&>(*gameObject.GetComponentPtrAtIndex(i)), method, stream, sender, viewID, timestamp, context))
            return true;
    }
    // Logged only when no script has the method. Where one was found and failed, the failed
    // attempt has logged its own reason.
    if (!found)
        LogFor(context, kError, Format("RPC call failed because the function '%s' does not exist in any script attached to'%s'", name, gameObject.GetName()));
    return false;
}

// --- The network view's calls

void NetworkView::RPCCall(const std::string& function, int mode, MonoArray* arguments)
{
    // Checks connection and group, packs header and arguments, runs the call here if the mode
    // includes this peer, then sends it. The checks come first so that a refused call neither
    // packs nor runs anything.
    NetworkManager& manager = GetNetworkManager();
    if (manager.GetPeerType() == NetworkManager::kDisconnected)
    {
        manager.NetworkError(this, "Can't send RPC function since no connection was started.");
        return;
    }
    if (!manager.MaySend(m_Group))
    {
        manager.NetworkInfo(this, "RPC %s is ignored since the group of its network view is disabled.", function.c_str());
        return;
    }
    RakNet::BitStream stream;
    // Without a view ID the receiver could not find the view, so a call whose ID cannot be written
    // is dropped.
    if (!m_ViewID.Write(stream))
        return;
    WriteModeBits(stream, mode);
    // Where the arguments begin, behind the view ID and the mode; the local call below starts
    // reading here.
    const size_t start = stream.GetNumberOfBitsUsed();
    // Packing logs its own reason for a failure, so there is only the half-written stream to
    // abandon.
    if (GetGameObjectPtr() == nullptr || !PackRPCParameters(GetGameObject(), function.c_str(), stream, arguments, this))
        return;
    if ((mode & kRPCTargetMask) == kRPCAll)
    {
        stream.SetReadOffset(start);
        // The local call decodes the packed stream like an arriving one, so the script gets copies
        // of its arguments rather than the caller's objects. With this peer's own address as
        // sender, SenderPlayerID answers with its own player ID. The result is ignored: a failed
        // local call is still sent.
        UnpackAndInvokeRPCMethod(GetGameObject(), function.c_str(), stream, manager.GetPlayerAddress(), m_ViewID, manager.GetTimestamp(), this);
    }
    manager.PerformRPC(function, mode, stream, m_ViewID, m_Group);
}

// Sends to one player, directly when this peer has an entry for it and otherwise, from a client,
// by way of the server. The header written here must match what NetworkViewRPCCallScript reads:
// view ID, mode, relay bit, and a player ID only behind a set bit.
void NetworkView::RPCCallSpecificTarget(const std::string& function, int playerID, MonoArray* arguments)
{
    NetworkManager& manager = GetNetworkManager();
    if (manager.GetPeerType() == NetworkManager::kDisconnected)
    {
        manager.NetworkError(this, "Can't send RPC function since no connection was started.");
        return;
    }
    if (!manager.MaySend(m_Group))
    {
        manager.NetworkInfo(this, "RPC %s is ignored since the group of its network view is disabled.", function.c_str());
        return;
    }
    RakNet::BitStream stream;
    if (!m_ViewID.Write(stream))
        return;
    // The mode is fixed here rather than passed in, because it is what tells the receiver that a
    // relay bit follows.
    WriteModeBits(stream, kRPCSpecificTarget);
    const PlayerTable* target = manager.GetPlayerEntry(playerID);
    if (target != nullptr)
        stream.Write0();
    else if (manager.IsClient())
    {
        // The server knows every player; it hands the call on.
        stream.Write1();
        // The ID is written as exactly 32 bits, as the server reads it. The call then goes to
        // player 0, the server, while the ID in the stream names the real target: for player 3 the
        // stream holds 1, then 3, and the arguments follow.
        stream.Write(int32_t(playerID));
        target = manager.GetPlayerEntry(0);
    }
    else
    {
        // A server has nobody to pass the call on to, so a player missing from its table is an
        // error.
        manager.NetworkError(this, "Can't send RPC function because the target is not connected to the server.");
        return;
    }
    // The target can still be null here when a client has no entry for player 0.
    if (target == nullptr || GetGameObjectPtr() == nullptr || !PackRPCParameters(GetGameObject(), function.c_str(), stream, arguments, this))
        return;
    // A copy of the entry, so that the send does not depend on a pointer into the manager's player
    // table.
    const PlayerTable entry = *target;
    manager.PerformRPCSpecificTarget(function, entry, stream, m_Group);
}
