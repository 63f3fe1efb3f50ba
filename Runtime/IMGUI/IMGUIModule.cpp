// The module "IMGUI": no classes; the internal calls of the managed GUI
// classes; the module interface through which script components run OnGUI;
// the GUI manager with its two frame hooks; and the software cursor's host.
#include <new>

#include "Runtime/IMGUI/Generated/ExportEventBindings.h"
#include "Runtime/IMGUI/Generated/ExportGUIBindings.h"
#include "Runtime/IMGUI/Generated/ExportGUILayoutUtilityBindings.h"
#include "Runtime/IMGUI/Generated/ExportGUISkinBindings.h"
#include "Runtime/IMGUI/Generated/ExportGUIStyleBindings.h"
#include "Runtime/IMGUI/Generated/ExportGUIUtilityBindings.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/GUISoftwareCursor.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/ScriptBindings/IMGUIBindings.h"
#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/PPtr.h"

namespace
{
class IMGUIModule : public IIMGUI
{
public:
    bool MonoBehaviourDoGUI(ObjectGUIState& objectGUIState, int layoutType, int skinMode, const ScriptingMethodMono& method,
                            PPtr<MonoBehaviour> behaviour) override
    {
        return RunOnGUIMethod(objectGUIState, layoutType, skinMode, method, behaviour);
    }
    void AddGUIScript(ListNode<MonoBehaviour>& node) override
    {
        if (GUIManager* manager = GetGUIManagerPtr())
            manager->AddGUIScript(node);
    }
    ObjectGUIState* CreateObjectGUIState() override { return new ObjectGUIState(); }
    void DestroyObjectGUIState(ObjectGUIState* state) override { delete state; }
    void ClearDeveloperConsole() override {}
    void SetDeveloperConsoleVisible(bool) override {}
    bool IsDeveloperConsoleVisible() override { return false; }
};

GUISoftwareCursorHost* s_CursorHost = nullptr;
}  // namespace

void RegisterModuleClasses_IMGUI(ClassRegistrationContext&)
{
}

void RegisterModuleICalls_IMGUI()
{
    ExportEventBindings();
    ExportGUIBindings();
    ExportGUILayoutUtilityBindings();
    ExportGUISkinBindings();
    ExportGUIStyleBindings();
    ExportGUIUtilityBindings();
    RegisterIMGUINativeStorageCalls();
}

void InitializeModule_IMGUI()
{
    SetIIMGUI(VEZOD_NEW(IMGUIModule, kMemEditorGui)());
    InitTempGUIContent();
    InitGUIManager();
    s_CursorHost = VEZOD_NEW(GUISoftwareCursorHost, kMemEditorGui)();
    SetSoftwareCursorHost(s_CursorHost);
}

void CleanupModule_IMGUI()
{
    if (GetSoftwareCursorHost() == s_CursorHost)
        SetSoftwareCursorHost(nullptr);
    if (s_CursorHost != nullptr)
        VEZOD_DELETE(s_CursorHost, kMemEditorGui);
    s_CursorHost = nullptr;
    CleanupGUIManager();
    CleanupTempGUIContent();
    IMGUIModule* module = static_cast<IMGUIModule*>(GetIIMGUI());
    SetIIMGUI(nullptr);
    if (module != nullptr)
        VEZOD_DELETE(module, kMemEditorGui);
}

void RegisterModule_IMGUI()
{
    ModuleManager::Get().AddModule(&RegisterModuleClasses_IMGUI, &RegisterModuleICalls_IMGUI, &InitializeModule_IMGUI, &CleanupModule_IMGUI);
}

namespace
{
StaticModuleRegistration s_IMGUIModuleRegistration(kModuleIMGUI, &RegisterModule_IMGUI);
}  // namespace
