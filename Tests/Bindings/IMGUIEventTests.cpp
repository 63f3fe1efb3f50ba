// OnGUI scripts compiled by mcs, run by the GUI manager on events queued as the
// window system queues them: the order of the passes among scripts and
// windows, control IDs across passes and events, Tab cycling, clicks, window
// focus, dragging and modality, and scripts that throw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIWindows/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Bindings/IMGUITestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
struct ProbeSettings
{
    const char* label = "s";
    int depth = 1;
    bool window = false;
    bool modal = false;
    int controls = 0;
    bool insertControl = false;
    bool button = false;
    bool throws = false;
    bool nestedWindow = false;
    bool secondModal = false;
    bool hostile = false;
    int manyWindows = 0;
    bool leavesGroup = false;
};

void SetField(MonoObject* instance, const char* name, void* value)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name);
    ASSERT_NE(nullptr, field) << name;
    mono_field_set_value(instance, field, value);
}

void SetBool(MonoObject* instance, const char* name, bool value)
{
    uint8_t byte = value ? 1 : 0;
    SetField(instance, name, &byte);
}

class IMGUIEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_OwnScreen = StartGUIRuntime();
        CallProbe("GUIKeyboardControl");
        Trace();
    }

    void TearDown() override
    {
        DestroyScripts();
        if (m_OwnScreen)
            ReleaseScreenManager();
        m_OwnScreen = false;
    }

    // The scripts, their windows and the focus go; the queue empties.
    void DestroyScripts()
    {
        for (Vezod::GameObject* gameObject : m_Objects)
            Scripting::DestroyObjectFromScriptingImmediate(gameObject);
        m_Objects.clear();
        GetGUIManager().GetMasterGUIState().Reset();
        GetGUIEventManager().ClearEvents();
        Trace();
    }

    MonoObject* AddScript(const ProbeSettings& settings)
    {
        Vezod::GameObject& gameObject = NewGameObject(settings.label);
        m_Objects.push_back(&gameObject);
        MonoObject* instance = MonoAddComponentWithType(gameObject, TypeObjectOf(ProbeClass("GUIProbe")));
        EXPECT_NE(nullptr, instance);
        if (instance == nullptr)
            return nullptr;
        SetField(instance, "label", mono_string_new(mono_domain_get(), settings.label));
        int depth = settings.depth;
        SetField(instance, "depth", &depth);
        int controls = settings.controls;
        SetField(instance, "controls", &controls);
        SetBool(instance, "window", settings.window);
        SetBool(instance, "modal", settings.modal);
        SetBool(instance, "insertControl", settings.insertControl);
        SetBool(instance, "button", settings.button);
        SetBool(instance, "throws", settings.throws);
        SetBool(instance, "nestedWindow", settings.nestedWindow);
        SetBool(instance, "secondModal", settings.secondModal);
        SetBool(instance, "hostile", settings.hostile);
        SetBool(instance, "leavesGroup", settings.leavesGroup);
        int manyWindows = settings.manyWindows;
        SetField(instance, "manyWindows", &manyWindows);
        return instance;
    }

    static std::string Trace() { return CallProbe("GUITraceTake"); }

    static InputEvent Mouse(int type, float x, float y) { return GUIMouseEvent(type, x, y); }

    static InputEvent Key(uint16_t character, int modifiers = 0)
    {
        InputEvent event;
        event.type = InputEvent::kKeyDown;
        event.character = character;
        event.keycode = character;
        event.modifiers = modifiers;
        return event;
    }

    // Queues the events as the window system does, dispatches them, repaints
    // and empties the queue as the frame's end does.
    static void Frame(const std::vector<InputEvent>& events, bool repaint = true)
    {
        for (const InputEvent& event : events)
            GetGUIEventManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
        if (repaint)
            GetGUIManager().Repaint();
        GetGUIEventManager().ClearEvents();
    }

    std::vector<Vezod::GameObject*> m_Objects;
    bool m_OwnScreen = false;
};

// The words of the trace that start with the prefix.
std::vector<std::string> Words(const std::string& trace, const std::string& prefix = "")
{
    std::vector<std::string> words;
    size_t start = 0;
    while (start < trace.size())
    {
        size_t end = trace.find(' ', start);
        if (end == std::string::npos)
            end = trace.size();
        std::string word = trace.substr(start, end - start);
        if (word.rfind(prefix, 0) == 0)
            words.push_back(word);
        start = end + 1;
    }
    return words;
}

std::string IdOf(const std::string& trace, const std::string& name)
{
    for (const std::string& word : Words(trace, name + "="))
        return word.substr(name.size() + 1);
    return "";
}

int KeyboardControl()
{
    return std::stoi(CallProbe("GUIKeyboardControl"));
}
}  // namespace

// Scripts of depths -1, 0 and 2 with a window: the layout pass runs in list
// order and lays the windows out after the scripts; the input pass runs front
// to back with the windows between depth 0 and depth 2, the repaint pass back
// to front. Scripts that never set a depth count as depth 1 (in front of the
// windows), and with every script at depth 0 or below the windows are still in
// front of the backmost one.
TEST_F(IMGUIEvents, PassesRunScriptsAndWindowsInDepthOrder)
{
    struct Case
    {
        std::vector<int> depths;
        const char* keyDown;
        const char* repaint;
    };
    const Case cases[] = {
        {{2, -1, 0}, "s-1:MouseDown s0:MouseDown win7:MouseDown s2:MouseDown", "s2:Repaint win7:Repaint s0:Repaint s-1:Repaint"},
        {{1}, "win7:MouseDown s1:MouseDown", "s1:Repaint win7:Repaint"},
        {{0, -1}, "s-1:MouseDown win7:MouseDown s0:MouseDown", "s0:Repaint win7:Repaint s-1:Repaint"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> labels;
        for (size_t i = 0; i < c.depths.size(); ++i)
        {
            labels.push_back("s" + std::to_string(c.depths[i]));
            ProbeSettings settings;
            settings.label = labels.back().c_str();
            settings.depth = c.depths[i];
            // The window belongs to the first script of the case.
            settings.window = i == 0;
            AddScript(settings);
        }
        Trace();
        // A press inside the window, below its title strip: nothing uses it.
        Frame({Mouse(InputEvent::kMouseDown, 350, 350)}, false);
        const std::string input = Trace();
        // Layout: every script in list order, then the window's layout.
        std::string layout;
        for (const std::string& label : labels)
            layout += label + ":Layout ";
        layout += "win7:Layout ";
        ASSERT_EQ(0u, input.find(layout)) << input;
        EXPECT_EQ(c.keyDown, input.substr(layout.size())) << input;

        GetGUIManager().Repaint();
        const std::string repaint = Trace();
        ASSERT_EQ(0u, repaint.find(layout)) << repaint;
        EXPECT_EQ(c.repaint, repaint.substr(layout.size())) << repaint;
        DestroyScripts();
    }
}

// Every pass and every later event hands the same IDs to the same controls;
// a control inserted in the middle keeps the ones before it and gives the
// ones after it new IDs, which then hold in the following events.
TEST_F(IMGUIEvents, ControlIDsHoldAcrossPassesAndEvents)
{
    ProbeSettings settings;
    settings.controls = 3;
    MonoObject* script = AddScript(settings);
    Frame({Key('a')});
    const std::vector<std::string> first = Words(Trace(), "c");
    // Layout and key press, then layout and repaint.
    ASSERT_EQ(12u, first.size()) << "three controls in each of four passes";
    for (size_t pass = 1; pass < 4; ++pass)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(first[i], first[3 * pass + i]);
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    Frame({Key('b')});
    EXPECT_EQ(first, Words(Trace(), "c")) << "the next event";

    SetBool(script, "insertControl", true);
    Frame({Key('c')});
    const std::string inserted = Trace();
    const std::vector<std::string> after = Words(inserted, "c");
    ASSERT_EQ(12u, after.size());
    EXPECT_EQ(first[0], after[0]) << "before the inserted control";
    EXPECT_NE(first[1], after[1]) << "after it: a new ID";
    EXPECT_NE(first[2], after[2]);
    Frame({Key('d')});
    const std::vector<std::string> stable = Words(Trace(), "c");
    ASSERT_EQ(12u, stable.size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(after[9 + i], stable[i]) << "the new IDs hold in later events";
}

// Tab moves the keyboard focus to the next focusable control and wraps from
// the last to the first; Shift+Tab goes back and wraps the other way. A mouse
// press that no control uses clears the focus.
TEST_F(IMGUIEvents, TabAndShiftTabCycleTheFocusAndWrap)
{
    ProbeSettings settings;
    settings.controls = 3;
    AddScript(settings);
    Frame({Key('a')});
    const std::string trace = Trace();
    const int c0 = std::stoi(IdOf(trace, "c0"));
    const int c1 = std::stoi(IdOf(trace, "c1"));
    const int c2 = std::stoi(IdOf(trace, "c2"));
    ASSERT_EQ(0, KeyboardControl());

    struct Step
    {
        InputEvent event;
        int expected;
    };
    const Step steps[] = {
        {Key('\t'), c0},  // nothing focused: the first control
        {Key('\t'), c1},
        {Key('\t'), c2},
        {Key('\t'), c0},  // wraps to the first
        {Key('\t', InputEvent::kShift), c2},  // and back to the last
        {Key(25), c0},    // character 25 is a Tab too: only Shift reverses
        {Mouse(InputEvent::kMouseDown, 500, 500), 0},
    };
    for (const Step& step : steps)
    {
        Frame({step.event}, false);
        EXPECT_EQ(step.expected, KeyboardControl()) << "step " << (&step - steps);
    }
}

// A press and release inside the button click it once; the used events leave
// the queue and the rest stay for scripts to pop.
TEST_F(IMGUIEvents, AClickInsideAButtonIsUsedAndLeavesTheQueue)
{
    ProbeSettings settings;
    settings.button = true;
    AddScript(settings);
    Frame({Key('a')});
    Trace();
    GetGUIEventManager().QueueEvent(Key('x'));
    GetGUIEventManager().QueueEvent(Mouse(InputEvent::kMouseDown, 15, 15));
    GetGUIEventManager().QueueEvent(Mouse(InputEvent::kMouseUp, 15, 15));
    GetGUIManager().SendQueuedEvents();
    EXPECT_EQ(1u, Words(Trace(), "clicked").size());
    ASSERT_EQ(1u, GetGUIEventManager().GetEventCount()) << "only the unused key press stays";
    EXPECT_EQ(InputEvent::kKeyDown, GetGUIEventManager().GetEventAtIndex(0).type);
    GetGUIEventManager().ClearEvents();

    // A release outside does not click.
    Frame({Mouse(InputEvent::kMouseDown, 15, 15), Mouse(InputEvent::kMouseUp, 200, 200)}, false);
    EXPECT_TRUE(Words(Trace(), "clicked").empty());
}

// A modal window takes every input event before any script; a press it does
// not use reaches the scripts as Ignore, and it is drawn last.
TEST_F(IMGUIEvents, AModalWindowGoesFirstAndTurnsMissedPressesIntoIgnore)
{
    ProbeSettings owner;
    owner.label = "owner";
    owner.window = true;
    owner.modal = true;
    AddScript(owner);
    ProbeSettings back;
    back.label = "back";
    back.depth = 2;
    AddScript(back);
    Frame({Key('a')});
    Trace();
    Frame({Mouse(InputEvent::kMouseDown, 10, 10)}, false);
    const std::string press = Trace();
    EXPECT_NE(std::string::npos, press.find("win7:MouseDown owner:Ignore back:Ignore")) << press;
    GetGUIManager().Repaint();
    const std::string repaint = Trace();
    EXPECT_NE(std::string::npos, repaint.find("back:Repaint owner:Repaint win7:Repaint")) << repaint;
}

// Dragging a window by its title strip moves it by the mouse's movement.
TEST_F(IMGUIEvents, DraggingAWindowMovesIt)
{
    ProbeSettings settings;
    settings.window = true;
    MonoObject* script = AddScript(settings);
    Frame({Key('a')});
    InputEvent drag = Mouse(InputEvent::kMouseDrag, 335, 315);
    drag.delta = Vector2f(30, 10);
    Frame({Mouse(InputEvent::kMouseDown, 305, 305), drag, Mouse(InputEvent::kMouseUp, 335, 315)});
    Frame({Key('b')});
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(script), "windowRect");
    float rect[4] = {0, 0, 0, 0};
    mono_field_get_value(script, field, rect);
    EXPECT_FLOAT_EQ(330.0f, rect[0]);
    EXPECT_FLOAT_EQ(310.0f, rect[1]);
    EXPECT_FLOAT_EQ(100.0f, rect[2]);
}

// An OnGUI that throws inside a group is reported, and the next script starts
// from a balanced clip stack: no unbalanced-clip error follows.
TEST_F(IMGUIEvents, AThrowingScriptIsReportedAndTheNextRunsBalanced)
{
    ProbeSettings thrower;
    thrower.label = "thrower";
    thrower.throws = true;
    AddScript(thrower);
    ProbeSettings next;
    next.label = "next";
    next.controls = 1;
    AddScript(next);
    LogCapture log;
    Frame({Key('a')});
    const std::string trace = Trace();
    EXPECT_NE(std::string::npos, trace.find("next:Repaint")) << trace;
    EXPECT_TRUE(log.Contains("thrown in OnGUI"));
    for (const std::string& error : log.Errors())
        EXPECT_EQ(std::string::npos, error.find("GUIClip")) << error;
}

// A window asked for inside a window function and a second modal window are
// refused with their messages; the GUI goes on.
TEST_F(IMGUIEvents, WindowsInWindowsAndSecondModalWindowsAreRefused)
{
    struct Case
    {
        bool nested;
        bool modal;
        const char* message;
    };
    const Case cases[] = {
        {true, false, "GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path."},
        {false, true, "You cannot show two modal windows at once"},
    };
    for (const Case& c : cases)
    {
        ProbeSettings settings;
        settings.window = true;
        settings.modal = c.modal;
        settings.secondModal = c.modal;
        settings.nestedWindow = c.nested;
        AddScript(settings);
        LogCapture log;
        Frame({Key('a')});
        Frame({Key('b')});
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        const std::string trace = Trace();
        EXPECT_NE(std::string::npos, trace.find("s:Repaint")) << trace;
        if (c.nested)
        {
            EXPECT_NE(std::string::npos, trace.find("nested=0,0,0,0")) << trace;
        }
        DestroyScripts();
    }
}

// Random queues of events of every type (unknown ones too), at random places,
// with windows, controls and a script that throws: every event ends with the
// GUI state balanced (no OnGUI call in progress, no clip left) and nothing
// stays hot beyond a release.
TEST_F(IMGUIEvents, RandomEventQueuesLeaveTheStateBalanced)
{
    ProbeSettings windowed;
    windowed.label = "windowed";
    windowed.window = true;
    windowed.controls = 3;
    windowed.button = true;
    AddScript(windowed);
    ProbeSettings modal;
    modal.label = "modal";
    modal.depth = -1;
    modal.window = true;
    modal.modal = true;
    modal.controls = 1;
    MonoObject* modalScript = AddScript(modal);
    ProbeSettings thrower;
    thrower.label = "thrower";
    thrower.depth = 3;
    thrower.throws = true;
    AddScript(thrower);

    LogCapture log;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int frame = 0; frame < 300; ++frame)
    {
        // The modal window comes and goes.
        SetBool(modalScript, "window", next(4) == 0);
        std::vector<InputEvent> events;
        const int count = static_cast<int>(next(6));
        for (int i = 0; i < count; ++i)
        {
            InputEvent event;
            event.type = static_cast<int>(next(18));
            event.mousePosition = Vector2f(static_cast<float>(next(500)) - 50.0f, static_cast<float>(next(500)) - 50.0f);
            event.delta = Vector2f(static_cast<float>(next(21)) - 10.0f, static_cast<float>(next(21)) - 10.0f);
            event.character = next(3) == 0 ? '\t' : static_cast<uint16_t>('a' + next(26));
            event.modifiers = static_cast<int>(next(4));
            event.clickCount = 1;
            events.push_back(event);
        }
        Frame(events, next(2) == 0);
        const GUIState& state = GetGUIState();
        ASSERT_EQ(0, state.m_OnGUIDepth) << "frame " << frame;
        ASSERT_EQ(nullptr, state.m_ObjectGUIState) << "frame " << frame;
        ASSERT_EQ(0u, state.m_ClipState.GetClipCount()) << "frame " << frame;
    }
    for (const std::string& error : log.Errors())
    {
        EXPECT_EQ(std::string::npos, error.find("GUIClips")) << error;
        EXPECT_EQ(std::string::npos, error.find("Null")) << error;
    }
}

// A group left open by OnGUI or by a window's function is reported and closed:
// nothing but the root clip stays after the frame, and a later window is not
// drawn inside the one whose function left it.
TEST_F(IMGUIEvents, GroupsLeftOpenAreReportedAndClosed)
{
    const char* const kMessage = "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
    for (const bool inWindow : {false, true})
    {
        SCOPED_TRACE(inWindow ? "window function" : "OnGUI");
        ProbeSettings settings;
        settings.leavesGroup = true;
        settings.window = inWindow;
        AddScript(settings);
        LogCapture log;
        Frame({Key('a')});
        EXPECT_LE(GetGUIState().m_ClipState.GetClipCount(), 1u);
        EXPECT_TRUE(log.Contains(kMessage));
        if (inWindow)
        {
            const std::vector<std::string> origins = Words(Trace(), "origin8=");
            EXPECT_FALSE(origins.empty());
            for (const std::string& origin : origins)
                EXPECT_EQ("origin8=200,200", origin);
        }
        else
            EXPECT_EQ(0u, GetGUIState().m_ClipState.GetClipCount()) << "OnGUI left no clip behind";
        DestroyScripts();
    }
}

// A null content draws nothing with its warning; cleaning up the master event
// from a script frees nothing the GUI still reads, so later events and passes
// go on.
TEST_F(IMGUIEvents, NullContentAndACleanedUpMasterEventAreSurvived)
{
    ProbeSettings settings;
    settings.hostile = true;
    settings.controls = 1;
    AddScript(settings);
    LogCapture log;
    Frame({Key('a')});
    Frame({Key('b')});
    EXPECT_TRUE(log.Contains("GUIContent is null. Use GUIContent.none."));
    const std::vector<std::string> after = Words(Trace(), "after:");
    EXPECT_EQ(8u, after.size()) << "every pass of both frames went on";
    EXPECT_NE(after.end(), std::find(after.begin(), after.end(), "after:Repaint"));
}

// Two windows made in one pass, the first in front: a press on the part of
// the back window that the front one leaves free reaches the back window,
// focuses it and brings it to the front, so the next press where they overlap
// reaches it too.
TEST_F(IMGUIEvents, AClickedBackWindowComesToTheFront)
{
    ProbeSettings settings;
    settings.manyWindows = 2;
    AddScript(settings);
    Frame({Key('a')});
    Trace();
    // Window 100 covers (0, 0, 20, 20), window 101 (0.03, 0.03, 20, 20).
    Frame({Mouse(InputEvent::kMouseDown, 10, 10)}, false);
    EXPECT_EQ(std::vector<std::string>{"pressed100"}, Words(Trace(), "pressed"));
    Frame({Mouse(InputEvent::kMouseDown, 20.01f, 20.01f)}, false);
    EXPECT_EQ(std::vector<std::string>{"pressed101"}, Words(Trace(), "pressed"));
    const IMGUI::GUIWindowState* windows = GetGUIManager().GetMasterGUIState().m_Windows;
    ASSERT_NE(nullptr, windows);
    EXPECT_EQ(101, windows->m_FocusedWindow);
    ASSERT_EQ(2u, windows->m_WindowList.size());
    EXPECT_EQ(101, windows->m_WindowList[0]->m_ID) << "the list runs front to back";
    Frame({Mouse(InputEvent::kMouseDown, 10, 10)}, false);
    EXPECT_EQ(std::vector<std::string>{"pressed101"}, Words(Trace(), "pressed")) << "now in front of 100";
}

// Ten thousand windows: every pass runs; windows made in the same pass keep
// their order (the first in front); a press reaches only the frontmost window
// under the mouse and brings it to the front for the next press.
TEST_F(IMGUIEvents, TenThousandWindowsStayOrderedAndClickable)
{
    ProbeSettings settings;
    settings.manyWindows = 10000;
    AddScript(settings);
    LogCapture log;
    Frame({Key('a')});
    Trace();
    // Window 100 + i covers (0.03 i, 0.03 i, 20, 20).
    Frame({Mouse(InputEvent::kMouseDown, 10, 10)});
    EXPECT_EQ(std::vector<std::string>{"pressed100"}, Words(Trace(), "pressed"));
    Frame({Mouse(InputEvent::kMouseDown, 25, 25)});
    EXPECT_EQ(std::vector<std::string>{"pressed267"}, Words(Trace(), "pressed")) << "the first of 167 ... 833";
    Frame({Mouse(InputEvent::kMouseDown, 10, 10)});
    EXPECT_EQ(std::vector<std::string>{"pressed267"}, Words(Trace(), "pressed")) << "now in front of 100";
    EXPECT_TRUE(log.Errors().empty());
}
