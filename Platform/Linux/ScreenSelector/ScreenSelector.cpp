/*
 * Asks the player for a resolution, a quality level, windowed mode and input bindings, and hands
 * the choice on to be stored. ScreenSelector loads the stored preferences, then loops: wait for
 * events, change its members and mark itself dirty, redraw. A click on a binding nests a second
 * loop, in which PollCapture passes SDL events to the input manager until a key or an axis
 * answers. Both loops drain the one SDL event queue, so the large dialog stands still while a
 * capture runs. Run comes back after Play!, or at once when no window can be made; other ways out
 * end the process.
 */
#include "Platform/Linux/ScreenSelector/ScreenSelector.h"

// The engine's and SDL's headers come before the X headers, whose macros
// (None, Status, Bool) would otherwise reach them.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/Linux/Player/QuitSignals.h"
#include "Platform/Linux/ScreenSelector/DialogCanvas.h"
#include "Platform/Linux/ScreenSelector/InputConfiguration.h"
#include "Platform/Linux/Window/JoystickInput.h"
#include "Platform/Linux/Window/KeyboardInput.h"
#include "Platform/Linux/Window/ScreenManagerLinux.h"
#include "Platform/Linux/Window/WindowInput.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Runtime/Engine/Settings/QualitySettings.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

// The extern declaration in the header gives this constant external linkage; const alone would
// keep it local to this translation unit.
const char* const kKeyConfigTitle = "Input Configuration";

namespace
{
using namespace ScreenSelectorLayout;

constexpr DialogColor kBackground = 0xECECEC;
constexpr DialogColor kListBackground = 0xFFFFFF;
constexpr DialogColor kSelection = 0x3875D7;
constexpr DialogColor kBorder = 0x9A9A9A;
constexpr DialogColor kTextColor = 0x202020;
constexpr DialogColor kSelectedText = 0xFFFFFF;
constexpr DialogColor kButton = 0xDADADA;
constexpr DialogColor kHeader = 0xD4D4D4;
// How long one wait for events lasts, so that the dialog notices a quit
// signal and a window destroyed from outside.
constexpr int kEventWaitMilliseconds = 50;

// Ends the process from any depth, a running capture included. exit does not unwind the stack, so
// the destructors of the selector and of the small window do not run.
[[noreturn]] void EndWithoutPlaying(const char* why)
{
    printf_console("The configuration dialog %s: quitting\n", why);
    fflush(stdout);
    fflush(stderr);
    exit(1);
}

// A dialog's window, centred, shown only once its surface exists: SDL can make
// a window again for its first surface (one the GL driver can draw into), so a
// window shown at once would appear and be replaced a moment later, and a
// click or close request that found the first one would reach nobody.
SDL_Window* CreateDialogWindow(const char* title, int width, int height)
{
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_HIDDEN);
    if (window == nullptr)
        return nullptr;
    SDL_GetWindowSurface(window);
    SDL_ShowWindow(window);
    return window;
}

// The small modal window that asks for a key or an axis, with a moving bar
// while it waits.
class KeyConfigWindow
{
public:
    // A failed window leaves the object usable: GetID gives 0, Draw does nothing, and a capture
    // can still be answered.
    explicit KeyConfigWindow(const std::string& label) : m_Label(label), m_Canvas(kKeyWindowWidth, kKeyWindowHeight)
    {
        m_Window = CreateDialogWindow(kKeyConfigTitle, kKeyWindowWidth, kKeyWindowHeight);
        if (m_Window == nullptr)
        {
            printf("Can't show input window\n");
            return;
        }
        // SDL sends key events to the window with the keyboard focus, so the small window asks for
        // it as soon as it is shown.
        SDL_RaiseWindow(m_Window);
        SDL_SetWindowInputFocus(m_Window);
        Draw();
    }
    ~KeyConfigWindow()
    {
        if (m_Window != nullptr)
            SDL_DestroyWindow(m_Window);
    }
    // A copy would destroy the same SDL window a second time.
    KeyConfigWindow(const KeyConfigWindow&) = delete;
    KeyConfigWindow& operator=(const KeyConfigWindow&) = delete;

    // SDL never gives a window the ID 0, so without a window no close event matches.
    uint32_t GetID() const { return m_Window != nullptr ? SDL_GetWindowID(m_Window) : 0; }

    void Draw()
    {
        if (m_Window == nullptr)
            return;
        m_Canvas.Fill({0, 0, kKeyWindowWidth, kKeyWindowHeight}, kBackground);
        m_Canvas.Text(16, 18, m_Label, kTextColor);
        const DialogRect bar = {16, 52, kKeyWindowWidth - 32, 12};
        m_Canvas.Fill(bar, kListBackground);
        m_Canvas.Frame(bar, kBorder);
        // The block's place comes from the clock alone, so no state is kept between draws. The bar
        // is 420 - 32 = 388 wide and the block 388 / 5 = 77; the offset runs from 0 to 310, one
        // pixel every 8 ms, and then starts again from the left. At 310 the block ends exactly at
        // the bar's right edge.
        const int block = bar.width / 5;
        const int offset = static_cast<int>((SDL_GetTicks() / 8) % static_cast<uint32_t>(bar.width - block));
        m_Canvas.Fill({bar.x + 1 + offset, bar.y + 1, block, bar.height - 2}, kSelection);
        m_Canvas.Present(m_Window);
    }

private:
    std::string m_Label;
    DialogCanvas m_Canvas;
    SDL_Window* m_Window = nullptr;
};

// One pass of a capture: the input manager's frame ends, the events so far
// reach the input manager as in a frame of the game, then the per-frame
// device reads. False when the small window was closed (or the process asked
// to quit).
bool PollCapture(KeyConfigWindow& window)
{
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return false;
    // The frame is ended before the new events are read, not after, so that what this pass records
    // is still there when the caller looks at the input manager.
    input->InputEndFrame();
    SDL_Event event;
    // Only the first fetch waits, for at most 16 ms; the rest empty the queue without waiting. An
    // idle capture therefore still redraws its moving bar about sixty times a second.
    bool waited = false;
    while (waited ? SDL_PollEvent(&event) != 0 : SDL_WaitEventTimeout(&event, 16) != 0)
    {
        waited = true;
        if (event.type == SDL_QUIT)
            EndWithoutPlaying("was asked to quit");
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE && event.window.windowID == window.GetID())
            return false;
        // The joystick code is offered the event first; what it does not take goes on to
        // DidSendEvent.
        if (!DidSendJoystickEvent(event))
            DidSendEvent(event);
    }
    // Run's own check for the signal cannot be reached while a capture is running, so it is
    // repeated here in each pass.
    if (TakeQuitSignal() != 0)
        EndWithoutPlaying("received a quit signal");
    InputReadMouseState();
    InputReadMousePosition();
    InputReadKeyboardState();
    InputReadJoysticks();
    window.Draw();
    return true;
}

// The capture's answer is a key that goes down after it began: the keys held
// as it begins (an Alt still down from the start, say) are not taken until
// they were let go, and a key pressed meanwhile is the answer at once, so a
// quick key is not lost while another is still held.
struct CaptureStart
{
    // Filled once by BeginCapture and only read afterwards: a key let go and pressed again still
    // counts as held from the start until released is true.
    std::vector<int> held;
    // Turns true when none of the held keys is down any more, and then stays true.
    bool released = false;
};

CaptureStart BeginCapture(const InputManager& input)
{
    CaptureStart start;
    for (int key = 1; key < kKeyCount; ++key)
        if (input.GetKey(key))
            start.held.push_back(key);
    // With nothing held the first phase of CaptureAnswer is skipped altogether.
    start.released = start.held.empty();
    return start;
}

// After one pass: the key that answers, or -1.
int CaptureAnswer(const InputManager& input, CaptureStart& start)
{
    // Until the held keys are let go, only keys outside that list can answer. With Return still
    // down and K pressed, held contains Return alone, so K is returned while Return is passed
    // over.
    if (!start.released)
    {
        // In the pass where the last held key goes up, the scan below still runs, so a key pressed
        // in that same pass is not missed. ConfigureButton takes over from the next pass.
        start.released = std::none_of(start.held.begin(), start.held.end(), [&](int key) { return input.GetKey(key); });
        // Codes from kKeyJoystickButton0 up to, but not including, kKeyJoystick1Button0 are passed
        // over, so this phase never returns one of them.
        for (int key = 1; key < kKeyCount; ++key)
            if (input.GetKeyDown(key) && std::find(start.held.begin(), start.held.end(), key) == start.held.end() &&
                (key < kKeyJoystickButton0 || key >= kKeyJoystick1Button0))
                return key;
        return -1;
    }
    // ConfigureButton writes the key through its argument, which counts only when the call returns
    // true.
    int key = 0;
    return input.ConfigureButton(key) ? key : -1;
}

// Holds the player's choices in members until Save hands them on. Bindings do not wait for that:
// EditInputCell passes each one to the input manager as soon as it is captured.
class ScreenSelector
{
public:
    explicit ScreenSelector(const std::string& title) : m_Title(title), m_Canvas(kWindowWidth, kWindowHeight) {}

    void Run()
    {
        Open();
        if (m_Window == nullptr)
        {
            // Without a window nothing is saved, and the preferences stay as they were.
            printf_console("Couldn't load Screen selector nib!\n");
            return;
        }
        while (!m_PlayPressed)
        {
            // The wait ends after 50 ms even without events, so the signal check below comes round
            // regularly. Once an event arrives the whole queue is emptied before drawing, so a
            // burst of wheel steps costs one redraw. Handling stops as soon as Play! is pressed.
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, kEventWaitMilliseconds) != 0)
            {
                do
                    Handle(event);
                while (!m_PlayPressed && SDL_PollEvent(&event) != 0);
            }
            if (TakeQuitSignal() != 0)
                EndWithoutPlaying("received a quit signal");
            if (m_Dirty && !m_PlayPressed)
                Draw();
        }
        Close();
    }

private:
    void Open()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        if (screen != nullptr)
            m_Resolutions = screen->GetResolutions(0, false);
        // With no stored size the search is for 0 x 0.
        m_ResolutionRow = ScreenManager::FindClosestResolution(m_Resolutions, PlayerPrefs::GetInt(kPrefsScreenWidth, 0),
                                                               PlayerPrefs::GetInt(kPrefsScreenHeight, 0));
        ScrollToShow(m_ResolutionRow, m_ResolutionFirst, kResolutionList);
        // The preference stores fullscreen and the box shows the opposite, so with nothing stored
        // the box starts ticked.
        m_Windowed = PlayerPrefs::GetInt(kPrefsScreenFullscreen, 0) == 0;
        m_OnlyWithAlt = PlayerPrefs::GetInt(kPrefsPressAltToDisplay, 0) != 0;
        if (QualitySettings* quality = GetQualitySettingsPtr())
            m_QualityNames = quality->GetQualitySettingsNames();
        // The names must be loaded by now, as their count goes into turning the stored level into
        // a row.
        m_QualityRow = QualityCellForStoredLevel(PlayerPrefs::GetInt(kPrefsGraphicsQuality, 0), static_cast<int>(m_QualityNames.size()));
        ScrollToShow(m_QualityRow, m_QualityFirst, kQualityList);
        // A dialog's buttons answer the click that gives it the focus (SDL
        // would drop a click that comes within 10 ms of the focus).
        const char* clickThrough = SDL_GetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
        // Copied into a string before SDL_SetHint replaces the value, since SDL's pointer need not
        // stay valid after that.
        m_PreviousClickThrough = clickThrough != nullptr ? clickThrough : "";
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        m_Window = CreateDialogWindow(m_Title.c_str(), kWindowWidth, kWindowHeight);
        if (m_Window == nullptr)
            return;
        Draw();
    }

    void Close()
    {
        // The window has to live until here because Save asks SDL which display it is on.
        SDL_DestroyWindow(m_Window);
        m_Window = nullptr;
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, m_PreviousClickThrough.empty() ? nullptr : m_PreviousClickThrough.c_str());
        // What the dialog's clicks and keys left behind is not the game's input.
        ResetInput();
        GetGUIEventManager().ClearEvents();
    }

    // Scrolls by the least that brings the row into view. With 10 visible rows from 0, row 14
    // gives first = 14 - 10 + 1 = 5, so rows 5 to 14 show. A negative row means no selection and
    // moves nothing.
    static void ScrollToShow(int row, int& first, const DialogRect& list)
    {
        const int visible = VisibleRows(list);
        if (row < 0)
            return;
        if (row < first)
            first = row;
        else if (row >= first + visible)
            first = row - visible + 1;
    }

    // The upper limit is applied before the lower one, so that a list shorter than its box stays
    // at 0: 4 rows in a box of 10 give a limit of -6, which max raises to 0. With 15 rows, first 3
    // and delta 4, the result is 5.
    static void Scroll(int& first, int delta, int rows, const DialogRect& list)
    {
        first = std::max(0, std::min(first + delta, rows - VisibleRows(list)));
    }

    void Handle(const SDL_Event& event)
    {
        switch (event.type)
        {
        // No break is needed, as EndWithoutPlaying does not return.
        case SDL_QUIT: EndWithoutPlaying("was asked to quit");
        case SDL_WINDOWEVENT:
            // Events of the capture's small window can still be queued after it is gone; they must
            // not close or redraw this one.
            if (event.window.windowID != SDL_GetWindowID(m_Window))
                break;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                EndWithoutPlaying("was closed");
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !m_HadFocus)
            {
                // From here on the window system's focus changes are behind
                // it: a click that came with them could be lost.
                m_HadFocus = true;
                printf_console("The configuration dialog waits for the player's choice\n");
            }
            // Being uncovered or shown again also arrives as a window event, so any of them causes
            // a repaint.
            m_Dirty = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID == SDL_GetWindowID(m_Window) && event.button.button == SDL_BUTTON_LEFT)
                Click(event.button.x, event.button.y);
            break;
        case SDL_MOUSEWHEEL: Wheel(event.wheel.y); break;
        case SDL_KEYDOWN: Key(event.key.keysym.sym); break;
        default: break;
        }
    }

    void Wheel(int delta)
    {
        // The wheel event is used only for its amount; the pointer's position is asked for
        // separately and picks the list to scroll. The selected row does not change.
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        // SDL counts a turn away from the user as positive, which should show earlier rows: y = 1
        // becomes -1 and first goes down by one.
        const int rows = -delta;
        if (kResolutionList.Contains(x, y))
            Scroll(m_ResolutionFirst, rows, static_cast<int>(m_Resolutions.size()), kResolutionList);
        else if (kQualityList.Contains(x, y))
            Scroll(m_QualityFirst, rows, static_cast<int>(m_QualityNames.size()), kQualityList);
        else if (kInputTable.Contains(x, y))
            Scroll(m_InputFirst, rows, InputRows(), kInputTable);
        m_Dirty = true;
    }

    // The resolution table's keys: Return or Enter plays, the arrows move the row.
    void Key(SDL_Keycode key)
    {
        // From no selection (-1), Down picks row 0 if the list has one. At either end the row
        // stays where it is.
        const int count = static_cast<int>(m_Resolutions.size());
        if (key == SDLK_RETURN || key == SDLK_KP_ENTER)
            Play();
        else if (key == SDLK_DOWN && m_ResolutionRow + 1 < count)
            ++m_ResolutionRow;
        else if (key == SDLK_UP && m_ResolutionRow > 0)
            --m_ResolutionRow;
        // Brings the selected row back into view even when the wheel had scrolled it away.
        ScrollToShow(m_ResolutionRow, m_ResolutionFirst, kResolutionList);
        m_Dirty = true;
    }

    void Click(int x, int y)
    {
        m_Dirty = true;
        // RowAt knows nothing of the list's length, so a click on the blank part below the last
        // row gives an index past the end; it is checked before use and the click is then spent.
        // In the resolution list, which starts at y = 30, a click at y = 95 with first row 3 gives
        // 3 + 65 / 20 = 6.
        int row = RowAt(kResolutionList, m_ResolutionFirst, x, y);
        if (row >= 0)
        {
            if (row < static_cast<int>(m_Resolutions.size()))
                m_ResolutionRow = row;
            return;
        }
        row = RowAt(kQualityList, m_QualityFirst, x, y);
        if (row >= 0)
        {
            if (row < static_cast<int>(m_QualityNames.size()))
                m_QualityRow = row;
            return;
        }
        if (kWindowedBox.Contains(x, y))
            m_Windowed = !m_Windowed;
        else if (kOnlyWithAltBox.Contains(x, y))
            m_OnlyWithAlt = !m_OnlyWithAlt;
        else if (kPlayButton.Contains(x, y))
            Play();
        else if (kSaveAndQuitButton.Contains(x, y))
        {
            Save();
            EndWithoutPlaying("saved and quit");
        }
        else if (kQuitButton.Contains(x, y))
            EndWithoutPlaying("quit");
        else if ((row = RowAt(kInputTable, m_InputFirst, x, y)) >= 0)
            EditInputCell(row, InputColumnAt(x));
    }

    int InputRows() const
    {
        InputManager* input = GetInputManagerPtr();
        return input != nullptr ? GetInputRowCount(*input) : 0;
    }

    // A click on a binding cell asks for the new binding; the name column and
    // rows without an axis are not edited.
    void EditInputCell(int row, int column)
    {
        // GetRowAxis also reports through negative which of the axis's two descriptive names the
        // row stands for; the key prompt shows that name.
        InputManager* input = GetInputManagerPtr();
        bool negative = false;
        InputAxis* axis = input != nullptr ? GetRowAxis(*input, row, negative) : nullptr;
        if (axis == nullptr || column <= kInputColumnName)
            return;
        // A joystick axis has one binding per row, so either binding column changes the same one.
        // For keys the column decides which binding is replaced. Both captures block until
        // answered, and a cancelled one leaves the binding as it was.
        if (axis->m_Kind == InputAxis::kKindJoystickAxis)
        {
            int joystick = 0, number = 0;
            if (GetConfigureJoyAxis(axis->GetName(), joystick, number))
                StoreJoystickBinding(*input, row, joystick, number);
        }
        else if (axis->m_Kind == InputAxis::kKindKeyOrButton)
        {
            const int key = GetConfigureButton(axis->GetDescriptiveName(negative));
            if (key >= 0)
                StoreKeyBinding(*input, row, static_cast<InputColumn>(column), key);
        }
        m_Dirty = true;
    }

    // The flag ends both of Run's loops. Save runs here, while the window still exists.
    void Play()
    {
        m_PlayPressed = true;
        Save();
    }

    void Save()
    {
        ScreenSelectorChoice choice;
        choice.resolutionRow = m_ResolutionRow;
        choice.windowed = m_Windowed;
        choice.qualityLevel = m_QualityRow;
        choice.onlyWithAlt = m_OnlyWithAlt;
        // The game opens on the display the dialog was moved to.
        const int display = SDL_GetWindowDisplayIndex(m_Window);
        // SDL gives a negative index when it cannot tell the display; the screen manager's setting
        // is then left alone.
        ScreenManagerLinux* screen = GetScreenManagerLinux();
        if (display >= 0 && screen != nullptr)
            screen->SetDisplayIndex(display);
        // The chosen row is an index, so it must go together with the very list it was picked
        // from.
        SaveScreenSelectorChoice(m_Resolutions, choice);
    }

    void DrawList(const DialogRect& list, const std::vector<std::string>& rows, int first, int selected)
    {
        m_Canvas.Fill(list, kListBackground);
        for (int row = first; row < static_cast<int>(rows.size()) && row < first + VisibleRows(list); ++row)
        {
            const DialogRect rect = RowRect(list, first, row);
            if (row == selected)
                m_Canvas.Fill(rect, kSelection);
            m_Canvas.Text(rect.x + 6, rect.y + 3, rows[row], row == selected ? kSelectedText : kTextColor, rect);
        }
        // Framed last, because the selection's fill spans the full width of the list and would
        // cover the border.
        m_Canvas.Frame(list, kBorder);
    }

    void DrawCheckBox(const DialogRect& where, const char* label, bool on)
    {
        // The rectangle passed in is the whole clickable area, label included; the box itself is
        // centred in its height. For a height of 20 and a box of 14 it sits 3 pixels down.
        const DialogRect box = {where.x, where.y + (where.height - kCheckBoxSize) / 2, kCheckBoxSize, kCheckBoxSize};
        m_Canvas.Fill(box, kListBackground);
        m_Canvas.Frame(box, kBorder);
        if (on)
            m_Canvas.Fill({box.x + 3, box.y + 3, box.width - 6, box.height - 6}, kSelection);
        m_Canvas.Text(box.x + kCheckBoxSize + 6, where.y + 3, label, kTextColor);
    }

    void DrawButton(const DialogRect& button, const char* label)
    {
        m_Canvas.Fill(button, kButton);
        m_Canvas.Frame(button, kBorder);
        // Centres the label by its measured width: a text 30 pixels wide in a button of 100 starts
        // 35 pixels in.
        m_Canvas.Text(button.x + (button.width - m_Canvas.TextWidth(label)) / 2, button.y + 7, label, kTextColor, button);
    }

    void DrawInputTable()
    {
        m_Canvas.Fill(kInputHeader, kHeader);
        const char* const headings[] = {"Input", "Primary", "Alternative"};
        for (int column = 0; column < 3; ++column)
        {
            // Only the cell's x is used, so that headings line up with the columns below: 12, 248
            // and 398.
            const DialogRect cell = InputCellRect(0, 0, column);
            m_Canvas.Text(cell.x + 6, kInputHeader.y + 3, headings[column], kTextColor);
        }
        m_Canvas.Frame(kInputHeader, kBorder);
        m_Canvas.Fill(kInputTable, kListBackground);
        InputManager* input = GetInputManagerPtr();
        const int rows = InputRows();
        for (int row = m_InputFirst; input != nullptr && row < rows && row < m_InputFirst + VisibleRows(kInputTable); ++row)
            for (int column = 0; column < 3; ++column)
            {
                const DialogRect cell = InputCellRect(m_InputFirst, row, column);
                m_Canvas.Text(cell.x + 6, cell.y + 3, GetInputCellText(*input, row, static_cast<InputColumn>(column)), kTextColor, cell);
                // A line one pixel wide at the left edge of each binding column, drawn row by row,
                // so it ends with the last row shown.
                if (column > 0)
                    m_Canvas.Fill({cell.x, cell.y, 1, cell.height}, kHeader);
            }
        m_Canvas.Frame(kInputTable, kBorder);
    }

    void Draw()
    {
        // The whole window is painted afresh each time, background first, so nothing of the
        // earlier state has to be erased. Present comes last, when all parts are on the canvas.
        m_Dirty = false;
        m_Canvas.Fill({0, 0, kWindowWidth, kWindowHeight}, kBackground);
        m_Canvas.Text(kResolutionLabel.x, kResolutionLabel.y + 3, "Screen resolution", kTextColor);
        // Built in the order of m_Resolutions, so that the selected row means the same in both
        // lists.
        std::vector<std::string> resolutions;
        for (const Resolution& resolution : m_Resolutions)
            resolutions.push_back(std::to_string(resolution.width) + " x " + std::to_string(resolution.height));
        DrawList(kResolutionList, resolutions, m_ResolutionFirst, m_ResolutionRow);
        DrawCheckBox(kWindowedBox, "Windowed", m_Windowed);
        m_Canvas.Text(kQualityLabel.x, kQualityLabel.y + 3, "Graphics quality", kTextColor);
        DrawList(kQualityList, m_QualityNames, m_QualityFirst, m_QualityRow);
        DrawCheckBox(kOnlyWithAltBox, "Show this dialog only while Alt is held", m_OnlyWithAlt);
        m_Canvas.Text(kInputLabel.x, kInputLabel.y + 3, "Input: click a binding, then press its key or move its axis", kTextColor);
        DrawInputTable();
        DrawButton(kPlayButton, "Play!");
        DrawButton(kSaveAndQuitButton, "Save and Quit");
        DrawButton(kQuitButton, "Quit");
        m_Canvas.Present(m_Window);
    }

    std::string m_Title;
    DialogCanvas m_Canvas;
    SDL_Window* m_Window = nullptr;
    std::vector<Resolution> m_Resolutions;
    // Index into m_Resolutions; -1 while nothing is selected.
    int m_ResolutionRow = -1;
    // First visible row, moved by Scroll and ScrollToShow independently of the selection.
    int m_ResolutionFirst = 0;
    bool m_Windowed = false;
    bool m_OnlyWithAlt = false;
    std::vector<std::string> m_QualityNames;
    int m_QualityRow = 0;
    int m_QualityFirst = 0;
    int m_InputFirst = 0;
    bool m_PlayPressed = false;
    // Set by the event handlers and cleared by Draw, which Run calls once per batch of events.
    bool m_Dirty = true;
    // Stays true after the first focus, so the waiting message is logged once.
    bool m_HadFocus = false;
    std::string m_PreviousClickThrough;
};
}  // namespace

void ShowScreenSelector(const char* title)
{
    // A null title becomes an empty one, as std::string must not be built from a null pointer.
    ScreenSelector selector(title != nullptr ? title : "");
    selector.Run();
}

int GetConfigureButton(const std::string& name)
{
    // The window is a local, so each return below also takes it off the screen.
    KeyConfigWindow window("Press the button or key for \"" + name + "\"");
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return -1;
    CaptureStart start = BeginCapture(*input);
    for (;;)
    {
        if (!PollCapture(window))
            return -1;
        // Asked once after each pass, since the presses belong to the frame that pass has just
        // read.
        const int key = CaptureAnswer(*input, start);
        if (key >= 0)
            return key;
    }
}

bool GetConfigureJoyAxis(const std::string& name, int& joystick, int& axis)
{
    KeyConfigWindow window("Move the Joystick Axis for \"" + name + "\" or press escape.");
    InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return false;
    // The sticks' positions once the keys held as it began were let go.
    CaptureStart start = BeginCapture(*input);
    // CaptureAnswer is called here only to update released; a key it returns is ignored, as only
    // an axis can answer.
    while (!start.released)
    {
        if (!PollCapture(window))
            return false;
        CaptureAnswer(*input, start);
    }
    // Axes are compared with where they stood at this moment, so a stick or pedal that rests off
    // centre is not taken for a move.
    const JoystickSnapshot snapshot = TakeJoystickSnapshot(*input);
    const int escape = StringToKey("escape");
    for (;;)
    {
        // Tested at the start of each turn, while the cancel keys are tested right after the pass.
        // When both come in one pass, the cancel wins.
        if (FindMovedJoystickAxis(*input, snapshot, joystick, axis))
            return true;
        if (!PollCapture(window))
            return false;
        // Being down is enough to cancel. That is why the keys held at the start had to be let go
        // first: a left button still down from the click that opened the window would cancel at
        // once.
        if (input->GetKey(escape) || input->GetKey(kKeyMouse0))
            return false;
    }
}

bool IsAltKeyHeld()
{
    // The name is null when SDL's video is not initialised; SDL's own modifier state is then used.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && strcmp(driver, "x11") == 0)
    {
        // A connection of its own, opened for this one question and closed again. If the server
        // cannot be reached, the SDL answer below is used.
        if (Display* display = XOpenDisplay(nullptr))
        {
            char keys[32] = {};
            XQueryKeymap(display, keys);
            bool held = false;
            for (KeySym symbol : {XK_Alt_L, XK_Alt_R})
            {
                const KeyCode code = XKeysymToKeycode(display, symbol);
                // The key map has one bit per key code, 256 bits in 32 bytes: code 108 is bit 4 of
                // byte 13. Code 0 means that no key on this keyboard carries the symbol.
                held = held || (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0);
            }
            XCloseDisplay(display);
            return held;
        }
    }
    return (SDL_GetModState() & KMOD_ALT) != 0;
}
