// GUI windows: each names itself by an integer ID in a script's OnGUI, with its
// rectangle, window function (a managed delegate), title and style. A window
// lives as long as some script shows it in every layout pass; the GUI manager
// hands each event to the windows among the scripts (BeginWindows), lays them
// out and draws them back to front (EndWindows), and draws a modal window on
// top of everything. Windows keep their own control-ID list, can be dragged,
// focused and brought to the front or back. Main thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"

typedef struct _MonoObject MonoObject;
class GUIStyle;

namespace IMGUI
{
class GUIWindow
{
public:
    GUIWindow(int id);
    ~GUIWindow();
    GUIWindow(const GUIWindow&) = delete;
    GUIWindow& operator=(const GUIWindow&) = delete;

    // Runs the window function for the current event (drawing the frame first
    // during repaint).
    void OnGUI(GUIState& state);
    void ReleaseScriptingObjects();
    // The managed style's native style; null when released or none.
    GUIStyle* GetStyle() const;

    int m_ID;
    IDList m_ObjectGUIState;
    Rectf m_Position;
    int m_Depth;
    GUIContent m_Title;
    bool m_Used;
    bool m_Moved;
    bool m_ForceRect;
    uint32_t m_Delegate;
    uint32_t m_Skin;
    uint32_t m_Style;
    ColorRGBAf m_Color;
    ColorRGBAf m_BackgroundColor;
    ColorRGBAf m_ContentColor;
    Matrix4x4f m_Matrix;
    bool m_Enabled;
};

class GUIWindowState
{
public:
    GUIWindowState();
    ~GUIWindowState();
    GUIWindowState(const GUIWindowState&) = delete;
    GUIWindowState& operator=(const GUIWindowState&) = delete;

    // The list window, then the modal window, with the ID.
    GUIWindow* GetWindow(int id);
    // By depth, lower first; equal depths keep their list order. Every depth then
    // becomes the window's index.
    void SortWindows();
    GUIWindow* FindWindowUnderMouse(GUIState& state);
    void ReleaseScriptingObjects();

    dynamic_array<GUIWindow*> m_WindowList;
    int m_FocusedWindow;
    bool m_SortNeeded;
    GUIWindow* m_CurrentWindow;
    GUIWindow* m_ModalWindow;
};

struct GUIStatePropertiesCache
{
    Matrix4x4f m_Matrix;
    ColorRGBAf m_Color;
    ColorRGBAf m_ContentColor;
    ColorRGBAf m_BackgroundColor;
    int m_Enabled;
};
void CacheGUIStateProperties(GUIState& state, GUIStatePropertiesCache& cache);
void RestoreGUIStateProperties(GUIState& state, InputEvent& event, const GUIStatePropertiesCache& cache);

// The managed style object carries its native style in the field "m_Ptr".
GUIStyle* NativeStyleOfManagedStyle(MonoObject* style);

Rectf DoWindow(GUIState& state, int id, const Rectf& rect, MonoObject* function, GUIContent& title, MonoObject* style, MonoObject* skin,
               bool forceRect, bool modal);
void DragWindow(GUIState& state, const Rectf& dragRect);
void BeginWindows(GUIState& state, bool setupClip, bool ignoreModal);
void EndWindows(GUIState& state, bool ignoreModal);
void RepaintModalWindow(GUIState& state);
GUIWindow* GetFocusedWindow(GUIState& state);
void FocusWindow(GUIState& state, int id);
void BringWindowToFront(GUIState& state, int id);
void BringWindowToBack(GUIState& state, int id);
void MoveWindowFromLayout(GUIState& state, int id, const Rectf& rect);
Rectf GetWindowRect(GUIState& state, int id);
Rectf GetWindowsBounds(GUIState& state);
bool SortTwoWindows(const GUIWindow* a, const GUIWindow* b);

extern Vector2f s_DragStartPos;
extern Vector2f s_DragStartSize;
}  // namespace IMGUI
