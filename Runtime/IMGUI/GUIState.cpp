/*
 * Holds what immediate-mode GUI code needs from call to call: the current event, control IDs,
 * keyboard focus, named controls, windows, colours and clips. One global GUIState serves the event
 * in progress, while a GUIKeyboardState keeps focus and windows between events and lends them
 * through LoadIntoGUIState until SaveFromGUIState. Controls draw their IDs from the IDList of the
 * object whose OnGUI runs, and the same walk records the neighbours for Tab cycling. InitGUIState
 * has to run before GetGUIState is used.
 */
#include "Runtime/IMGUI/GUIState.h"

#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindows.h"
#include "Runtime/Mono/Backend/ScriptingGC.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"

namespace
{
EternalGUIState* gEternalGUIState = nullptr;
GUIState* gGUIState = nullptr;

void DeleteTooltip(UTF16String*& tooltip)
{
    delete tooltip;
    tooltip = nullptr;
}
}  // namespace

EternalGUIState* GetEternalGUIState()
{
    // Created on first use because the GUIState constructor asks for it. States made later, such
    // as the one in GetPushState, share this object and so its ID counter and hot control.
    if (gEternalGUIState == nullptr)
        gEternalGUIState = VEZOD_NEW(EternalGUIState, kMemEditorGui)();
    return gEternalGUIState;
}

// ---------------------------------------------------------------------------
// OnGUIState

OnGUIState::~OnGUIState()
{
    EndOnGUI();
}

void OnGUIState::BeginOnGUI()
{
    m_Color = m_BackgroundColor = m_ContentColor = ColorRGBAf(1, 1, 1, 1);
    m_Enabled = 1;
    m_Changed = 0;
    // Depth 1 is above 0, so GUIManager::DoGUIEvent places a script that sets no depth behind the
    // windows.
    m_Depth = 1;
}

void OnGUIState::EndOnGUI()
{
    // Only the strings are freed. Colours, enabled flag and depth stay readable, which DoGUIEvent
    // relies on when it reads the depth after a script has returned. The pointers become null, so
    // the destructor can run this again.
    ClearNameOfNextKeyboardControl();
    DeleteTooltip(m_MouseTooltip);
    DeleteTooltip(m_KeyTooltip);
}

void OnGUIState::SetNameOfNextKeyboardControl(const std::string& name)
{
    delete m_NameOfNextKeyboardControl;
    m_NameOfNextKeyboardControl = new std::string(name);
}

void OnGUIState::ClearNameOfNextKeyboardControl()
{
    delete m_NameOfNextKeyboardControl;
    m_NameOfNextKeyboardControl = nullptr;
}

void OnGUIState::SetMouseTooltip(const UTF16String& tooltip)
{
    delete m_MouseTooltip;
    m_MouseTooltip = new UTF16String();
    m_MouseTooltip->CopyString(tooltip);
}

void OnGUIState::SetKeyTooltip(const UTF16String& tooltip)
{
    delete m_KeyTooltip;
    m_KeyTooltip = new UTF16String();
    m_KeyTooltip->CopyString(tooltip);
}

// ---------------------------------------------------------------------------
// IDList

int IDList::CalculateNextFromHintList(GUIState& state, int hint, bool isKeyboardFocusable)
{
    // A forward scan from the last match: a GUI that asks for the same hints in
    // the same order pays one comparison per control.
    const int count = static_cast<int>(m_IDs.size());
    // Entries before the index are not looked at again, so controls that share a hint still get
    // separate IDs. With stored hints 10, 20, 10, requests for 10, 20 and 10 match entries 0, 1
    // and 2.
    for (int i = m_SearchIndex; i < count; ++i)
    {
        if (m_IDs[i].hint != hint)
            continue;
        // Moved forward even when the entry's ID is 0; such an entry is passed over and a new one
        // is appended.
        m_SearchIndex = i + 1;
        if (m_IDs[i].id != 0)
            return m_IDs[i].id;
        break;
    }
    // Without a match the entry goes to the end and the index follows it. With hints 10, 20, 30
    // and index 1, a request for 40 appends entry 3 and sets the index to 4, so a request for 20
    // after that appends as well.
    const int id = state.m_EternalGUIState->GetNextUniqueID();
    // The width of -1 marks a rectangle not recorded yet, which GetRectOfControl skips. The
    // focusable flag is set only here; a later match does not refresh it.
    m_IDs.push_back(Entry{hint, id, isKeyboardFocusable, Rectf(-1, -1, -1, -1)});
    m_SearchIndex = static_cast<int>(m_IDs.size());
    return id;
}

int IDList::GetNextInternal(GUIState& state, int hint, FocusType focus, const Rectf* rect)
{
    const InputEvent& event = state.GetCurrentEvent();
    // After the event is used no ID is handed out and the scan stays where it is.
    if (event.type == InputEvent::kUsed)
        return -1;
    const bool focusable = ShouldBeKeyboardControl(focus);
    const int id = CalculateNextFromHintList(state, hint, focusable);
    // A key press chains the enabled, focusable controls in call order for Tab. With controls 5,
    // 6, 7 and the focus on 6, control 5 becomes first and previous, 6 ends the search, and 7
    // becomes next and last.
    if (event.type == InputEvent::kKeyDown && state.m_OnGUIState.m_Enabled == 1 && focusable)
    {
        if (m_FocusSearch == kLookingForKeyboardControl)
        {
            if (m_FirstKeyboardControl == -1)
                m_FirstKeyboardControl = id;
            if (id == state.m_KeyboardControl)
            {
                m_FocusSearch = kKeyboardControlWasLast;
                m_HasKeyboardControl = true;
            }
            else
                m_PreviousKeyboardControl = id;
        }
        else if (m_FocusSearch == kKeyboardControlWasLast)
        {
            m_NextKeyboardControl = id;
            m_FocusSearch = kNextRecorded;
        }
        // Overwritten by each control, so after the walk it names the last one wherever the focus
        // lies.
        m_LastKeyboardControl = id;
    }
    // A layout call leaves the earlier rectangle alone. The index stands just past the entry whose
    // ID was returned, whether it was found or appended, so index - 1 is that entry.
    if (rect != nullptr && event.type != InputEvent::kLayout && event.type != InputEvent::kUsed && focusable)
        m_IDs[m_SearchIndex - 1].rect = *rect;
    return id;
}

int IDList::GetNext(GUIState& state, int hint, FocusType focus)
{
    return GetNextInternal(state, hint, focus, nullptr);
}

int IDList::GetNext(GUIState& state, int hint, FocusType focus, const Rectf& rect)
{
    return GetNextInternal(state, hint, focus, &rect);
}

bool IDList::GetRectOfControl(int id, Rectf& out) const
{
    for (const Entry& entry : m_IDs)
    {
        if (entry.id == id && entry.rect.width != -1.0f)
        {
            out = entry.rect;
            return true;
        }
    }
    return false;
}

bool IDList::CanHaveKeyboardFocus(int id) const
{
    for (const Entry& entry : m_IDs)
        if (entry.id == id)
            return entry.isKeyboardFocusable;
    return false;
}

void IDList::SetSearchIndex(int index)
{
    // An index out of range is ignored, not clamped, and the scan stays where it was.
    if (index >= 0 && index < static_cast<int>(m_IDs.size()))
        m_SearchIndex = index;
}

// ---------------------------------------------------------------------------
// Named controls, filters and Tab cycling

namespace IMGUI
{
void NamedKeyControlList::AddNamedControl(const std::string& name, int id, int windowID)
{
    // Keeps one name per ID. If control 7 was "a" and is now "b", the entry "a" goes, or
    // GetNameOfControl could answer the old name. The loop must stop after the erase because the
    // iterator is no longer valid.
    for (auto it = m_Controls.begin(); it != m_Controls.end(); ++it)
    {
        if (it->second.ID == id)
        {
            m_Controls.erase(it);
            break;
        }
    }
    m_Controls[name] = NamedControl{id, windowID};
}

std::string NamedKeyControlList::GetNameOfControl(int id) const
{
    for (const auto& entry : m_Controls)
        if (entry.second.ID == id)
            return entry.first;
    return std::string();
}

const NamedControl* NamedKeyControlList::GetControlNamed(const std::string& name) const
{
    auto found = m_Controls.find(name);
    // The answer points into the list, so use it before names are added or cleared.
    return found != m_Controls.end() ? &found->second : nullptr;
}

namespace
{
// The types hit-tested against the clip: presses, releases, drag-and-drop
// steps and the unnamed type 16.
bool IsPressLike(int type)
{
    return type == InputEvent::kMouseDown || type == InputEvent::kMouseUp || type == InputEvent::kDragUpdated ||
           type == InputEvent::kDragPerform || type == InputEvent::kDragExited;
}
}  // namespace

int GetEventType(const GUIState& state, const InputEvent& event)
{
    const int type = event.type;
    if (state.m_OnGUIState.m_Enabled != 0)
    {
        // Outside the clip only press-like types are hidden: a mouse down becomes kIgnore, while a
        // drag or a key press keeps its type.
        if (state.m_ClipState.IsClipEnabled())
            return type;
        return IsPressLike(type) ? InputEvent::kIgnore : type;
    }
    // A disabled GUI still has to be laid out and painted, so these types pass; input becomes
    // kIgnore.
    if (type == InputEvent::kRepaint || type == InputEvent::kLayout || type == InputEvent::kUsed)
        return type;
    return InputEvent::kIgnore;
}

int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int controlID)
{
    const int hot = state.m_EternalGUIState->m_HotControl;
    // The clip exceptions below matter only while some control is hot; otherwise the general
    // answer holds.
    if (hot == 0)
        return GetEventType(state, event);
    const int type = event.type;
    const bool enabled = state.m_OnGUIState.m_Enabled != 0;
    const bool inside = state.m_ClipState.IsClipEnabled();
    switch (type)
    {
        case InputEvent::kKeyDown:
        case InputEvent::kKeyUp:
        case InputEvent::kScrollWheel:
            if (!enabled)
                return InputEvent::kIgnore;
            // The focused control counts as well as the hot one, so typing still reaches a text
            // field that lies outside the clip.
            if (inside || controlID == hot || controlID == state.m_KeyboardControl)
                return type;
            return InputEvent::kIgnore;
        case InputEvent::kMouseDown:
        case InputEvent::kMouseUp:
        case InputEvent::kMouseMove:
        case InputEvent::kMouseDrag:
            if (!enabled)
                return InputEvent::kIgnore;
            // The hot control keeps the mouse beyond the clip. With control 12 hot, a drag outside
            // the clip reaches 12 but is kIgnore for 13.
            if (inside || controlID == hot)
                return type;
            return InputEvent::kIgnore;
        default:
            return type;
    }
}

int GetNextKeyboardControlID(const std::vector<IDList*>& lists, bool forward)
{
    const int n = static_cast<int>(lists.size());
    if (n == 0)
        return 0;
    int current = -1;
    for (int i = 0; i < n; ++i)
    {
        if (lists[i]->m_HasKeyboardControl)
        {
            current = i;
            break;
        }
    }
    if (forward)
    {
        // A neighbour within the same list comes first; -1 means the focused control was the last
        // one there.
        if (current != -1 && lists[current]->m_NextKeyboardControl != -1)
            return lists[current]->m_NextKeyboardControl;
        // Starting after the current list and taking n steps wraps round and tries the current
        // list last. With three lists and the focus in list 1 the order is 2, 0, 1. A list without
        // a focusable control holds -1 and is skipped.
        const int start = current == -1 ? 0 : (current + 1) % n;
        for (int k = 0; k < n; ++k)
        {
            const int id = lists[(start + k) % n]->m_FirstKeyboardControl;
            if (id != -1)
                return id;
        }
        return 0;
    }
    if (current != -1 && lists[current]->m_PreviousKeyboardControl != -1)
        return lists[current]->m_PreviousKeyboardControl;
    // n is added before the remainder because % of a negative number is not positive in C++. From
    // list 0 of 3, (0 - 1 + 3) % 3 gives 2, the last list.
    const int start = current == -1 ? n - 1 : (current - 1 + n) % n;
    for (int k = 0; k < n; ++k)
    {
        const int id = lists[(start - k + n) % n]->m_LastKeyboardControl;
        if (id != -1)
            return id;
    }
    return 0;
}
}  // namespace IMGUI

// ---------------------------------------------------------------------------
// GUIState

GUIState::GUIState()
    : m_KeyboardControl(0), m_NamedControls(nullptr), m_Windows(nullptr), m_ObjectGUIState(nullptr), m_MouseUsed(0),
      m_EternalGUIState(GetEternalGUIState()), m_CurrentEvent(nullptr), m_OwnsCurrentEvent(false), m_OnGUIDepth(0), m_PixelsPerPoint(1.0f),
      m_MasterEventHandle(0)
{
}

GUIState::~GUIState()
{
    delete m_NamedControls;
    delete m_Windows;
    // The event is deleted only while this state owns it; one adopted through
    // Internal_SetManagedEvent is left to its owner.
    if (m_OwnsCurrentEvent)
        VEZOD_DELETE(m_CurrentEvent, kMemEditorGui);
    if (m_MasterEventHandle != 0)
        scripting_gchandle_free(m_MasterEventHandle);
}

void GUIState::BeginOnGUI(IDList& objectGUIState)
{
    // A borrowed pointer, so the list must live until EndOnGUI. While it is set, GetControlID can
    // give a control the same ID in event after event.
    m_ObjectGUIState = &objectGUIState;
    m_OnGUIState.BeginOnGUI();
    objectGUIState.BeginOnGUI();
    ++m_OnGUIDepth;
}

void GUIState::EndOnGUI()
{
    m_OnGUIState.EndOnGUI();
    m_ObjectGUIState = nullptr;
    --m_OnGUIDepth;
}

int GUIState::GetCurrentWindowID() const
{
    const IMGUI::GUIWindow* window = m_Windows != nullptr ? m_Windows->m_CurrentWindow : nullptr;
    // -1 stands for no window, the value FocusKeyboardControl also passes on for an unknown name.
    return window != nullptr ? window->m_ID : -1;
}

int GUIState::AttachPendingName(int id, FocusType focus)
{
    // A passive control leaves the name pending, so it goes to the next control that is not
    // passive.
    if (focus == kFocusPassive || m_OnGUIState.m_NameOfNextKeyboardControl == nullptr)
        return id;
    if (m_NamedControls == nullptr)
        m_NamedControls = new IMGUI::NamedKeyControlList();
    // The name is stored in the list before the pending string is deleted; the reference passed
    // here would dangle in the other order.
    m_NamedControls->AddNamedControl(*m_OnGUIState.m_NameOfNextKeyboardControl, id, GetCurrentWindowID());
    m_OnGUIState.ClearNameOfNextKeyboardControl();
    return id;
}

int GUIState::GetControlID(int hint, FocusType focus)
{
    // Outside OnGUI no list remembers the hints, so each call gives a new ID and a pending name
    // stays pending.
    if (m_ObjectGUIState == nullptr)
        return m_EternalGUIState->GetNextUniqueID();
    return AttachPendingName(m_ObjectGUIState->GetNext(*this, hint, focus), focus);
}

int GUIState::GetControlID(int hint, FocusType focus, const Rectf& rect)
{
    if (m_ObjectGUIState == nullptr)
        return m_EternalGUIState->GetNextUniqueID();
    return AttachPendingName(m_ObjectGUIState->GetNext(*this, hint, focus, rect), focus);
}

int GUIState::GetIDOfNamedControl(const std::string& name) const
{
    const IMGUI::NamedControl* control = m_NamedControls != nullptr ? m_NamedControls->GetControlNamed(name) : nullptr;
    // An unknown name gives 0, the same value m_KeyboardControl has when nothing is focused.
    return control != nullptr ? control->ID : 0;
}

std::string GUIState::GetNameOfFocusedControl() const
{
    return m_NamedControls != nullptr ? m_NamedControls->GetNameOfControl(m_KeyboardControl) : std::string();
}

void GUIState::FocusKeyboardControl(const std::string& name)
{
    const IMGUI::NamedControl* control = m_NamedControls != nullptr ? m_NamedControls->GetControlNamed(name) : nullptr;
    if (control != nullptr)
    {
        m_KeyboardControl = control->ID;
        IMGUI::FocusWindow(*this, control->windowID);
        return;
    }
    // An unknown name removes the focus instead of leaving it where it was.
    m_KeyboardControl = 0;
    IMGUI::FocusWindow(*this, -1);
}

void GUIState::SetEvent(const InputEvent& event)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager != nullptr && !manager->GetCommonClasses().makeMasterEventCurrent.IsNull())
    {
        ScriptingInvocation invocation(manager->GetCommonClasses().makeMasterEventCurrent);
        // Invoked before the copy below, so if Internal_SetManagedEvent replaces m_CurrentEvent
        // during the call, the copy goes into the new event.
        MonoObject* master = invocation.Invoke();
        // The managed method answers the master event it made current.
        if (master != nullptr && (m_MasterEventHandle == 0 || scripting_gchandle_get_target(m_MasterEventHandle) != master))
        {
            // The former handle is released before its value is overwritten, or nothing could free
            // it later.
            if (m_MasterEventHandle != 0)
                scripting_gchandle_free(m_MasterEventHandle);
            m_MasterEventHandle = scripting_gchandle_new(master);
        }
    }
    // The source may be the current event itself (a copy of it being replayed).
    if (m_CurrentEvent != &event)
        *m_CurrentEvent = event;
}

void GUIState::Internal_SetManagedEvent(InputEvent* event)
{
    // The pointer already in use must stop here: if the state owned it, it would be deleted and
    // then kept.
    if (event == nullptr || event == m_CurrentEvent)
        return;
    if (m_OwnsCurrentEvent)
        VEZOD_DELETE(m_CurrentEvent, kMemEditorGui);
    // An adopted event is not owned, so neither the destructor nor the next swap deletes it.
    m_OwnsCurrentEvent = false;
    m_CurrentEvent = event;
}

void GUIState::CycleKeyboardFocus(const std::vector<IDList*>& lists, bool forward)
{
    m_KeyboardControl = IMGUI::GetNextKeyboardControlID(lists, forward);
}

GUIState* GUIState::GetPushState()
{
    // The caller holds the saved state and has to end with PopAndDelete. Until then the live state
    // has neither the windows nor the named controls that were moved out.
    GUIState* saved = VEZOD_NEW(GUIState, kMemEditorGui)();
    GetGUIState().MoveAllDataTo(*saved, true);
    return saved;
}

void GUIState::PopAndDelete(GUIState* saved)
{
    if (saved == nullptr)
        return;
    // The move deletes windows, names and strings that nested GUI code left in the live state
    // before the saved ones come in.
    saved->MoveAllDataTo(GetGUIState(), false);
    VEZOD_DELETE(saved, kMemEditorGui);
}

void GUIState::MoveAllDataTo(GUIState& target, bool saving)
{
    target.m_KeyboardControl = m_KeyboardControl;
    // Owned objects change hands: the target's own is deleted, the pointer is taken over and then
    // cleared here, so only one state deletes it. The target must therefore be a different state.
    delete target.m_NamedControls;
    target.m_NamedControls = m_NamedControls;
    m_NamedControls = nullptr;
    delete target.m_Windows;
    target.m_Windows = m_Windows;
    m_Windows = nullptr;
    OnGUIState& from = m_OnGUIState;
    OnGUIState& to = target.m_OnGUIState;
    to.m_Color = from.m_Color;
    to.m_BackgroundColor = from.m_BackgroundColor;
    to.m_ContentColor = from.m_ContentColor;
    to.m_Enabled = from.m_Enabled;
    to.m_Changed = from.m_Changed;
    to.m_Depth = from.m_Depth;
    to.m_ShowKeyboardControl = from.m_ShowKeyboardControl;
    // Frees the target's strings while their pointers are still known; the next lines overwrite
    // them.
    to.EndOnGUI();
    to.m_NameOfNextKeyboardControl = from.m_NameOfNextKeyboardControl;
    to.m_MouseTooltip = from.m_MouseTooltip;
    to.m_KeyTooltip = from.m_KeyTooltip;
    from.m_NameOfNextKeyboardControl = nullptr;
    from.m_MouseTooltip = from.m_KeyTooltip = nullptr;
    target.m_PixelsPerPoint = m_PixelsPerPoint;
    // Copied without clearing, as the list is only borrowed. The OnGUI depth, the event pointer
    // with its ownership flag and the master event handle are not transferred.
    target.m_ObjectGUIState = m_ObjectGUIState;
    target.m_ClipState.CopyFrom(m_ClipState);
    target.m_MouseUsed = m_MouseUsed;
    target.m_EternalGUIState = m_EternalGUIState;
    if (saving && m_CurrentEvent != nullptr)
    {
        // A state made by GetPushState has no event object, so the event is kept by value in
        // m_BackupEvent. Popping writes it into the live event, whose address does not change.
        target.m_BackupEvent = *m_CurrentEvent;
        if (target.m_CurrentEvent != nullptr)
            *target.m_CurrentEvent = *m_CurrentEvent;
    }
    else if (!saving && target.m_CurrentEvent != nullptr)
        *target.m_CurrentEvent = m_BackupEvent;
}

GUIState& GetGUIState()
{
    return *gGUIState;
}

GUIState* GetGUIStatePtr()
{
    return gGUIState;
}

void InitGUIState()
{
    // A repeated call leaves the running state and its event alone.
    if (gGUIState != nullptr)
        return;
    gGUIState = VEZOD_NEW(GUIState, kMemEditorGui)();
    gGUIState->m_CurrentEvent = VEZOD_NEW(InputEvent, kMemEditorGui)();
    gGUIState->m_CurrentEvent->Init();
    gGUIState->m_OwnsCurrentEvent = true;
}

void CleanupGUIState()
{
    // The GUI state holds a pointer to the eternal state, so it is deleted first.
    if (gGUIState != nullptr)
        VEZOD_DELETE(gGUIState, kMemEditorGui);
    gGUIState = nullptr;
    if (gEternalGUIState != nullptr)
        VEZOD_DELETE(gEternalGUIState, kMemEditorGui);
    gEternalGUIState = nullptr;
}

// ---------------------------------------------------------------------------
// GUIKeyboardState and MultiFrameGUIState

GUIKeyboardState::GUIKeyboardState() : m_KeyboardControl(0), m_ShowKeyboardControl(1), m_Windows(nullptr), m_NamedControls(nullptr) {}

GUIKeyboardState::~GUIKeyboardState()
{
    Reset();
}

void GUIKeyboardState::LoadIntoGUIState(GUIState& state)
{
    // What GUI calls made outside an event left in the state gives way.
    if (state.m_NamedControls != m_NamedControls)
        delete state.m_NamedControls;
    // The comparison prevents deleting the very object that is about to be loaded.
    if (state.m_Windows != m_Windows)
        delete state.m_Windows;
    state.m_KeyboardControl = m_KeyboardControl;
    state.m_NamedControls = m_NamedControls;
    state.m_Windows = m_Windows;
    state.m_OnGUIState.m_ShowKeyboardControl = m_ShowKeyboardControl;
    // Lent for the event: SaveFromGUIState takes them back.
    m_Windows = nullptr;
    m_NamedControls = nullptr;
}

void GUIKeyboardState::SaveFromGUIState(GUIState& state)
{
    m_KeyboardControl = state.m_KeyboardControl;
    // Overwritten without a delete, which relies on LoadIntoGUIState having set both pointers to
    // null. The two calls belong in pairs.
    m_NamedControls = state.m_NamedControls;
    m_Windows = state.m_Windows;
    m_ShowKeyboardControl = state.m_OnGUIState.m_ShowKeyboardControl;
    state.m_NamedControls = nullptr;
    state.m_Windows = nullptr;
}

void GUIKeyboardState::EndFrame()
{
    if (m_Windows != nullptr)
        m_Windows->ReleaseScriptingObjects();
}

void GUIKeyboardState::Reset()
{
    // Focus, windows and names are dropped, but m_ShowKeyboardControl keeps its value.
    m_KeyboardControl = 0;
    delete m_Windows;
    m_Windows = nullptr;
    delete m_NamedControls;
    m_NamedControls = nullptr;
}

MultiFrameGUIState::MultiFrameGUIState() : m_KeyboardControl(0), m_NamedControls(nullptr), m_Windows(nullptr) {}

MultiFrameGUIState::~MultiFrameGUIState()
{
    Reset();
}

void MultiFrameGUIState::Reset()
{
    // Only the owned objects go; m_KeyboardControl keeps its value.
    delete m_Windows;
    m_Windows = nullptr;
    delete m_NamedControls;
    m_NamedControls = nullptr;
}

const IMGUI::NamedControl* MultiFrameGUIState::GetControlNamed(const std::string& name) const
{
    return m_NamedControls != nullptr ? m_NamedControls->GetControlNamed(name) : nullptr;
}

void MultiFrameGUIState::AddNamedControl(const std::string& name, int id, IMGUI::GUIWindow* window)
{
    if (m_NamedControls == nullptr)
        m_NamedControls = new IMGUI::NamedKeyControlList();
    // A control outside any window is stored with window -1, matching GetCurrentWindowID.
    m_NamedControls->AddNamedControl(name, id, window != nullptr ? window->m_ID : -1);
}

void MultiFrameGUIState::ClearNamedControls()
{
    // The list object itself stays for reuse, but pointers obtained from GetControlNamed are no
    // longer valid afterwards.
    if (m_NamedControls != nullptr)
        m_NamedControls->Clear();
}
