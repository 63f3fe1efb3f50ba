// The GUI runtime of the immediate-mode GUI tests: the scripting runtime, the
// IMGUI module, a screen (the automatic layout sizes the outermost group by
// it) and an empty event queue and GUI state.
#pragma once

#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Tests/Bindings/BindingsTestSupport.h"

// True when it made the screen manager, which the caller then releases.
inline bool StartGUIRuntime()
{
    StartBindingsRuntime();
    if (GetIIMGUI() == nullptr)
        InitializeModule_IMGUI();
    const bool ownScreen = GetScreenManagerPtr() == nullptr;
    if (ownScreen)
        InitScreenManager();
    GetGUIEventManager().ClearEvents();
    GetGUIManager().GetMasterGUIState().Reset();
    return ownScreen;
}

// A single click's mouse event at a position, as the window system queues it.
inline InputEvent GUIMouseEvent(int type, float x, float y)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.clickCount = 1;
    return event;
}
