// The process-wide state all immediate-mode GUI code runs against: the event
// being processed, the settings scripts change through the GUI API, the clip
// stack, the windows, the keyboard focus, named controls, tooltips and the
// control-ID machinery.
//
// One input event runs the same OnGUI code several times (a layout pass, then
// the input or repaint pass). Every control asks for its ID with a hint in the
// same order in each pass; an ID list matches the hints by a forward scan
// from its last match, so every control gets the same ID in each pass and in
// later events, and the hot control (owning the mouse) and the keyboard
// control are recognised when the code runs again. The lists only grow: a GUI
// whose hint order changes keeps appending entries for as long as its owner
// lives. Main thread only, no locks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Engine/Input/InputEvent.h"
#include "Runtime/IMGUI/GUIClip.h"

class UTF16String;
namespace IMGUI
{
class GUIWindowState;
class GUIWindow;
}
class GUIState;

// How a control takes part in keyboard focus. Every value other than 0 and 2
// counts as focusable.
enum FocusType : int32_t
{
    kFocusNever = 0,
    kFocusKeyboard = 1,
    // Not focusable, and it takes no pending control name.
    kFocusPassive = 2
};

// Lives from its first request to the GUI's cleanup; never reset meanwhile.
struct EternalGUIState
{
    // The next control ID: permanent IDs and new list entries draw from it, so
    // no two controls ever get the same new ID.
    int m_UniqueID = 1;
    int m_HotControl = 0;
    bool m_AllowHover = true;

    int GetNextUniqueID() { return m_UniqueID++; }
};
EternalGUIState* GetEternalGUIState();

// The settings of one OnGUI call (reset at its start), and the pending control
// name and tooltips it sets.
struct OnGUIState
{
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf m_BackgroundColor = ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf m_ContentColor = ColorRGBAf(1, 1, 1, 1);
    int m_Enabled = 1;
    int m_Changed = 0;
    int m_Depth = 0;
    // Not reset per call: it travels between events with the master state.
    int m_ShowKeyboardControl = 1;
    std::string* m_NameOfNextKeyboardControl = nullptr;
    UTF16String* m_MouseTooltip = nullptr;
    UTF16String* m_KeyTooltip = nullptr;

    OnGUIState() = default;
    ~OnGUIState();
    OnGUIState(const OnGUIState&) = delete;
    OnGUIState& operator=(const OnGUIState&) = delete;

    void BeginOnGUI();
    void EndOnGUI();
    void SetNameOfNextKeyboardControl(const std::string& name);
    void ClearNameOfNextKeyboardControl();
    void SetMouseTooltip(const UTF16String& tooltip);
    void SetKeyTooltip(const UTF16String& tooltip);
};

// The control IDs of one script component or window, kept for its life.
class IDList
{
public:
    struct Entry
    {
        int hint;
        int id;
        bool isKeyboardFocusable;
        Rectf rect;
    };

    enum FocusSearch
    {
        kLookingForKeyboardControl = 1,
        kKeyboardControlWasLast = 2,
        kNextRecorded = 3
    };

    // Inline, so that script components can own their list without linking the GUI.
    IDList() : m_IDs(kMemDynamicArray), m_SearchIndex(0) { BeginOnGUI(); }

    void BeginOnGUI()
    {
        m_SearchIndex = 0;
        m_FirstKeyboardControl = m_LastKeyboardControl = m_PreviousKeyboardControl = m_NextKeyboardControl = -1;
        m_HasKeyboardControl = false;
        m_FocusSearch = kLookingForKeyboardControl;
    }
    int GetNext(GUIState& state, int hint, FocusType focus);
    int GetNext(GUIState& state, int hint, FocusType focus, const Rectf& rect);
    int CalculateNextFromHintList(GUIState& state, int hint, bool isKeyboardFocusable);
    static bool ShouldBeKeyboardControl(FocusType focus) { return focus != kFocusNever && focus != kFocusPassive; }
    bool GetRectOfControl(int id, Rectf& out) const;
    bool CanHaveKeyboardFocus(int id) const;
    void SetSearchIndex(int index);
    int GetSearchIndex() const { return m_SearchIndex; }
    size_t GetEntryCount() const { return m_IDs.size(); }

    int m_FocusSearch;
    int m_FirstKeyboardControl;
    int m_LastKeyboardControl;
    int m_PreviousKeyboardControl;
    int m_NextKeyboardControl;
    bool m_HasKeyboardControl;

private:
    int GetNextInternal(GUIState& state, int hint, FocusType focus, const Rectf* rect);

    dynamic_array<Entry> m_IDs;
    int m_SearchIndex;
};

// The GUI state of a script component: exactly one ID list.
class ObjectGUIState : public IDList
{
};

namespace IMGUI
{
struct NamedControl
{
    int ID;
    // -1 when the control is not inside a window.
    int windowID;
};

// Names of controls, ordered by byte-wise comparison. An ID carries at most one
// name, and a name refers to the latest ID it was given.
class NamedKeyControlList
{
public:
    void AddNamedControl(const std::string& name, int id, int windowID);
    // The first name in map order whose entry has the ID; empty when none.
    std::string GetNameOfControl(int id) const;
    const NamedControl* GetControlNamed(const std::string& name) const;
    void Clear() { m_Controls.clear(); }
    size_t GetCount() const { return m_Controls.size(); }

private:
    std::map<std::string, NamedControl> m_Controls;
};

// The event types as a control sees them (disabled GUI, mouse outside the
// clip, another control holding the mouse).
int GetEventType(const GUIState& state, const InputEvent& event);
int GetEventTypeForControl(const GUIState& state, const InputEvent& event, int controlID);
// The next focus of Tab cycling over the lists in order; 0 when none can take it.
int GetNextKeyboardControlID(const std::vector<IDList*>& lists, bool forward);
}  // namespace IMGUI

class GUIState
{
public:
    GUIState();
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    void BeginFrame(float pixelsPerPoint) { m_PixelsPerPoint = pixelsPerPoint; }
    void EndFrame() { m_PixelsPerPoint = 1.0f; }
    void BeginOnGUI(IDList& objectGUIState);
    void EndOnGUI();

    int GetControlID(int hint, FocusType focus);
    int GetControlID(int hint, FocusType focus, const Rectf& rect);
    int GetIDOfNamedControl(const std::string& name) const;
    std::string GetNameOfFocusedControl() const;
    void FocusKeyboardControl(const std::string& name);
    // Lets the managed master event hand its native event over first, then
    // copies the event into the current one.
    void SetEvent(const InputEvent& event);
    // The managed side's event becomes the current one (its storage).
    void Internal_SetManagedEvent(InputEvent* event);
    void CycleKeyboardFocus(const std::vector<IDList*>& lists, bool forward);

    // A new state holding everything of the global state; PopAndDelete puts it back.
    static GUIState* GetPushState();
    static void PopAndDelete(GUIState* saved);
    void MoveAllDataTo(GUIState& target, bool saving);

    InputEvent& GetCurrentEvent() { return *m_CurrentEvent; }
    const InputEvent& GetCurrentEvent() const { return *m_CurrentEvent; }
    // The window whose function runs, or -1.
    int GetCurrentWindowID() const;

    int m_KeyboardControl;
    IMGUI::NamedKeyControlList* m_NamedControls;
    IMGUI::GUIWindowState* m_Windows;
    OnGUIState m_OnGUIState;
    IDList* m_ObjectGUIState;
    GUIClipState m_ClipState;
    int m_MouseUsed;
    EternalGUIState* m_EternalGUIState;
    InputEvent* m_CurrentEvent;
    InputEvent m_BackupEvent;
    bool m_OwnsCurrentEvent;
    int m_OnGUIDepth;
    float m_PixelsPerPoint;
    // A strong handle of the managed master event whose native event is the
    // current one, so the collector never frees the storage the state reads.
    uint32_t m_MasterEventHandle;

private:
    int AttachPendingName(int id, FocusType focus);
};

GUIState& GetGUIState();
GUIState* GetGUIStatePtr();
void InitGUIState();
void CleanupGUIState();

// The keyboard focus, named controls and windows kept between events.
class GUIKeyboardState
{
public:
    GUIKeyboardState();
    ~GUIKeyboardState();
    GUIKeyboardState(const GUIKeyboardState&) = delete;
    GUIKeyboardState& operator=(const GUIKeyboardState&) = delete;

    void LoadIntoGUIState(GUIState& state);
    void SaveFromGUIState(GUIState& state);
    void EndFrame();
    void Reset();

    int m_KeyboardControl;
    int m_ShowKeyboardControl;
    IMGUI::GUIWindowState* m_Windows;
    IMGUI::NamedKeyControlList* m_NamedControls;
};

// The same kinds of data kept for several frames.
class MultiFrameGUIState
{
public:
    MultiFrameGUIState();
    ~MultiFrameGUIState();
    MultiFrameGUIState(const MultiFrameGUIState&) = delete;
    MultiFrameGUIState& operator=(const MultiFrameGUIState&) = delete;

    void Reset();
    const IMGUI::NamedControl* GetControlNamed(const std::string& name) const;
    void AddNamedControl(const std::string& name, int id, IMGUI::GUIWindow* window);
    void ClearNamedControls();

    int m_KeyboardControl;
    IMGUI::NamedKeyControlList* m_NamedControls;
    IMGUI::GUIWindowState* m_Windows;
};
