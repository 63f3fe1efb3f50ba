// The GUI manager: the list of script components with an OnGUI method, and
// for every GUI event one layout pass followed by either an input pass (front
// to back, stopping at the first script that uses the event) or a repaint pass
// (back to front), with the GUI windows placed among the scripts by their GUI
// depth and Tab moving the keyboard focus. The player loop calls it twice a
// frame: to dispatch the queued events and, after the cameras, to repaint.
// Main thread only.
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Engine/Input/InputEvent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/PPtr.h"

class MonoBehaviour;
typedef struct _MonoException MonoException;
struct ScriptingMethodMono;

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    struct SortedScript
    {
        int depth;
        PPtr<MonoBehaviour> behaviour;
    };

    void AddGUIScript(ListNode<MonoBehaviour>& node);
    // On return the event's type is the one it ended with.
    void DoGUIEvent(InputEvent& event, bool isInput);
    void SendQueuedEvents();
    void Repaint();
    void ProcessEventForCursorFlash(const InputEvent& event);
    void ResetCursorFlash();
    float GetCursorFlashTime() const { return m_CursorFlashTime; }
    bool GetDidGUIWindowsEatLastEvent() const { return m_DidGUIWindowsEatLastEvent; }
    void SetDidGUIWindowsEatLastEvent(bool value) { m_DidGUIWindowsEatLastEvent = value; }
    GUIKeyboardState& GetMasterGUIState() { return m_MasterGUIState; }
    const InputEvent& GetLastEvent() const { return m_LastEvent; }
    size_t GetScriptCount() const { return m_GUIScripts.size_slow(); }

private:
    bool RunScript(MonoBehaviour& behaviour, int layoutType);

    List<ListNode<MonoBehaviour> > m_GUIScripts;
    bool m_LastMouseUsed;
    bool m_DidGUIWindowsEatLastEvent;
    dynamic_array<SortedScript> m_SortedScripts;
    dynamic_array<PPtr<MonoBehaviour> > m_LayoutScripts;
    float m_CursorFlashTime;
    InputEvent m_LastEvent;
    GUIKeyboardState m_MasterGUIState;
};

// A modal window the engine itself shows over the scripts' GUI (the game
// service's windows). While it shows, the GUI manager draws it after the
// scripts' repaint, inside a GUI frame of its own (pixel coordinates from the
// top left, the clip at the whole screen, plain colours), and hands it every
// queued event instead of the scripts; the frame's key, button and axis states
// are reset, so the game under it gets no input either. Main thread only.
class GUIModalOverlay
{
public:
    virtual ~GUIModalOverlay() {}
    virtual bool IsShowing() = 0;
    virtual void Repaint(GUIState& state) = 0;
    virtual void HandleEvent(const InputEvent& event) = 0;
};
// One overlay at a time; null removes it.
void SetGUIModalOverlay(GUIModalOverlay* overlay);
GUIModalOverlay* GetGUIModalOverlay();

GUIManager& GetGUIManager();
GUIManager* GetGUIManagerPtr();
void InitGUIManager();
void CleanupGUIManager();

// Runs one OnGUI method of a behaviour for the current event (what the module
// interface's MonoBehaviourDoGUI does); true when the event ended used.
bool RunOnGUIMethod(ObjectGUIState& objectGUIState, int layoutType, int skinMode, const ScriptingMethodMono& method, PPtr<MonoBehaviour> behaviour);
// Offers an exception from GUI code to GUIUtility.EndGUIFromException; when it
// is not handled it is logged with the instance ID as context. Answers handled.
bool HandleGUIException(MonoException* exception, int instanceID);
