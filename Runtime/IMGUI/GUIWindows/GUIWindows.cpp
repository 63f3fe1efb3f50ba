/*
 * Keeps GUI windows alive between events and decides which of them receives an event. DoWindow
 * only records a window's rectangle, settings and managed function; the function runs later, from
 * BeginWindows for input, EndWindows for layout and repaint, or RepaintModalWindow. Layout settles
 * a window's lifetime: BeginWindows clears the used marks, DoWindow sets them and EndWindows
 * deletes what stayed unmarked. The list is ordered by depth with the front window first, so hit
 * tests walk it forwards and painting walks it backwards, while a modal window is held outside the
 * list. Managed objects are reached through handles that are dropped once an event no longer needs
 * them.
 */
#include "Runtime/IMGUI/GUIWindows/GUIWindows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/Backend/ScriptingGC.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"

namespace IMGUI
{
// Holds the distance from the window's corner to the mouse at the start of a drag, not a position.
// One pair serves all windows because only one control can be hot at a time.
Vector2f s_DragStartPos(0, 0);
Vector2f s_DragStartSize(0, 0);

namespace
{
// Left and top edges count as inside, right and bottom do not: x 0 with width 10 holds 0 but not
// 10, so two touching rectangles don't both claim a point.
bool Contains(const Rectf& rect, const Vector2f& p)
{
    return p.x >= rect.x && p.x < rect.x + rect.width && p.y >= rect.y && p.y < rect.y + rect.height;
}

// Zeroing the handle makes a second call harmless, which matters because the destructor releases
// again what EndWindows may already have released.
void FreeHandle(uint32_t& handle)
{
    if (handle != 0)
        scripting_gchandle_free(handle);
    handle = 0;
}

// Handle 0 stands for no object throughout; Target turns it back into null.
uint32_t NewHandle(MonoObject* object)
{
    return object != nullptr ? scripting_gchandle_new(object) : 0;
}

MonoObject* Target(uint32_t handle)
{
    return handle != 0 ? scripting_gchandle_get_target(handle) : nullptr;
}

bool IsHot(const GUIState& state)
{
    return state.m_EternalGUIState->m_HotControl != 0;
}

// The affine part of the matrix on a point, without the perspective division.
Vector2f MultiplyAffine(const Matrix4x4f& matrix, const Vector2f& p)
{
    const Vector3f r = matrix.MultiplyPoint3(Vector3f(p.x, p.y, 0.0f));
    return Vector2f(r.x, r.y);
}
}  // namespace

// ---------------------------------------------------------------------------
// GUIWindow

GUIWindow::GUIWindow(int id)
    : m_ID(id), m_Position(0, 0, 0, 0), m_Depth(-1), m_Used(false), m_Moved(false), m_ForceRect(false), m_Delegate(0), m_Skin(0), m_Style(0),
      m_Color(1, 1, 1, 1), m_BackgroundColor(1, 1, 1, 1), m_ContentColor(1, 1, 1, 1), m_Enabled(true)
{
    // DoWindow replaces the matrix when it registers the window. The starting depth of -1 puts a
    // new window ahead of those SortWindows has numbered from 0.
    m_Matrix.SetIdentity();
}

GUIWindow::~GUIWindow()
{
    ReleaseScriptingObjects();
}

void GUIWindow::ReleaseScriptingObjects()
{
    FreeHandle(m_Delegate);
    FreeHandle(m_Skin);
    FreeHandle(m_Style);
}

GUIStyle* GUIWindow::GetStyle() const
{
    return NativeStyleOfManagedStyle(Target(m_Style));
}

// Runs one event through the window. The colours, enabled flag and matrix recorded by DoWindow
// overwrite the current ones and are not put back here, so BeginWindows and EndWindows save them
// before and restore them after.
void GUIWindow::OnGUI(GUIState& state)
{
    InputEvent& event = state.GetCurrentEvent();
    OnGUIState& settings = state.m_OnGUIState;
    settings.m_Color = m_Color;
    settings.m_BackgroundColor = m_BackgroundColor;
    settings.m_ContentColor = m_ContentColor;
    settings.m_Enabled = m_Enabled ? 1 : 0;
    // Has to precede the hit test below: m_Position is in the space of this matrix, and setting it
    // brings the event's mouse position into that space.
    state.m_ClipState.SetMatrix(event, m_Matrix);
    GUIWindowState& windows = *state.m_Windows;
    // Set while the window's function runs: DoWindow refuses to register a window during that
    // time, and DragWindow finds its window here.
    windows.m_CurrentWindow = this;

    const bool focused = windows.m_FocusedWindow == m_ID;
    if (event.type == InputEvent::kRepaint)
    {
        const bool inside = Contains(m_Position, event.mousePosition);
        if (inside)
            state.m_MouseUsed = 1;
        // The frame is drawn before the window's own clip is pushed, so a style may paint outside
        // m_Position.
        if (GUIStyle* style = GetStyle())
            style->Draw(state, m_Position, m_Title, inside, false, focused, false);
    }

    // Counted before the window's own clip goes on, so one more than this is the balanced state
    // after the function. With 2 before and 5 after it, two groups were left open and get popped
    // down to 3; the last Pop brings it back to 2.
    const size_t clipsBefore = state.m_ClipState.GetClipCount();
    state.m_ClipState.Push(event, m_Position, Vector2f(0, 0), Vector2f(0, 0), false);
    // The window has its own object state for its controls, and the surrounding object's state
    // must come back once the window is done.
    IDList* savedObjectState = state.m_ObjectGUIState;
    state.BeginOnGUI(m_ObjectGUIState);
    const int savedShowKeyboardControl = settings.m_ShowKeyboardControl;
    // Only the focused window may show keyboard focus; the previous value returns at the end for
    // the GUI around it.
    settings.m_ShowKeyboardControl = focused ? 1 : 0;

    bool threw = false;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager != nullptr && !manager->GetCommonClasses().callGUIWindowDelegate.IsNull())
    {
        ScriptingInvocation invocation(manager->GetCommonClasses().callGUIWindowDelegate);
        // The exception is passed to HandleGUIException below, so the invocation itself must not
        // log it as well.
        invocation.logException = false;
        // The arguments are positional: their order and types have to match the managed method's
        // parameters.
        invocation.arguments.AddObject(Target(m_Delegate));
        invocation.arguments.AddInt(m_ID);
        invocation.arguments.AddObject(Target(m_Skin));
        invocation.arguments.AddInt(m_ForceRect ? 1 : 0);
        invocation.arguments.AddFloat(m_Position.width);
        invocation.arguments.AddFloat(m_Position.height);
        invocation.arguments.AddObject(Target(m_Style));
        MonoException* exception = nullptr;
        invocation.Invoke(&exception);
        if (exception != nullptr)
            HandleGUIException(exception, 0);
        threw = exception != nullptr;
    }

    // Groups a window function left open would hold every later window
    // inside this one's clip: they are closed here, with the message the
    // end of an OnGUI call gives (unless the function threw).
    if (state.m_ClipState.GetClipCount() > clipsBefore + 1)
    {
        const int type = state.GetCurrentEvent().type;
        if (!threw && type != InputEvent::kIgnore && type != InputEvent::kUsed)
            ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
        while (state.m_ClipState.GetClipCount() > clipsBefore + 1)
            state.m_ClipState.Pop(state.GetCurrentEvent());
    }
    state.EndOnGUI();
    state.m_ObjectGUIState = savedObjectState;
    state.m_ClipState.Pop(state.GetCurrentEvent());
    windows.m_CurrentWindow = nullptr;
    settings.m_ShowKeyboardControl = savedShowKeyboardControl;
}

// ---------------------------------------------------------------------------
// GUIWindowState

GUIWindowState::GUIWindowState()
    : m_WindowList(kMemEditorGui), m_FocusedWindow(-1), m_SortNeeded(false), m_CurrentWindow(nullptr), m_ModalWindow(nullptr)
{
}

// Windows are owned through plain pointers. No window is deleted twice, because DoWindow takes a
// window off the list before making it the modal one.
GUIWindowState::~GUIWindowState()
{
    for (GUIWindow* window : m_WindowList)
        delete window;
    m_WindowList.clear();
    delete m_ModalWindow;
    m_ModalWindow = nullptr;
}

GUIWindow* GUIWindowState::GetWindow(int id)
{
    for (GUIWindow* window : m_WindowList)
        if (window->m_ID == id)
            return window;
    if (m_ModalWindow != nullptr && m_ModalWindow->m_ID == id)
        return m_ModalWindow;
    return nullptr;
}

// Renumbers the depths to match the list positions. After a click sets one window to -1, depths 0,
// 1, -1 become an order with that window first and depths 0, 1, 2, so the next -1 again goes ahead
// of everything.
void GUIWindowState::SortWindows()
{
    // Stable, so windows of equal depth keep their order and the drawing is the
    // same from run to run.
    std::stable_sort(m_WindowList.begin(), m_WindowList.end(), SortTwoWindows);
    for (size_t i = 0; i < m_WindowList.size(); ++i)
        m_WindowList[i]->m_Depth = static_cast<int>(i);
    m_SortNeeded = false;
}

// Needs a sorted list, since the first hit counts as the front one. SetMatrix adjusts the event it
// is given, so a copy is used and the real event keeps its mouse position. The clip state itself
// stays on the last matrix tried, so a caller that still needs the old matrix has to put it back.
GUIWindow* GUIWindowState::FindWindowUnderMouse(GUIState& state)
{
    InputEvent copy = state.GetCurrentEvent();
    if (m_ModalWindow != nullptr && Contains(m_ModalWindow->m_Position, copy.mousePosition))
        return m_ModalWindow;
    for (GUIWindow* window : m_WindowList)
    {
        state.m_ClipState.SetMatrix(copy, window->m_Matrix);
        if (Contains(window->m_Position, copy.mousePosition))
            return window;
    }
    return nullptr;
}

// The windows themselves stay, with position and depth, but have no function to run until DoWindow
// sets new handles.
void GUIWindowState::ReleaseScriptingObjects()
{
    for (GUIWindow* window : m_WindowList)
        window->ReleaseScriptingObjects();
    if (m_ModalWindow != nullptr)
        m_ModalWindow->ReleaseScriptingObjects();
}

// A smaller depth is nearer the front. The comparison must stay strict, as std::stable_sort
// requires.
bool SortTwoWindows(const GUIWindow* a, const GUIWindow* b)
{
    return a->m_Depth < b->m_Depth;
}

// ---------------------------------------------------------------------------
// Properties

void CacheGUIStateProperties(GUIState& state, GUIStatePropertiesCache& cache)
{
    cache.m_Matrix = state.m_ClipState.GetMatrix();
    cache.m_Color = state.m_OnGUIState.m_Color;
    cache.m_ContentColor = state.m_OnGUIState.m_ContentColor;
    cache.m_BackgroundColor = state.m_OnGUIState.m_BackgroundColor;
    cache.m_Enabled = state.m_OnGUIState.m_Enabled;
}

void RestoreGUIStateProperties(GUIState& state, InputEvent& event, const GUIStatePropertiesCache& cache)
{
    // Goes through the event so that its mouse position follows the matrix back.
    state.m_ClipState.SetMatrix(event, cache.m_Matrix);
    state.m_OnGUIState.m_Color = cache.m_Color;
    state.m_OnGUIState.m_ContentColor = cache.m_ContentColor;
    state.m_OnGUIState.m_BackgroundColor = cache.m_BackgroundColor;
    state.m_OnGUIState.m_Enabled = cache.m_Enabled;
}

// Reads the native pointer straight out of the managed object's m_Ptr field. The field is looked
// up again only when the class differs from the last one seen, and a class without such a field
// gives null.
GUIStyle* NativeStyleOfManagedStyle(MonoObject* style)
{
    if (style == nullptr)
        return nullptr;
    static MonoClass* s_Class = nullptr;
    static MonoClassField* s_Field = nullptr;
    MonoClass* klass = mono_object_get_class(style);
    if (klass != s_Class)
    {
        s_Class = klass;
        s_Field = mono_class_get_field_from_name(klass, "m_Ptr");
    }
    if (s_Field == nullptr)
        return nullptr;
    GUIStyle* native = nullptr;
    // The offset counts from the start of the object, header included, so it is added to the
    // object pointer directly.
    memcpy(&native, reinterpret_cast<char*>(style) + mono_field_get_offset(s_Field), sizeof(native));
    return native;
}

// ---------------------------------------------------------------------------
// The window calls

Rectf DoWindow(GUIState& state, int id, const Rectf& rect, MonoObject* function, GUIContent& title, MonoObject* style, MonoObject* skin,
               bool forceRect, bool modal)
{
    // Created on the first window; until then the other functions here treat a null state as
    // having no windows.
    if (state.m_Windows == nullptr)
        state.m_Windows = new GUIWindowState();
    GUIWindowState& windows = *state.m_Windows;
    if (windows.m_CurrentWindow != nullptr)
    {
        ErrorString("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path.");
        return Rectf(0, 0, 0, 0);
    }
    // Finds modal windows too. A window that is already modal stays so even when this call passes
    // modal as false.
    GUIWindow* window = windows.GetWindow(id);
    if (window == nullptr)
    {
        if (!modal)
        {
            window = new GUIWindow(id);
            windows.m_WindowList.push_back(window);
            // The depth of -1 takes effect only when the list is next sorted.
            windows.m_SortNeeded = true;
        }
        else
        {
            if (windows.m_ModalWindow != nullptr)
            {
                ErrorString("You cannot show two modal windows at once");
                // The refused window is not created, and the caller gets its own rectangle back
                // unchanged.
                return rect;
            }
            window = new GUIWindow(id);
            windows.m_ModalWindow = window;
        }
    }
    else if (modal && window != windows.m_ModalWindow)
    {
        if (windows.m_ModalWindow == nullptr)
        {
            // An ordinary window turns modal without losing its state. It has to leave the list
            // first, or it would have two owners and be run twice.
            auto it = std::find(windows.m_WindowList.begin(), windows.m_WindowList.end(), window);
            if (it != windows.m_WindowList.end())
            {
                windows.m_WindowList.erase(it);
                windows.m_SortNeeded = true;
            }
            windows.m_ModalWindow = window;
        }
        else
            ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
    }

    // A drag or a layout move wins once over the caller's rectangle. If the window was dragged
    // from x 10 to 25 and the caller still passes 10, it gets 25 back and can pass that next time;
    // from then on its own value counts again.
    if (window->m_Moved)
        window->m_Moved = false;
    else
        window->m_Position = rect;
    window->m_Title = title;
    // Frees the handles of the previous call before they are overwritten, which would leak them.
    window->ReleaseScriptingObjects();
    window->m_Style = NewHandle(style);
    window->m_Delegate = NewHandle(function);
    window->m_Skin = NewHandle(skin);
    // Saves the window from deletion at the end of the layout event.
    window->m_Used = true;
    // The function runs later, when these settings may have changed, so OnGUI gets them from the
    // values stored here.
    window->m_Enabled = state.m_OnGUIState.m_Enabled != 0;
    window->m_Color = state.m_OnGUIState.m_Color;
    window->m_BackgroundColor = state.m_OnGUIState.m_BackgroundColor;
    window->m_ContentColor = state.m_OnGUIState.m_ContentColor;
    window->m_Matrix = state.m_ClipState.GetMatrix();
    window->m_ForceRect = forceRect;
    return window->m_Position;
}

void DragWindow(GUIState& state, const Rectf& dragRect)
{
    GUIWindow* window = state.m_Windows != nullptr ? state.m_Windows->m_CurrentWindow : nullptr;
    if (window == nullptr)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    // Taken for every event type, not just mouse events, so that the controls after it keep the
    // same ids from one event to the next.
    const int id = state.GetControlID(0, kFocusPassive);
    InputEvent& event = state.GetCurrentEvent();
    EternalGUIState& eternal = *state.m_EternalGUIState;
    // Absolute coordinates, because the window's own mouse position shifts as the window moves
    // under it.
    const Vector2f absolute = state.m_ClipState.GetAbsoluteMousePosition();
    switch (GetEventTypeForControl(state, event, id))
    {
        case InputEvent::kMouseDown:
            if (Contains(dragRect, event.mousePosition))
            {
                // Being hot makes BeginWindows send drags to the focused window, so the drag goes
                // on when the mouse leaves the window.
                eternal.m_HotControl = id;
                event.type = InputEvent::kUsed;
                // With an identity matrix, a corner at (100, 50) and the mouse at (120, 60), this
                // keeps (20, 10). A drag to (150, 80) then puts the corner at (130, 70).
                s_DragStartPos = absolute - MultiplyAffine(window->m_Matrix, Vector2f(window->m_Position.x, window->m_Position.y));
                s_DragStartSize = Vector2f(window->m_Position.width, window->m_Position.height);
            }
            break;
        case InputEvent::kMouseDrag:
            if (eternal.m_HotControl == id)
            {
                Matrix4x4f inverse;
                InvertMatrix4x4_Full(window->m_Matrix.GetPtr(), inverse.GetPtr());
                // The inverse brings the absolute corner back into the window's matrix space,
                // where m_Position is kept.
                const Vector2f corner = MultiplyAffine(inverse, absolute - s_DragStartPos);
                window->m_Position = Rectf(corner.x, corner.y, s_DragStartSize.x, s_DragStartSize.y);
                // Without this the next DoWindow call would put the window back at the caller's
                // rectangle.
                window->m_Moved = true;
                event.type = InputEvent::kUsed;
            }
            break;
        case InputEvent::kMouseUp:
            if (eternal.m_HotControl == id)
            {
                eternal.m_HotControl = 0;
                event.type = InputEvent::kUsed;
            }
            break;
        default:
            break;
    }
}

void BeginWindows(GUIState& state, bool setupClip, bool ignoreModal)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindowState& windows = *state.m_Windows;
    InputEvent& event = state.GetCurrentEvent();
    // The hit tests and the window's OnGUI below change the matrix and colours, which the GUI that
    // follows must find as they were.
    GUIStatePropertiesCache cache;
    CacheGUIStateProperties(state, cache);
    if (setupClip)
        state.m_ClipState.BeginOnGUI(event);
    // Hit testing depends on front-to-back order, so pending changes are applied before a target
    // is picked.
    if (windows.m_SortNeeded)
        windows.SortWindows();
    GUIWindow* modal = ignoreModal ? nullptr : windows.m_ModalWindow;
    GUIWindow* target = nullptr;
    switch (event.type)
    {
        case InputEvent::kLayout:
            // Marks the windows as unused; those that DoWindow doesn't register again before
            // EndWindows are deleted there.
            for (GUIWindow* window : windows.m_WindowList)
                window->m_Used = false;
            if (modal != nullptr)
                modal->m_Used = false;
            break;
        case InputEvent::kMouseDown:
            // Dropped first, so a click outside the windows leaves none focused.
            windows.m_FocusedWindow = -1;
            target = modal != nullptr ? modal : windows.FindWindowUnderMouse(state);
            if (target != nullptr)
            {
                // Puts the clicked window ahead of those numbered from 0, and the sort below makes
                // that order final at once.
                target->m_Depth = -1;
                windows.m_FocusedWindow = target->m_ID;
                windows.SortWindows();
            }
            break;
        case InputEvent::kMouseUp:
        case InputEvent::kMouseMove:
        case InputEvent::kMouseDrag:
            if (modal != nullptr)
                target = modal;
            else if (IsHot(state))
                target = GetFocusedWindow(state);
            else
                target = windows.FindWindowUnderMouse(state);
            break;
        case InputEvent::kScrollWheel:
        case InputEvent::kDragUpdated:
        case InputEvent::kDragPerform:
        case InputEvent::kContextClick:
            // These go to the window under the mouse and leave focus and order alone.
            target = modal != nullptr ? modal : windows.FindWindowUnderMouse(state);
            break;
        case InputEvent::kRepaint:
            // Hover is only for the GUI behind the windows when none lies under
            // the mouse. The clip root stays: the next BeginOnGUI discards it.
            state.m_EternalGUIState->m_AllowHover =
                (ignoreModal || windows.m_ModalWindow == nullptr) && windows.FindWindowUnderMouse(state) == nullptr;
            return;
        default:
            // Events with no case above, such as key presses, follow the focus instead of the
            // mouse.
            target = modal != nullptr ? modal : GetFocusedWindow(state);
            break;
    }
    // Input arrives before DoWindow runs again for this event, so the delegate is the one an
    // earlier pass left. It is 0 after the handles were released, and the window is then skipped.
    if (target != nullptr && target->m_Delegate != 0)
    {
        target->OnGUI(state);
        if (modal != nullptr)
        {
            // Nothing behind a modal window reacts to the mouse.
            const int type = event.type;
            if (type == InputEvent::kMouseDown || type == InputEvent::kScrollWheel)
                event.type = InputEvent::kIgnore;
            else if ((type == InputEvent::kMouseUp || type == InputEvent::kMouseMove || type == InputEvent::kMouseDrag) && !IsHot(state))
                event.type = InputEvent::kIgnore;
        }
    }
    RestoreGUIStateProperties(state, event, cache);
    if (setupClip)
        state.m_ClipState.EndOnGUI(event);
}

void EndWindows(GUIState& state, bool ignoreModal)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindowState& windows = *state.m_Windows;
    InputEvent& event = state.GetCurrentEvent();
    GUIStatePropertiesCache cache;
    CacheGUIStateProperties(state, cache);
    // Read once up front, since a window function can change event.type while handling it.
    const int type = event.type;
    if (type == InputEvent::kRepaint)
    {
        GUIWindow* hover = windows.m_ModalWindow != nullptr ? windows.m_ModalWindow : windows.FindWindowUnderMouse(state);
        // From the back of the list to the front, so the front window is painted last and covers
        // the others. A modal window is not painted here but in RepaintModalWindow.
        for (size_t i = windows.m_WindowList.size(); i-- > 0;)
        {
            GUIWindow* window = windows.m_WindowList[i];
            // Only the top window under the mouse may show hover, and none in the list may while a
            // modal window is up.
            state.m_EternalGUIState->m_AllowHover = window == hover && windows.m_ModalWindow == nullptr;
            window->OnGUI(state);
        }
        state.m_EternalGUIState->m_AllowHover = ignoreModal || windows.m_ModalWindow == nullptr;
    }
    else if (type == InputEvent::kLayout)
    {
        // Going backwards, an erase moves only entries already visited: removing index 1 of three
        // leaves index 0 still to check.
        for (size_t i = windows.m_WindowList.size(); i-- > 0;)
        {
            GUIWindow* window = windows.m_WindowList[i];
            if (window->m_Used)
                continue;
            delete window;
            windows.m_WindowList.erase(windows.m_WindowList.begin() + i);
            windows.m_SortNeeded = true;
        }
        bool focusedRemains = false;
        for (GUIWindow* window : windows.m_WindowList)
            focusedRemains = focusedRemains || window->m_ID == windows.m_FocusedWindow;
        if (!focusedRemains)
            windows.m_FocusedWindow = -1;
        if (!ignoreModal && windows.m_ModalWindow != nullptr && !windows.m_ModalWindow->m_Used)
        {
            delete windows.m_ModalWindow;
            windows.m_ModalWindow = nullptr;
        }
        // Deletions leave gaps in the depths; sorting here renumbers them before the functions
        // run.
        if (windows.m_SortNeeded)
            windows.SortWindows();
        if (!ignoreModal && windows.m_ModalWindow != nullptr)
            windows.m_ModalWindow->OnGUI(state);
        // A window function may show no window, so the list holds still here.
        for (size_t i = 0; i < windows.m_WindowList.size(); ++i)
            windows.m_WindowList[i]->OnGUI(state);
    }
    RestoreGUIStateProperties(state, event, cache);
    // After layout the handles stay, because the next BeginWindows may need them before DoWindow
    // runs again. While a modal window is up they also stay, and RepaintModalWindow frees them
    // after using them.
    if (type != InputEvent::kLayout && (ignoreModal || windows.m_ModalWindow == nullptr))
        windows.ReleaseScriptingObjects();
}

// Comes after EndWindows, so the modal window is painted over the others. It also releases the
// handles EndWindows left for it, on events other than layout.
void RepaintModalWindow(GUIState& state)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindowState& windows = *state.m_Windows;
    const int type = state.GetCurrentEvent().type;
    if (type == InputEvent::kRepaint)
    {
        state.m_EternalGUIState->m_AllowHover = true;
        if (windows.m_ModalWindow == nullptr)
        {
            windows.ReleaseScriptingObjects();
            return;
        }
        windows.m_ModalWindow->OnGUI(state);
    }
    if (type != InputEvent::kLayout)
        windows.ReleaseScriptingObjects();
}

GUIWindow* GetFocusedWindow(GUIState& state)
{
    if (state.m_Windows == nullptr)
        return nullptr;
    GUIWindowState& windows = *state.m_Windows;
    for (GUIWindow* window : windows.m_WindowList)
        if (window->m_ID == windows.m_FocusedWindow)
            return window;
    if (windows.m_ModalWindow != nullptr && windows.m_ModalWindow->m_ID == windows.m_FocusedWindow)
        return windows.m_ModalWindow;
    return nullptr;
}

void FocusWindow(GUIState& state, int id)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindowState& windows = *state.m_Windows;
    // While a modal window is up, only its own id can take focus. The id isn't checked against
    // existing windows; one that matches none in the list is reset to -1 at the end of the next
    // layout.
    if (windows.m_ModalWindow == nullptr || windows.m_ModalWindow->m_ID == id)
        windows.m_FocusedWindow = id;
}

namespace
{
// Leaves out the modal window, which has no place in the depth order.
GUIWindow* FindListWindow(GUIState& state, int id)
{
    if (state.m_Windows == nullptr)
        return nullptr;
    GUIWindowState& windows = *state.m_Windows;
    if (windows.m_ModalWindow != nullptr && windows.m_ModalWindow->m_ID == id)
        return nullptr;
    for (GUIWindow* window : windows.m_WindowList)
        if (window->m_ID == id)
            return window;
    return nullptr;
}
}  // namespace

void BringWindowToFront(GUIState& state, int id)
{
    GUIWindow* window = FindListWindow(state, id);
    if (window == nullptr)
        return;
    // Depths 0, 1, 2 give -1. A second call before the next sort gives -2, so the window brought
    // forward last ends up in front.
    int smallest = 0;
    for (GUIWindow* other : state.m_Windows->m_WindowList)
        smallest = std::min(smallest, other->m_Depth);
    window->m_Depth = std::min(smallest - 1, -1);
    // Only flags the sort: this may be called from a window function while EndWindows is walking
    // the list, which must not be reordered under it.
    state.m_Windows->m_SortNeeded = true;
}

void BringWindowToBack(GUIState& state, int id)
{
    GUIWindow* window = FindListWindow(state, id);
    if (window == nullptr)
        return;
    // The mirror of the above: depths 0, 1, 2 give 3, and another call before the sort gives 4.
    int largest = 0;
    for (GUIWindow* other : state.m_Windows->m_WindowList)
        largest = std::max(largest, other->m_Depth);
    window->m_Depth = std::max(largest + 1, 1);
    state.m_Windows->m_SortNeeded = true;
}

void MoveWindowFromLayout(GUIState& state, int id, const Rectf& rect)
{
    if (state.m_Windows == nullptr)
        return;
    GUIWindow* window = state.m_Windows->GetWindow(id);
    if (window == nullptr)
        return;
    const Rectf& p = window->m_Position;
    // Written so that a NaN on either side counts as a difference.
    if (!(p.x == rect.x && p.y == rect.y && p.width == rect.width && p.height == rect.height))
    {
        window->m_Position = rect;
        // Keeps the new rectangle through the next DoWindow call, as for a drag. An unchanged
        // rectangle leaves the flag alone, so the caller's own rectangle still counts.
        window->m_Moved = true;
    }
}

Rectf GetWindowRect(GUIState& state, int id)
{
    GUIWindow* window = state.m_Windows != nullptr ? state.m_Windows->GetWindow(id) : nullptr;
    return window != nullptr ? window->m_Position : Rectf(0, 0, 0, 0);
}

Rectf GetWindowsBounds(GUIState& state)
{
    if (state.m_Windows == nullptr)
        return Rectf(0, 0, 0, 0);
    // Starts with inverted extremes so that the first window replaces all four. Windows (10, 10,
    // 100, 50) and (50, 0, 20, 20) span 10 to 110 and 0 to 60, giving (10, 0, 100, 60).
    const float big = std::numeric_limits<float>::max();
    float xMin = big, yMin = big, xMax = -big, yMax = -big;
    auto add = [&](const GUIWindow* window) {
        const Rectf& r = window->m_Position;
        xMin = std::min(xMin, r.x);
        yMin = std::min(yMin, r.y);
        xMax = std::max(xMax, r.x + r.width);
        yMax = std::max(yMax, r.y + r.height);
    };
    for (const GUIWindow* window : state.m_Windows->m_WindowList)
        add(window);
    if (state.m_Windows->m_ModalWindow != nullptr)
        add(state.m_Windows->m_ModalWindow);
    // Answered separately, since subtracting the untouched extremes would overflow to minus
    // infinity. The negative size tells an empty window state from the zero rectangle returned
    // when there is no state at all.
    if (state.m_Windows->m_WindowList.empty() && state.m_Windows->m_ModalWindow == nullptr)
        return Rectf(big, big, -big, -big);
    return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
}
}  // namespace IMGUI
