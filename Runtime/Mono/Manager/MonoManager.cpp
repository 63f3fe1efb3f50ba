// MonoManager: construction, serialization and the two halves of a reload.
#include "Runtime/Mono/Manager/MonoManager.h"

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/Timebase.h"
#include "Runtime/Files/File.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(MonoManager, kObjectClassFlagsNone)

void RegisterClass_MonoManager()
{
    RegisterInitializeClassCallback(kMonoManagerClassID, &MonoManager::RegisterClass, nullptr, nullptr, nullptr);
}

static CoreClassRegistration s_MonoManagerRegistration(kMonoManagerClassID, RegisterClass_MonoManager);

MonoVTable** gClassIDToVTable = nullptr;

namespace
{
// The source location the load error names, kept for the console's filters.
const char kLoadErrorFile[] = "Runtime/Mono/MonoManager";
constexpr int kLoadErrorLine = 1126;

int g_MonoClassUserDataOffset = -1;
MonoDlFallbackHandler* s_FallbackHandler = nullptr;

void InstallRuntimeHooks()
{
    mono_set_find_plugin_callback(GetNativePluginFinder());
    SetNativeLibsDir(GetMonoNativeLibsPath());
    // Registered once: every manager would install the same functions, and the
    // runtime's unregistration leaves its list pointing at the freed entry when
    // that entry is the list's first.
    if (s_FallbackHandler == nullptr)
        s_FallbackHandler = mono_dl_fallback_register(mono_fallback_dlopen, mono_fallback_lookup_symbol, mono_fallback_close, nullptr);
    g_MonoClassUserDataOffset = mono_class_get_userdata_offset();
}

// A version-1 manager listed the engine assemblies under other names and kept
// further script assemblies in "m_CustomDlls"; only the tolerant reader has them.
template<class TransferFunction>
void ReadVersion1AssemblyNames(TransferFunction&, std::vector<std::string>&)
{
}

void ReadVersion1AssemblyNames(SafeBinaryRead& transfer, std::vector<std::string>& names)
{
    if (names.size() >= 2)
    {
        names[MonoManager::kEngineAssembly] = kEngineAssemblyName;
        names[MonoManager::kEditorAssembly].clear();
    }
    std::set<std::string> customDlls;
    transfer.Transfer(customDlls, "m_CustomDlls");
    for (const std::string& name : customDlls)
    {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
}
}  // namespace

MonoManager::MonoManager(MemLabelId label, ObjectCreationMode mode) : ScriptingManager(label, mode)
{
    InstallRuntimeHooks();
    CleanupClassIDMaps();
}

MonoManager::~MonoManager()
{
    if (gClassIDToVTable == m_ClassIDToVTable.data())
        gClassIDToVTable = nullptr;
}

template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsReading())
    {
        m_ScriptManager.GetScripts().clear();
        m_AssemblyNames.clear();
    }
    transfer.Transfer(m_ScriptManager.GetScripts(), "m_Scripts");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    if (transfer.IsOldVersion(1))
        ReadVersion1AssemblyNames(transfer, m_AssemblyNames);
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

void MonoManager::MainThreadCleanup()
{
    gClassIDToVTable = nullptr;
    gClassIDToClass = nullptr;
    RegisterLogPreprocessor(nullptr);
    ScriptingManager::MainThreadCleanup();
}

void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    ScriptingManager::AwakeFromLoad(mode);
    ReloadAssembly();
    // The game's scripts are read once their classes can be found, each awoken
    // with its class's cache: script components read later on the loading
    // thread (where no cache is built) bind to them and read their stored
    // fields there. Before the reload they must not exist at all.
    m_ScriptManager.GetAllRuntimeScripts();
}

// ---------------------------------------------------------------------------
// Reloading

int MonoManager::ReloadAssembly()
{
    DomainReloadingData data;
    m_MissingScriptClasses.clear();
    m_LastReloadResult = BeginReloadAssembly(data);
    if (m_LastReloadResult == kFailedLoadingEngineOrEditorAssemblies)
        return m_LastReloadResult;
    dynamic_bitset available = GetAvailableDllAssemblyMask();
    // A script assembly the game lists but does not ship is left out of the
    // load; said, since every script in it then finds no class.
    for (size_t i = kScriptAssemblies; i < m_AssemblyNames.size() && i < available.size(); ++i)
    {
        if (!available.test(i) && !m_AssemblyNames[i].empty())
            DebugStringToFile(Format("The script assembly \"%s\" is missing: the scripts in it cannot run.", GetAssemblyPath(static_cast<int>(i)).c_str()).c_str(),
                              0, kLoadErrorFile, kLoadErrorLine, kError, 0, GetInstanceID());
    }
    m_LastReloadResult = EndReloadAssembly(data, available);
    return m_LastReloadResult;
}

int MonoManager::BeginReloadAssembly(DomainReloadingData& data)
{
    printf_console("Begin MonoManager ReloadAssembly\n");
    data.startTime = GetAbsoluteTime();
    RemoveErrorWithIdentifierFromConsole(GetInstanceID());
    if (!m_ScriptImages.empty())
        ErrorString("Reload Assembly may not be called multiple times in the player");

    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(kObjectClassID, objects);
    for (Object* object : objects)
    {
        if (object->GetCachedScriptingObject() != nullptr)
            object->SetCachedScriptingObject(nullptr);
    }

    ClearCommonScriptingClasses(m_CommonScriptingClasses);
    std::fill(m_ScriptImages.begin(), m_ScriptImages.end(), nullptr);
    SetSecurityMode();

    bool failed = LoadAssemblies(GetSystemAssemblyMask(true));
    mono_gc_collect(mono_gc_max_generation());
    if (!failed)
        return kEverythingLoaded;
    for (size_t i = 0; i < m_ScriptImages.size() && i <= kEditorAssembly; ++i)
        m_ScriptImages[i] = nullptr;
    CleanupClassIDMaps();
    return kFailedLoadingEngineOrEditorAssemblies;
}

int MonoManager::EndReloadAssembly(const DomainReloadingData& data, const dynamic_bitset& mask)
{
    bool failed = LoadAssemblies(mask);
    RebuildClassIDToScriptingClass();
    RebuildCommonMonoClasses();
    if (Object::FindAnyObjectOfType(kMonoBehaviourClassID))
        ErrorString("Object::FindAnyObjectOfType<MonoBehaviour> ()");
    if (Object::FindAnyObjectOfType(kMonoScriptClassID))
        ErrorString("Object::FindAnyObjectOfType<MonoScript> ()");
    GlobalCallbacks::Get().scriptDomainReloaded.Invoke();
    uint64_t elapsed = GetAbsoluteTime() - data.startTime;
    printf_console("- Completed reload, in %6.3f seconds\n", static_cast<float>(GetProfileTime(elapsed) * 1e-9));
    return failed ? kFailedLoadingScriptAssemblies : kEverythingLoaded;
}

bool MonoManager::LoadAssemblies(const dynamic_bitset& mask)
{
    if (m_AssemblyNames.empty())
        return false;
    bool failed = false;
    bool engineAttempted = false;
    size_t count = std::min(mask.size(), m_AssemblyNames.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (!mask.test(i))
        {
            if (i < m_ScriptImages.size())
                m_ScriptImages[i] = nullptr;
            continue;
        }
        if (m_ScriptImages.size() < i + 1)
            m_ScriptImages.resize(i + 1, nullptr);
        if (i <= kEditorAssembly && m_ScriptImages[i] != nullptr)
            continue;

        std::string relativePath = GetAssemblyPath(static_cast<int>(i));
        m_ScriptImages[i] = nullptr;
        if (i <= kEditorAssembly)
            engineAttempted = true;
        std::string absolutePath = PathToAbsolutePath(relativePath);
        ConvertSeparatorsToPlatform(absolutePath);

        MonoAssembly* assembly = nullptr;
        std::string bytes;
        if (ReadStringFromFile(bytes, absolutePath))
        {
            // The runtime keeps its own copy, so the file's bytes go right after.
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            MonoImage* image = mono_image_open_from_data_with_name(&bytes[0], static_cast<uint32_t>(bytes.size()), 1, &status, 0,
                                                                   absolutePath.c_str());
            if (status != MONO_IMAGE_OK || image == nullptr)
            {
                printf_console("Failed loading assembly %s\n", relativePath.c_str());
            }
            else
            {
                printf_console("Loading %s into Vezod Child Domain\n", absolutePath.c_str());
                assembly = mono_assembly_load_from_full(image, absolutePath.c_str(), &status, 0);
                mono_image_close(image);
                if (status != MONO_IMAGE_OK || assembly == nullptr)
                {
                    printf_console("Failed loading assembly '%s'\n", relativePath.c_str());
                    assembly = nullptr;
                }
            }
        }
        if (assembly != nullptr)
            m_ScriptImages[i] = mono_assembly_get_image(assembly);
        if (m_ScriptImages[i] == nullptr)
        {
            failed = true;
            std::string message = "Loading script assembly \"" + relativePath + "\" failed!";
            DebugStringToFile(message.c_str(), 0, kLoadErrorFile, kLoadErrorLine, kError, 0, GetInstanceID());
        }
    }
    if (engineAttempted)
    {
        ScriptingInvocation initializer(kEngineAssemblyName, kEngineNameSpace, "ClassLibraryInitializer", "Init");
        if (!initializer.method.IsNull())
            initializer.Invoke();
    }
    return failed;
}

dynamic_bitset MonoManager::GetSystemAssemblyMask(bool load) const
{
    dynamic_bitset mask(kMemDefault);
    mask.resize(2);
    mask.set(kEngineAssembly, load);
    return mask;
}

dynamic_bitset MonoManager::GetAvailableDllAssemblyMask() const
{
    dynamic_bitset mask(kMemDefault);
    mask.resize(m_AssemblyNames.size());
    if (m_AssemblyNames.empty())
        return mask;
    mask.set(kEngineAssembly);
    for (size_t i = kScriptAssemblies; i < m_AssemblyNames.size(); ++i)
        mask.set(i, IsFileCreated(GetAssemblyPath(static_cast<int>(i))));
    return mask;
}

// ---------------------------------------------------------------------------
// Class maps

void MonoManager::RebuildClassIDToScriptingClass()
{
    ScriptingManager::RebuildClassIDToScriptingClass();
    m_ClassIDToVTable.assign(m_ClassIDToMonoClass.size(), nullptr);
    gClassIDToVTable = m_ClassIDToVTable.data();
    MonoDomain* domain = mono_domain_get();
    for (size_t classID = 0; classID < m_ClassIDToMonoClass.size(); ++classID)
    {
        if (MonoClass* klass = m_ClassIDToMonoClass[classID])
            m_ClassIDToVTable[classID] = mono_class_vtable(domain, klass);
    }
}

void MonoManager::RebuildCommonMonoClasses()
{
    FillCommonScriptingClasses(m_CommonScriptingClasses);
    UpdateScriptingWrapperLayout(m_CommonScriptingClasses.engineObject);
    ScriptingMethodMono setProjectFolder = m_CommonScriptingClasses.stackTraceUtilitySetProjectFolder;
    if (setProjectFolder.IsNull())
        return;
    std::string folder = File::GetCurrentDirectory();
    if (!folder.empty())
        folder += "/";
    ConvertSeparatorsToPlatform(folder);
    if (scripting_thread_current() == nullptr)
    {
        LogThreadNotAttached();
        return;
    }
    void* arguments[1] = {scripting_string_new(folder)};
    MonoObject* thrown = nullptr;
    mono_runtime_invoke(setProjectFolder.method, nullptr, arguments, &thrown);
    if (thrown != nullptr)
        Scripting::LogException(reinterpret_cast<MonoException*>(thrown), 0, std::string());
}

void MonoManager::CleanupClassIDMaps()
{
    ClearClassTables();
    m_ClassIDToVTable.clear();
    gClassIDToVTable = nullptr;
    gClassIDToClass = nullptr;
    ClearCommonScriptingClasses(m_CommonScriptingClasses);
    UpdateScriptingWrapperLayout(nullptr);
}

MonoObject* MonoManager::InstantiateScriptingWrapperForClassID(int classID)
{
    if (classID < 0 || static_cast<size_t>(classID) >= m_ClassIDToVTable.size())
        return nullptr;
    MonoVTable* vtable = m_ClassIDToVTable[static_cast<size_t>(classID)];
    // mono_object_new makes the GC-unsafe transition itself: the vtable's own
    // allocator assumes it was made and aborts when a collection starts from
    // native code outside of an internal call.
    return vtable != nullptr ? mono_object_new(mono_vtable_domain(vtable), mono_vtable_class(vtable)) : nullptr;
}

// ---------------------------------------------------------------------------
// The manager's slot

MonoManager& GetMonoManager()
{
    return *GetMonoManagerPtr();
}

MonoManager* GetMonoManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kMonoManager);
    if (manager == nullptr || !manager->IsDerivedFrom(kMonoManagerClassID))
        return nullptr;
    return static_cast<MonoManager*>(manager);
}

void RegisterUnloadDomainCallback(void (*callback)())
{
    GlobalCallbacks::Get().scriptDomainUnloading.Register(callback);
}

std::string MonoManager::GetGeneratedLogicGraphsDllName()
{
    return GetLastPathNameComponent("Temp/StagingArea/Data/Managed/LogicGraphs.dll");
}
