// Remote procedure calls of scripts: a script calls a method by name on a
// network view with its arguments in a managed array; the arguments are checked
// against the declaration of the method on every script of the view's game
// object and encoded (NetworkRPCArguments.h); on every receiving peer the
// first script (in component order) whose method takes the decoded arguments
// runs it. Only instance methods marked with the managed attribute RPC can be
// called this way.
//
// Every script RPC name is registered with each manager's peer with
// NetworkViewRPCCallScript as its function.
#pragma once

#include <cstdint>
#include <string>

#include "External/RakNet/RakNetTypes.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Networking/NetworkViewID.h"

class MonoBehaviour;
class NetworkManager;
class Object;
namespace RakNet
{
class BitStream;
struct RPCParameters;
}  // namespace RakNet
namespace Vezod
{
class GameObject;
}

void RegisterScriptRPC(NetworkManager& manager, const char* name);
// The lookups of script methods by name are kept until the scripts reload.
void InitializeScriptRPCMethodCache();
void CleanupScriptRPCMethodCache();
void NetworkViewRPCCallScript(NetworkManager& manager, RakNet::RPCParameters* parameters);

// 1 found with the attribute, 0 not in this script, -1 an error (logged).
int FindRPCMethod(Object& component, const char* name, ScriptingMethodMono& method, const Object* context);
// Checks the arguments against the method of every script of the game object
// that has it and writes them for the first; false (logged) when they do not fit.
bool PackRPCParameters(Vezod::GameObject& gameObject, const char* name, RakNet::BitStream& stream, MonoArray* arguments, const Object* context);
bool PackRPCParameters(MonoBehaviour& script, ScriptingMethodMono method, RakNet::BitStream& stream, MonoArray* arguments, const Object* context, bool write);
// The stream is positioned at the arguments; the timestamp is in milliseconds.
bool UnpackAndInvokeRPCMethod(Vezod::GameObject& gameObject, const char* name, RakNet::BitStream& stream, const RakNet::SystemAddress& sender,
                              const NetworkViewID& viewID, uint64_t timestamp, const Object* context);
bool UnpackAndInvokeRPCMethod(MonoBehaviour& script, ScriptingMethodMono method, RakNet::BitStream& stream, const RakNet::SystemAddress& sender,
                              const NetworkViewID& viewID, uint64_t timestamp, const Object* context);
void PackString(RakNet::BitStream& stream, MonoString* text);
// False, with a null string, when the text does not decode.
bool UnpackString(RakNet::BitStream& stream, MonoString*& text);
