// The scripting host's managers of a "mainData": the script manager (class 116)
// with the names of the game's script assemblies, and the initialise-on-load
// manager (class 300) with the static methods to run before and after the
// first scene. Real engine objects written through their own transfers; the set
// destroys them when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"

class SerializedFileWriter;
class MonoManager;
class Object;
class RuntimeInitializeOnLoadManager;

class ScriptManagerSet
{
public:
    ScriptManagerSet();
    ~ScriptManagerSet();
    ScriptManagerSet(const ScriptManagerSet&) = delete;
    ScriptManagerSet& operator=(const ScriptManagerSet&) = delete;

    MonoManager& Scripts() { return *m_Scripts; }
    RuntimeInitializeOnLoadManager& InitializeOnLoad() { return *m_InitializeOnLoad; }

    // The game's script assemblies, after the engine assembly and its unused slot.
    void SetScriptAssemblies(const std::vector<std::string>& names);
    // Appends a method to the game's (or, with engineMethod, the engine's) list
    // of its phase, reusing the name and class records already there.
    void AddInitializeOnLoadMethod(const std::string& assembly, const std::string& nameSpace, const std::string& className,
                                   const std::string& method, bool beforeScene, bool engineMethod = false);

    // A script asset of the game, listed in the script manager's registry (so
    // the player loads it once the assemblies are loaded). The reference is
    // stored relative to the file being written.
    void AddScript(Object& script);

    // Adds the two managers under consecutive local identifiers from the first
    // (with file references when the registry lists scripts); answers the next
    // free identifier.
    int64_t AddTo(SerializedFileWriter& writer, int64_t firstLocalIdentifier,
                  TransferInstructionFlags flags = kNoTransferInstructionFlags);

private:
    MonoManager* m_Scripts;
    RuntimeInitializeOnLoadManager* m_InitializeOnLoad;
};
