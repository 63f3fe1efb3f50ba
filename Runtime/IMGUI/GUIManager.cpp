/*
 * Runs the scripts' OnGUI methods for queued input events and again for the repaint.
 * InitGUIManager sets two player loop hooks, and both lead to DoGUIEvent unless a showing overlay
 * takes the events. DoGUIEvent borrows keyboard focus and windows from the manager's master state,
 * lays the scripts out, runs them by depth and gives the borrowed state back. RunOnGUIMethod
 * brackets one OnGUI call with the managed begin and end calls and resets the clips after an
 * exception. InitGUIManager has to come before GetGUIManager or DoGUIEvent, since both rely on
 * objects it creates.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include <algorithm>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/UserAuthorization.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"
#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindows.h"
#include "Runtime/Mono/Exceptions/ScriptingStackTrace.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"

// The pointer is null while no overlay is installed, so the uses below come after
// ModalOverlayShows has answered true.
VEZOD_INTERFACE_SLOT(GUIModalOverlay, s_ModalOverlay, GetGUIModalOverlay, SetGUIModalOverlay);

namespace
{
// Null before InitGUIManager and after CleanupGUIManager. The hooks test it; GetGUIManager does
// not.
GUIManager* s_GUIManager = nullptr;

bool ModalOverlayShows()
{
    return s_ModalOverlay != nullptr && s_ModalOverlay->IsShowing();
}

const CommonScriptingClasses* CommonClasses()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

float RealTimeNow()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetRealtime()) : 0.0f;
}

void RenderOverlaysHook()
{
    if (s_GUIManager != nullptr)
        s_GUIManager->Repaint();
}

void SendQueuedEventsHook()
{
    if (s_GUIManager != nullptr)
        s_GUIManager->SendQueuedEvents();
}

// Found beside BeginGUI (same class) and looked up again when the domain
// was reloaded: the method is not among the common ones.
ScriptingMethodMono FindEndGUIFromException()
{
    // The cache is keyed on the begin method's pointer. While that is unchanged the stored answer
    // is returned, even a null one, so a failed lookup is not repeated for every exception.
    static MonoMethod* s_BeginGUI = nullptr;
    static ScriptingMethodMono s_Method = ScriptingMethodMono::Null;
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->beginGUI.IsNull())
        return ScriptingMethodMono::Null;
    if (common->beginGUI.method != s_BeginGUI)
    {
        s_BeginGUI = common->beginGUI.method;
        MonoClass* utility = mono_method_get_class(s_BeginGUI);
        // The 1 is the parameter count: the method sought takes just the exception.
        s_Method.method = utility != nullptr ? mono_class_get_method_from_name(utility, "EndGUIFromException", 1) : nullptr;
        s_Method.hasThis = false;
    }
    return s_Method;
}
}  // namespace

// ---------------------------------------------------------------------------
// Running one OnGUI method

bool HandleGUIException(MonoException* exception, int instanceID)
{
    // Stays false when the managed handler cannot be found, so the exception is then logged
    // instead of being lost.
    bool handled = false;
    const ScriptingMethodMono method = FindEndGUIFromException();
    if (!method.IsNull())
    {
        ScriptingInvocation invocation(method);
        invocation.arguments.AddObject(reinterpret_cast<MonoObject*>(exception));
        MonoException* nested = nullptr;
        handled = invocation.Invoke<bool>(&nested);
    }
    if (!handled)
        Scripting::LogException(exception, instanceID, std::string());
    return handled;
}

bool RunOnGUIMethod(ObjectGUIState& objectGUIState, int layoutType, int skinMode, const ScriptingMethodMono& method, PPtr<MonoBehaviour> behaviourPtr)
{
    MonoBehaviour* behaviour = behaviourPtr;
    GUIState* statePtr = GetGUIStatePtr();
    const CommonScriptingClasses* common = CommonClasses();
    // These tests come before anything is opened, so a behaviour that is gone or a missing manager
    // leaves nothing to undo.
    if (behaviour == nullptr || statePtr == nullptr || common == nullptr)
        return false;
    MonoObject* instance = behaviour->GetInstance();
    if (instance == nullptr)
        return false;
    const int instanceID = behaviour->GetInstanceID();
    GUIState& state = *statePtr;
    state.m_ClipState.BeginOnGUI(state.GetCurrentEvent());
    state.BeginOnGUI(objectGUIState);

    MonoException* exception = nullptr;
    {
        ScriptingInvocation begin(common->beginGUI);
        // Logging is off for all three calls because HandleGUIException decides whether an
        // exception gets logged.
        begin.logException = false;
        begin.arguments.AddInt(skinMode);
        begin.arguments.AddInt(instanceID);
        begin.arguments.AddInt(layoutType);
        begin.Invoke(&exception);
    }
    // Each stage runs only if the one before left no exception, so a throw in the begin call skips
    // both OnGUI and the end call.
    if (exception == nullptr)
    {
        ScriptingInvocation onGUI(method);
        onGUI.object = instance;
        onGUI.objectInstanceIDContextForException = instanceID;
        onGUI.logException = false;
        onGUI.Invoke(&exception);
    }
    if (exception == nullptr)
    {
        // The end of the layout may throw as well (a mismatched group).
        ScriptingInvocation end(common->endGUI);
        end.logException = false;
        end.arguments.AddInt(layoutType);
        end.Invoke(&exception);
    }
    if (exception == nullptr)
    {
        state.EndOnGUI();
        state.m_ClipState.EndOnGUI(state.GetCurrentEvent());
        // The end pops one clip; what an unbalanced script pushed beyond that
        // (reported above) goes too, so code after OnGUI is not clipped by it.
        state.m_ClipState.EndThroughException();
        return state.GetCurrentEvent().type == InputEvent::kUsed;
    }
    // Asked before the state is closed, so the managed handler still runs with this script's
    // object state and clips in place.
    const bool handled = HandleGUIException(exception, instanceID);
    // The next script starts from a clean root.
    state.m_ClipState.EndThroughException();
    state.EndOnGUI();
    // An unhandled exception answers false even if the event had been used before the throw.
    return handled && state.GetCurrentEvent().type == InputEvent::kUsed;
}

// ---------------------------------------------------------------------------
// GUIManager

GUIManager::GUIManager()
    : m_LastMouseUsed(false), m_DidGUIWindowsEatLastEvent(false), m_SortedScripts(kMemEditorGui), m_LayoutScripts(kMemEditorGui),
      m_CursorFlashTime(0.0f)
{
    // A repaint that comes before any queued event copies this one, so it needs defined values
    // from the start.
    m_LastEvent.Init();
}

GUIManager::~GUIManager()
{
    m_GUIScripts.clear();
}

void GUIManager::AddGUIScript(ListNode<MonoBehaviour>& node)
{
    if (&node == m_GUIScripts.end())
        return;
    // Unlinked first, so a node that is already in a list moves to the back instead of being
    // linked twice.
    node.RemoveFromList();
    m_GUIScripts.push_back(node);
}

bool GUIManager::RunScript(MonoBehaviour& behaviour, int layoutType)
{
    // The layout type travels as an int because the header only forward-declares MonoBehaviour and
    // cannot name its nested enum.
    return behaviour.DoGUI(static_cast<MonoBehaviour::GUILayoutType>(layoutType), 0);
}

void GUIManager::DoGUIEvent(InputEvent& event, bool isInput)
{
    GUIState& state = GetGUIState();
    state.SetEvent(event);
    // Windows and named controls are lent to the state here. Each way out of this method must pass
    // through SaveFromGUIState, or the next event starts without them.
    m_MasterGUIState.LoadIntoGUIState(state);
    state.BeginFrame(1.0f);

    MonoBehaviour* dialog = GetUserAuthorizationManager().GetAuthorizationDialog();
    if (m_GUIScripts.empty() && dialog == nullptr)
    {
        m_MasterGUIState.SaveFromGUIState(state);
        m_MasterGUIState.EndFrame();
        state.EndFrame();
        m_LastMouseUsed = false;
        return;
    }

    ScreenManager* screen = GetScreenManagerPtr();
    // The far negative position keeps a locked cursor outside the rectangles that controls test
    // against.
    if (screen != nullptr && screen->GetLockCursor() == kCursorLocked)
        state.GetCurrentEvent().mousePosition = Vector2f(-10000.0f, -10000.0f);

    int tabDirection = 0;
    {
        const InputEvent& current = state.GetCurrentEvent();
        // Read before any script runs, since a script may change the event's type. Shift chooses
        // the direction: character 9 gives 1, and with Shift -1.
        if (current.type == InputEvent::kKeyDown && (current.character == 9 || current.character == 25))
            tabDirection = (current.modifiers & InputEvent::kShift) != 0 ? -1 : 1;
    }
    // Kept because the layout pass overwrites the type and the passes after it need it back.
    const int incomingType = state.GetCurrentEvent().type;

    // Collection: scripts without layout run at once, in list order.
    bool used = false;
    m_LayoutScripts.clear();
    // While the authorization dialog is up it takes the place of all scripts, so no other OnGUI
    // method runs.
    if (dialog != nullptr)
        m_LayoutScripts.push_back(PPtr<MonoBehaviour>(dialog));
    else
    {
        m_LayoutScripts.reserve(m_GUIScripts.size_slow());
        // Walked through a list of its own, so OnGUI code may add or remove
        // scripts: new ones wait for the next event, removed ones are skipped.
        List<ListNode<MonoBehaviour> > pending;
        pending.append(m_GUIScripts);
        while (!pending.empty())
        {
            // The node is back in the manager's list before its script runs, so a script may
            // unlink itself without disturbing the loop. With A, B and C pending, A runs while
            // only B and C remain in pending.
            ListNode<MonoBehaviour>* node = pending.move_front_to_back(m_GUIScripts);
            MonoBehaviour* behaviour = node->GetData();
            if (behaviour == nullptr)
                continue;
            // Layout scripts are collected even after the event was used; the used flag holds back
            // only further scripts without layout.
            if (behaviour->GetUseGUILayout())
                m_LayoutScripts.push_back(PPtr<MonoBehaviour>(behaviour));
            else if (!used)
                used = RunScript(*behaviour, MonoBehaviour::kNoLayout);
        }
    }

    // Read after the scripts without layout have run, as they may have changed the windows.
    const bool modal = state.m_Windows != nullptr && state.m_Windows->m_ModalWindow != nullptr;
    m_SortedScripts.clear();

    if (!m_LayoutScripts.empty())
    {
        state.GetCurrentEvent().type = InputEvent::kLayout;
        IMGUI::BeginWindows(state, true, !modal);
        for (size_t i = 0; i < m_LayoutScripts.size(); ++i)
        {
            MonoBehaviour* behaviour = m_LayoutScripts[i];
            if (behaviour == nullptr)
                continue;
            RunScript(*behaviour, MonoBehaviour::kGameLayout);
            // The depth is taken after the run because OnGUIState::BeginOnGUI sets it to 1 and the
            // script may then assign another. Closing the OnGUI state leaves the value standing.
            m_SortedScripts.push_back(SortedScript{state.m_OnGUIState.m_Depth, m_LayoutScripts[i]});
        }
        // The windows end outside any script's OnGUI, so the clip state is opened and closed
        // separately around them.
        state.m_ClipState.BeginOnGUI(state.GetCurrentEvent());
        IMGUI::EndWindows(state, !modal);
        state.m_ClipState.EndOnGUI(state.GetCurrentEvent());
        // Ascending order puts the frontmost script at index 0, and the stable sort keeps list
        // order for equal depths. Scripts A, B, C with depths 1, 0, 1 become B, A, C.
        std::stable_sort(m_SortedScripts.begin(), m_SortedScripts.end(),
                         [](const SortedScript& a, const SortedScript& b) { return a.depth < b.depth; });
        state.GetCurrentEvent().type = incomingType;
    }

    const int count = static_cast<int>(m_SortedScripts.size());
    if (isInput)
    {
        // Carried over from the previous event, so a press that was used still counts in the
        // following input events until a repaint clears the flag.
        state.m_MouseUsed = m_LastMouseUsed ? 1 : 0;
        // Without a modal window the windows take the event just before the
        // first script of depth above 0, or before the backmost script.
        int windowsBefore = 0;
        if (!modal)
        {
            // Depths -1, 0, 1, 1 give index 2, so two scripts come before the windows. Depths -2,
            // -1 have none above 0 and give 1, the backmost script. With a modal window the index
            // stays 0.
            windowsBefore = count - 1;
            for (int i = 0; i < count; ++i)
                if (m_SortedScripts[i].depth > 0)
                {
                    windowsBefore = i;
                    break;
                }
        }
        // The loop ends at the first use, so windows placed at a higher index are not offered that
        // event.
        for (int i = 0; i < count && !used; ++i)
        {
            const bool windowsHere = i == windowsBefore;
            if (windowsHere)
                IMGUI::BeginWindows(state, true, !modal);
            if (MonoBehaviour* behaviour = m_SortedScripts[i].behaviour)
                used = RunScript(*behaviour, MonoBehaviour::kGameLayout);
            if (windowsHere)
                IMGUI::EndWindows(state, !modal);
        }
        // A press that no script used drops the keyboard focus, while a used press or release
        // marks the mouse as taken.
        if (incomingType == InputEvent::kMouseDown)
        {
            if (used)
                state.m_MouseUsed = 1;
            else
                state.m_KeyboardControl = 0;
        }
        else if (incomingType == InputEvent::kMouseUp && used)
            state.m_MouseUsed = 1;
    }
    else
    {
        state.m_MouseUsed = 0;
        m_LastMouseUsed = false;
        IMGUI::BeginWindows(state, true, !modal);
        bool windowsDrawn = false;
        // Runs from the highest index down, so scripts of smaller depth paint over the others.
        for (int i = count - 1; i >= 0; --i)
        {
            if (MonoBehaviour* behaviour = m_SortedScripts[i].behaviour)
                RunScript(*behaviour, MonoBehaviour::kGameLayout);
            // Mirrors the place chosen in the input pass. Depths -1, 0, 1, 1 paint scripts 3 and
            // 2, then the windows, then scripts 1 and 0. The flag keeps the later scripts of depth
            // 0 or less from ending the windows again.
            if (!windowsDrawn && (i == 0 || m_SortedScripts[i - 1].depth <= 0))
            {
                windowsDrawn = true;
                state.m_ClipState.BeginOnGUI(state.GetCurrentEvent());
                IMGUI::EndWindows(state, !modal);
                if (modal)
                    IMGUI::RepaintModalWindow(state);
                state.m_ClipState.EndOnGUI(state.GetCurrentEvent());
            }
        }
    }

    // Focus moves only if no script used the key itself. The neighbours it needs were recorded by
    // IDList::GetNextInternal while the scripts asked for control IDs.
    if (tabDirection != 0 && !used && count > 0)
    {
        std::vector<IDList*> lists;
        // A focused window keeps Tab among its own controls; otherwise the scripts' lists follow
        // each other from front to back.
        if (IMGUI::GUIWindow* focused = IMGUI::GetFocusedWindow(state))
            lists.push_back(&focused->m_ObjectGUIState);
        else
            for (const SortedScript& script : m_SortedScripts)
                if (MonoBehaviour* behaviour = script.behaviour)
                {
                    if (ObjectGUIState* objectState = behaviour->GetObjectGUIState())
                        lists.push_back(objectState);
                }
        state.CycleKeyboardFocus(lists, tabDirection > 0);
    }

    // Saved before EndFrame, because GUIKeyboardState::EndFrame releases the windows' script
    // objects only when it holds the windows again.
    m_MasterGUIState.SaveFromGUIState(state);
    m_MasterGUIState.EndFrame();
    m_LastMouseUsed = state.m_MouseUsed != 0;
    state.EndFrame();
    if (m_LastMouseUsed)
    {
        const CommonScriptingClasses* common = CommonClasses();
        if (common != nullptr && !common->sendMouseEventsSetMouseMoved.IsNull())
        {
            ScriptingInvocation invocation(common->sendMouseEventsSetMouseMoved);
            invocation.Invoke();
        }
    }
    // Only the type goes back to the caller; it is how SendQueuedEvents learns that the event was
    // used.
    event.type = state.GetCurrentEvent().type;
}

void GUIManager::SendQueuedEvents()
{
    GUIEventManager& queue = GetGUIEventManager();
    // Remembered even when the overlay takes the events, since Repaint builds its event from this
    // one and changes only the type.
    if (queue.GetEventCount() != 0)
        m_LastEvent = queue.GetEventAtIndex(queue.GetEventCount() - 1);
    if (ModalOverlayShows())
    {
        // The frame's events were meant for the modal window, also those after
        // one that closes it; scripts cannot pop them either.
        for (size_t i = 0; i < queue.GetEventCount(); ++i)
        {
            const InputEvent copy = queue.GetEventAtIndex(i);
            s_ModalOverlay->HandleEvent(copy);
        }
        queue.ClearEvents();
        if (InputManager* input = GetInputManagerPtr())
            input->ResetInputAxes();
        return;
    }
    dynamic_array<size_t> usedIndices(kMemDynamicArray);
    for (size_t i = 0; i < queue.GetEventCount(); ++i)
    {
        // Works on a copy, so the type that DoGUIEvent writes back does not alter the queued
        // event.
        InputEvent copy = queue.GetEventAtIndex(i);
        ProcessEventForCursorFlash(copy);
        // Mouse moves are not offered to OnGUI, but they stay in the queue.
        if (copy.type == InputEvent::kMouseMove)
            continue;
        DoGUIEvent(copy, true);
        if (copy.type == InputEvent::kUsed)
            usedIndices.push_back(i);
    }
    // Highest first, so the indices still to remove stay valid; the others stay
    // for scripts to pop until the frame's end clears the queue.
    for (size_t k = usedIndices.size(); k-- > 0;)
        if (usedIndices[k] < queue.GetEventCount())
            queue.RemoveEventAtIndex(usedIndices[k]);
}

void GUIManager::Repaint()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    InputEvent repaint = m_LastEvent;
    repaint.type = InputEvent::kRepaint;
    DoGUIEvent(repaint, false);
    if (!ModalOverlayShows())
        return;
    GUIState& state = GetGUIState();
    // DoGUIEvent wrote its final type into this event, so the type is set again for the overlay's
    // own frame.
    repaint.type = InputEvent::kRepaint;
    state.SetEvent(repaint);
    state.BeginFrame(1.0f);
    // The colours scripts left in the GUI state do not tint the window.
    const ColorRGBAf color = state.m_OnGUIState.m_Color, background = state.m_OnGUIState.m_BackgroundColor,
                     content = state.m_OnGUIState.m_ContentColor;
    const int enabled = state.m_OnGUIState.m_Enabled;
    state.m_OnGUIState.m_Color = state.m_OnGUIState.m_BackgroundColor = state.m_OnGUIState.m_ContentColor = ColorRGBAf(1, 1, 1, 1);
    state.m_OnGUIState.m_Enabled = 1;
    state.m_ClipState.BeginOnGUI(state.GetCurrentEvent());
    s_ModalOverlay->Repaint(state);
    state.m_ClipState.EndOnGUI(state.GetCurrentEvent());
    state.m_OnGUIState.m_Color = color;
    state.m_OnGUIState.m_BackgroundColor = background;
    state.m_OnGUIState.m_ContentColor = content;
    state.m_OnGUIState.m_Enabled = enabled;
    state.EndFrame();
}

void GUIManager::ProcessEventForCursorFlash(const InputEvent& event)
{
    // Only these three types restart the flash time; a drag or a key release leaves it running.
    if (event.type == InputEvent::kMouseDown || event.type == InputEvent::kMouseUp || event.type == InputEvent::kKeyDown)
        m_CursorFlashTime = RealTimeNow();
}

void GUIManager::ResetCursorFlash()
{
    m_CursorFlashTime = RealTimeNow();
}

GUIManager& GetGUIManager()
{
    return *s_GUIManager;
}

GUIManager* GetGUIManagerPtr()
{
    return s_GUIManager;
}

void InitGUIManager()
{
    // A second call keeps the existing manager and its scripts and merely assigns the hooks again.
    if (s_GUIManager == nullptr)
        s_GUIManager = VEZOD_NEW(GUIManager, kMemEditorGui)();
    InitGUIState();
    gPlayerLoopCallbacks.IMGUIRenderOverlays = &RenderOverlaysHook;
    gPlayerLoopCallbacks.IMGUISendQueuedEvents = &SendQueuedEventsHook;
}

void CleanupGUIManager()
{
    // The hooks go first, so the player loop has no way into the GUI once its state is deleted.
    gPlayerLoopCallbacks.IMGUIRenderOverlays = nullptr;
    gPlayerLoopCallbacks.IMGUISendQueuedEvents = nullptr;
    CleanupGUIState();
    if (s_GUIManager != nullptr)
        VEZOD_DELETE(s_GUIManager, kMemEditorGui);
    s_GUIManager = nullptr;
}
