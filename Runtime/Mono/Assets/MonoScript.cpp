/*
 * Ties a script asset to its managed class. The asset stores class name, namespace and assembly
 * name; waking it looks the class up by these names and holds the matching MonoScriptCache in
 * m_ScriptCache. The lookup runs first on the reading thread and again on the main thread if no
 * class was found. Rebuild replaces the cache and Release gives it back, so a change of names
 * takes effect only with the next Rebuild. The free functions translate between classes, names and
 * "assembly:namespace:class" identifiers.
 */
#include "Runtime/Mono/Assets/MonoScript.h"

#include <algorithm>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/TransferCoreTypes.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(MonoScript, kObjectClassFlagsNone)

namespace
{
const TransferMetaFlags kScriptNameMetaFlags = static_cast<TransferMetaFlags>(16);
const TransferMetaFlags kEditorScriptMetaFlags = static_cast<TransferMetaFlags>(1);

// Data of version 1 named the assembly by an identifier of its own.
void ConvertAssemblyIdentifier(const std::string& identifier, std::string& assemblyName, std::string& nameSpace)
{
    // The two special identifiers also replace the namespace; for others it stays as read. "Foo"
    // becomes "Assembly - Foo.dll".
    if (identifier == "Vezod Engine Special")
    {
        assemblyName = "VezodEngine.dll";
        nameSpace = "VezodEngine";
    }
    else if (identifier == "Vezod Editor Special")
    {
        assemblyName = "VezodEditor.dll";
        nameSpace = "VezodEditor";
    }
    else
        assemblyName = "Assembly - " + identifier + ".dll";
}

template<class TransferFunction>
void ReadOldAssemblyIdentifier(TransferFunction& transfer, std::string& assemblyName, std::string& nameSpace)
{
    if (!transfer.IsVersionSmallerOrEqual(1))
        return;
    std::string identifier;
    transfer.Transfer(identifier, "m_AssemblyIdentifier");
    transfer.Align();
    // Without this test, data lacking the field would turn the empty identifier into "Assembly -
    // .dll" and overwrite the name already read.
    if (transfer.DidReadLastProperty())
        ConvertAssemblyIdentifier(identifier, assemblyName, nameSpace);
}
}  // namespace

MonoScript::MonoScript(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_PropertiesHash(), m_ScriptCache(nullptr), m_IsEditorScript(false)
{
}

MonoScript::~MonoScript()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text and path of the text asset are no part of a script's stored form.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptNameMetaFlags);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptNameMetaFlags);
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptNameMetaFlags);
    // A string can end at any byte, so reader and writer must align at the same places or the
    // following fields shift.
    transfer.Align();
    transfer.Transfer(m_Namespace, "m_Namespace", kScriptNameMetaFlags);
    transfer.Align();
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptNameMetaFlags);
    transfer.Align();
    // No alignment after the flag: it is the last byte of the stored form.
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kEditorScriptMetaFlags);
    // Runs last because the converted identifier has to win over the assembly name and namespace
    // transferred above.
    ReadOldAssemblyIdentifier(transfer, m_AssemblyName, m_Namespace);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

void MonoScript::MainThreadCleanup()
{
    // The cache goes back before the base class cleans up; Release does nothing when none is held.
    Release();
    TextAsset::MainThreadCleanup();
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    TextAsset::AwakeFromLoad(mode);
    // A script whose threaded awake found its class keeps that cache; one that
    // found none (the assemblies were not loaded yet) looks again.
    if ((mode & kDidLoadThreaded) != 0 && GetClass() != nullptr)
        return;
    RebuildFromAwake();
    // Still none once the game's assemblies are loaded: the data names a class
    // the game does not ship (a missing or another game's assembly). Said once,
    // here, with the names the behaviours of this script only call "missing".
    MonoManager* manager = GetMonoManagerPtr();
    // NoteMissingScriptClass stands last because it records the name: a script stopped by an
    // earlier condition, such as assemblies not loaded yet, must not use up its single message.
    if (GetClass() == nullptr && !m_ClassName.empty() && manager != nullptr && manager->GetEngineImage() != nullptr &&
        manager->NoteMissingScriptClass(m_AssemblyName + ":" + GetScriptFullClassName()))
        DebugStringToFile(Format("The class '%s' of the script '%s' was not found in the script assembly '%s'.", GetScriptFullClassName().c_str(),
                                 GetName(), m_AssemblyName.c_str()).c_str(),
                          0, __FILE__, __LINE__, kWarning, GetInstanceID());
}

void MonoScript::AwakeFromLoadThreaded()
{
    TextAsset::AwakeFromLoadThreaded();
    // The class's cache is found (or built) right after the read, on the
    // reading thread: script components read after this script in the same
    // batch bind to it there and read their stored fields while their bytes
    // are at hand (their fields are laid out by the class). The registry has
    // its own lock; the assemblies do not change while the loading thread runs.
    MonoDomain* domain = mono_get_root_domain();
    // Leaving early keeps m_ScriptCache as it is; when that holds no class, AwakeFromLoad searches
    // on the main thread.
    if (domain == nullptr || GetScriptingManagerPtr() == nullptr)
        return;
    // Stays null on the main thread, so the detach at the end undoes only an attach made here.
    MonoThread* attached = nullptr;
    if (!CurrentThread::IsMainThread())
    {
        attached = AttachScriptingThread(domain);
        // Without a slot the cache is found on the main thread, in AwakeFromLoad.
        if (attached == nullptr)
            return;
    }
    RebuildFromAwake();
    if (attached != nullptr)
        DetachScriptingThread(attached);
}

MonoClass* MonoScript::GetClass() const
{
    // Null without a cache, but also when the cache holds a null klass, so a cache alone does not
    // prove that the class was found.
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

ScriptingMethodMono MonoScript::FindMethod(const char* name) const
{
    // The search runs anew on each call and covers instance methods only, so a static method of
    // that name is not returned.
    MonoClass* klass = GetClass();
    if (klass == nullptr)
        return ScriptingMethodMono::Null;
    return Scripting::GetMethodWithSearchOptions(klass, name, ScriptingMethodFiltering::kInstanceOnly);
}

std::string MonoScript::GetScriptFullClassName() const
{
    // Namespace "Game" and class "Outer+Inner" give "Game.Outer+Inner"; the '+' of nested classes
    // stays, unlike in the runtime name FindScriptClass builds.
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

void MonoScript::Renew(MonoClass* klass)
{
    // Overwrites the pointer without giving back a cache already held, so Release has to come
    // first, as in Rebuild.
    m_ScriptCache = FindOrCreateMonoScriptCache(klass, this);
}

void MonoScript::Rebuild(MonoClass* klass)
{
    Release();
    Renew(klass);
}

void MonoScript::RebuildFromAwake()
{
    // A failed lookup passes null on to Rebuild, which still releases the old cache, so the script
    // never keeps a class its current names no longer lead to.
    Rebuild(FindScriptClass(m_ClassName, m_Namespace, m_AssemblyName));
}

void MonoScript::Release()
{
    if (m_ScriptCache == nullptr)
        return;
    MonoScriptCache* cache = m_ScriptCache;
    // Cleared before the release, so the script no longer points at the cache while it is given
    // up, and a second Release is harmless.
    m_ScriptCache = nullptr;
    cache->Release();
}

void MonoScript::SetNames(const std::string& className, const std::string& nameSpace, const std::string& assemblyName)
{
    // Only the names change here. GetClass keeps answering from the old cache until the next
    // Rebuild.
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
}

void MonoScript::InitializeAndRegisterScript(const std::string& script, const std::string& className, const std::string& nameSpace,
                                             const std::string& assemblyName, bool isEditorScript)
{
    // Sets the script's data and registers it, but does not look up the class; that waits for
    // AwakeFromLoad. With no scripting manager the data is set all the same and only the
    // registration is left out.
    SetScript(script);
    SetNames(className, nameSpace, assemblyName);
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash.Reset();
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->GetScriptManager().RegisterRuntimeScript(this);
}

void MonoScript::InitializeAndRegisterScript(MonoClass* klass)
{
    std::string assembly;
    std::string nameSpace;
    std::string className;
    // For a class Inner nested in Outer, namespace "N", image "Game", the script is named
    // "Outer+Inner", "N" and "Game.dll", the form in which FindScriptClass expects them.
    GetScriptClassIdComponents(klass, assembly, nameSpace, className);
    InitializeAndRegisterScript(std::string(), className, nameSpace, AppendPathNameExtension(assembly, "dll"), false);
}

MonoScript* CreateMonoScriptFromScriptingType(MonoClass* klass)
{
    MonoScript* script = static_cast<MonoScript*>(MonoScript::PRODUCE(kMemBaseObject, kCreateObjectDefault));
    if (script == nullptr)
        return nullptr;
    Object::AllocateAndAssignInstanceID(script);
    script->Reset();
    script->InitializeAndRegisterScript(klass);
    // Must follow the naming: the awake finds the class again through the stored names and does
    // not use the klass passed in.
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

std::string BuildScriptClassId(const std::string& assembly, const std::string& nameSpace, const std::string& klass)
{
    // An empty namespace leaves two colons in a row, as in "Game::Foo", which the parsing overload
    // reads back as assembly and class.
    return Format("%s:%s:%s", assembly.c_str(), nameSpace.c_str(), klass.c_str());
}

void GetScriptClassIdComponents(MonoClass* klass, std::string& assembly, std::string& nameSpace, std::string& className)
{
    // Cleared first, so a null class yields three empty strings instead of the caller's old
    // contents.
    assembly.clear();
    nameSpace.clear();
    className.clear();
    if (klass == nullptr)
        return;
    const char* image = scripting_class_get_assemblyname(klass);
    assembly = image != nullptr ? image : "";
    // Runs from the class itself out to its outermost declaring class, {Inner, Outer} for a nested
    // Inner. It has at least one entry because klass is not null, so back() is valid.
    std::vector<MonoClass*> chain;
    for (MonoClass* current = klass; current != nullptr; current = scripting_class_get_declaring_type(current))
        chain.push_back(current);
    // A nested class carries no namespace of its own: the outermost one does.
    const char* outerNameSpace = scripting_class_get_namespace(chain.back());
    nameSpace = outerNameSpace != nullptr ? outerNameSpace : "";
    // Walks from the outermost class inwards, adding '+' after each name but the last. The test
    // comes before the decrement, so the unsigned index visits 1 and 0 for two entries and then
    // stops.
    for (size_t i = chain.size(); i-- > 0;)
    {
        className += scripting_class_get_name(chain[i]);
        if (i > 0)
            className += "+";
    }
}

std::string BuildScriptClassId(MonoClass* klass)
{
    std::string assembly;
    std::string nameSpace;
    std::string className;
    // A null class gives three empty parts and therefore the identifier "::".
    GetScriptClassIdComponents(klass, assembly, nameSpace, className);
    return BuildScriptClassId(assembly, nameSpace, className);
}

void GetScriptClassIdComponents(const std::string& identifier, std::string& assembly, std::string& nameSpace, std::string& className)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Each round moves start past the next colon. At the last piece end is the string's size, so
    // start becomes size + 1 and the loop ends.
    while (start <= identifier.size())
    {
        size_t end = identifier.find(':', start);
        if (end == std::string::npos)
            end = identifier.size();
        // Empty pieces are dropped, so "Game::Foo" yields two pieces and "Game:N:Foo" three.
        if (end > start)
            pieces.push_back(identifier.substr(start, end - start));
        start = end + 1;
    }
    assembly.clear();
    nameSpace.clear();
    className.clear();
    if (pieces.empty())
        return;
    // The first piece is taken as the assembly whatever the count. With one piece, or more than
    // three, namespace and class stay empty, which GetClassFromScriptClassId answers with null.
    assembly = pieces[0];
    if (pieces.size() == 3)
    {
        nameSpace = pieces[1];
        className = pieces[2];
    }
    else if (pieces.size() == 2)
        className = pieces[1];
}

MonoClass* FindScriptClass(const std::string& className, const std::string& nameSpace, const std::string& assemblyName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || className.empty())
        return nullptr;
    // The runtime names nested classes "Outer/Inner".
    std::string runtimeName = className;
    // Script names join nested classes with '+', so "Outer+Inner" is searched as "Outer/Inner";
    // the copy leaves the caller's string alone.
    std::replace(runtimeName.begin(), runtimeName.end(), '+', '/');
    return manager->GetMonoClassWithAssemblyName(runtimeName.c_str(), nameSpace.c_str(), assemblyName.c_str());
}

MonoClass* GetClassFromScriptClassId(const std::string& identifier)
{
    if (identifier.empty())
        return nullptr;
    std::string assembly;
    std::string nameSpace;
    std::string className;
    GetScriptClassIdComponents(identifier, assembly, nameSpace, className);
    if (className.empty())
        return nullptr;
    // Identifiers built from a class carry the image name, such as "Game", while the lookup goes
    // by file name, "Game.dll".
    return FindScriptClass(className, nameSpace, AppendPathNameExtension(assembly, "dll"));
}

void RegisterClass_MonoScript()
{
    RegisterInitializeClassCallback(kMonoScriptClassID, &MonoScript::RegisterClass, nullptr, nullptr, nullptr);
}

// Constructed during static initialization, which hands over the class ID and the registration
// function without a call from elsewhere.
static CoreClassRegistration s_MonoScriptRegistration(kMonoScriptClassID, RegisterClass_MonoScript);
