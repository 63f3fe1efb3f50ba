/*
 * Fixture and plug-in plumbing for the VR tests. SetUp builds on the camera fixture, initializes
 * the VR module on the first test of the process and resets the command line; TearDown undoes a
 * test's state and ends with the camera fixture's own teardown. The substitute headset is one
 * shared object for the process, bound by symbol name from the library the player loaded and reset
 * each time a test asks for it.
 */
#include "Tests/VR/VRTestSupport.h"

#include <vector>

#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Settings/PlayerSettings.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/VR/VRModule.h"
#include "Tests/Engine/Plugins/PluginTestSupport.h"

namespace vrtest
{
template<class Function>
bool BindOne(void* library, const char* name, Function& slot)
{
    slot = reinterpret_cast<Function>(dlsym(library, name));
    return slot != nullptr;
}

bool Substitute::Bind(void* library)
{
    // Stored even when null: BundledSubstitute reads a null handle as not yet bound and tries
    // again on its next call.
    handle = library;
    if (library == nullptr)
        return false;
    // The &= does not short-circuit, so a missing symbol leaves its own slot null and the later
    // ones are still looked up.
    bool all = true;
    all &= BindOne(library, "ovrsub_Reset", reset);
    all &= BindOne(library, "ovrsub_SetPoseScript", setPoseScript);
    all &= BindOne(library, "ovrsub_SetFailures", setFailures);
    all &= BindOne(library, "ovrsub_SetBufferCount", setBufferCount);
    all &= BindOne(library, "ovrsub_SetEyeTextureSize", setEyeTextureSize);
    all &= BindOne(library, "ovrsub_IsWindowOpen", isWindowOpen);
    all &= BindOne(library, "ovrsub_GetCallRecord", getCallRecord);
    return all;
}

std::string Substitute::CallRecord() const
{
    // The first call only asks for the length; a length of 10 gives an 11-byte buffer, the extra
    // byte holding the terminator.
    const int size = getCallRecord(nullptr, 0);
    std::vector<char> text(static_cast<size_t>(size) + 1);
    getCallRecord(text.data(), size + 1);
    return std::string(text.data());
}

Substitute& BundledSubstitute()
{
    static Substitute s_Substitute;
    if (s_Substitute.handle == nullptr)
    {
        // Kept for the process: the library stays mapped from its folder.
        static PluginTestBundle* s_Bundle = new PluginTestBundle("vr");
        EXPECT_TRUE(s_Bundle->Add(VEZOD_OVRPLUGIN_SUBSTITUTE, "libOVRPlugin.so"));
        EXPECT_TRUE(s_Substitute.Bind(GetOVRPluginHandle()));
    }
    if (s_Substitute.reset != nullptr)
        s_Substitute.reset();
    return s_Substitute;
}

void* OpenLibrary(const std::string& path)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call. The failure is not
    // fatal, so the caller can still receive null.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    return handle;
}
}  // namespace vrtest

void VRTest::SetUp()
{
    CameraTest::SetUp();
    // The module's callbacks, hooks and graphics-device services, once per process.
    static bool s_ModuleInitialized = false;
    if (!s_ModuleInitialized)
        InitializeVRModule();
    s_ModuleInitialized = true;
    SetCommandLine({});
}

void VRTest::TearDown()
{
    CleanupVRModule();
    DestroyPlayerSettings();
    PlayerPrefs::DeleteAll();
    SetCommandLine({});
    CameraTest::TearDown();
}

void VRTest::DestroyPlayerSettings()
{
    if (m_Settings == nullptr)
        return;
    // The slot is emptied before the object dies, so the context never points at destroyed
    // settings.
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, nullptr);
    DestroySingleObject(m_Settings);
    m_Settings = nullptr;
}

PlayerSettings& VRTest::MakePlayerSettings(bool virtualRealitySupported, bool stereoscopic3D)
{
    DestroyPlayerSettings();
    Object* object = Object::Produce(kPlayerSettingsClassID, 0, kMemBaseObject, kCreateObjectDefault);
    m_Settings = static_cast<PlayerSettings*>(object);
    m_Settings->Reset();
    m_Settings->virtualRealitySupported = virtualRealitySupported;
    m_Settings->m_Stereoscopic3D = stereoscopic3D;
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Settings);
    return *m_Settings;
}

void VRTest::SetCommandLine(const std::vector<const char*>& arguments)
{
    static std::vector<std::string> s_Storage;
    s_Storage.assign({"player"});
    for (const char* argument : arguments)
        s_Storage.push_back(argument);
    static std::vector<const char*> s_Pointers;
    s_Pointers.clear();
    // Pointers are taken only after every string is stored, since growing s_Storage can move the
    // text. Both vectors are static, so the array outlives this call, until the next one rewrites
    // it. An empty list gives one argument, "player".
    for (const std::string& argument : s_Storage)
        s_Pointers.push_back(argument.c_str());
    SetupArgv(static_cast<int>(s_Pointers.size()), s_Pointers.data());
}
