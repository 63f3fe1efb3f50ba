// The GUI's native machinery without scripts: the event filters and control
// IDs of the GUI state, named controls, the clip stack's arithmetic and its
// messages, the vertex grid of GUI texture drawing, content rectangles and
// the choice of a style's state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUITextSelection.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
class IMGUIState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartBindingsRuntime();
        if (GetIIMGUI() == nullptr)
            InitializeModule_IMGUI();
        GUIState& state = GetGUIState();
        m_Saved = state.GetCurrentEvent();
        // As the manager lends it for an event.
        GetGUIManager().GetMasterGUIState().LoadIntoGUIState(state);
        state.m_KeyboardControl = 0;
        state.m_EternalGUIState->m_HotControl = 0;
        state.m_OnGUIState.m_Enabled = 1;
    }

    void TearDown() override
    {
        GUIState& state = GetGUIState();
        state.GetCurrentEvent() = m_Saved;
        state.m_KeyboardControl = 0;
        GetGUIManager().GetMasterGUIState().SaveFromGUIState(state);
        GetGUIManager().GetMasterGUIState().Reset();
        state.m_EternalGUIState->m_HotControl = 0;
        state.m_OnGUIState.m_Enabled = 1;
    }

    InputEvent m_Saved;
};

void ExpectRect(const Rectf& expected, const Rectf& actual, const char* what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.width, actual.width) << what;
    EXPECT_FLOAT_EQ(expected.height, actual.height) << what;
}
}  // namespace

// The filters a control reads its event through: a disabled GUI lets only
// repaint, layout and used through; outside the clip presses become Ignore
// (type 16 included); with a hot control, another control sees keyboard
// events only with the keyboard focus or the mouse inside.
TEST_F(IMGUIState, EventFiltersFollowEnabledClipAndHotControl)
{
    GUIState& state = GetGUIState();
    InputEvent& event = state.GetCurrentEvent();
    struct Case
    {
        int type;
        bool enabled;
        bool mouseInside;
        int hot;
        int keyboard;
        int control;
        int expectedType;
        int expectedForControl;
    };
    const int kIgnore = InputEvent::kIgnore;
    const Case cases[] = {
        {InputEvent::kMouseDown, true, true, 0, 0, 5, InputEvent::kMouseDown, InputEvent::kMouseDown},
        {InputEvent::kMouseDown, true, false, 0, 0, 5, kIgnore, kIgnore},
        {16, true, false, 0, 0, 5, kIgnore, kIgnore},
        {InputEvent::kKeyDown, true, false, 0, 0, 5, InputEvent::kKeyDown, InputEvent::kKeyDown},
        {InputEvent::kRepaint, false, false, 0, 0, 5, InputEvent::kRepaint, InputEvent::kRepaint},
        {InputEvent::kLayout, false, true, 0, 0, 5, InputEvent::kLayout, InputEvent::kLayout},
        {InputEvent::kUsed, false, true, 0, 0, 5, InputEvent::kUsed, InputEvent::kUsed},
        {InputEvent::kMouseDown, false, true, 0, 0, 5, kIgnore, kIgnore},
        // Another control is hot: keyboard events reach a control only with focus.
        {InputEvent::kKeyDown, true, false, 9, 0, 5, InputEvent::kKeyDown, kIgnore},
        {InputEvent::kKeyDown, true, false, 9, 5, 5, InputEvent::kKeyDown, InputEvent::kKeyDown},
        {InputEvent::kMouseDrag, true, false, 9, 5, 5, InputEvent::kMouseDrag, kIgnore},
        {InputEvent::kMouseDrag, true, false, 5, 0, 5, InputEvent::kMouseDrag, InputEvent::kMouseDrag},
        {InputEvent::kRepaint, true, false, 9, 0, 5, InputEvent::kRepaint, InputEvent::kRepaint},
        {99, false, false, 9, 0, 5, kIgnore, 99},
    };
    for (const Case& c : cases)
    {
        event.Init();
        event.type = c.type;
        // The root clip covers everything; a child far away leaves the mouse outside.
        event.mousePosition = Vector2f(10, 10);
        state.m_ClipState.BeginOnGUI(event);
        if (!c.mouseInside)
            state.m_ClipState.Push(event, Rectf(500, 500, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        state.m_OnGUIState.m_Enabled = c.enabled ? 1 : 0;
        state.m_EternalGUIState->m_HotControl = c.hot;
        state.m_KeyboardControl = c.keyboard;
        EXPECT_EQ(c.expectedType, IMGUI::GetEventType(state, event)) << "type " << c.type << " enabled " << c.enabled << " inside " << c.mouseInside;
        EXPECT_EQ(c.expectedForControl, IMGUI::GetEventTypeForControl(state, event, c.control))
            << "type " << c.type << " hot " << c.hot << " keyboard " << c.keyboard;
        state.m_ClipState.EndThroughException();
    }
}

// Outside any OnGUI call IDs are permanent and unique; inside, a used event
// hands out -1 without moving the search, so the control after still gets its
// usual ID in the next pass. Names follow their latest ID, and an ID keeps
// only its latest name.
TEST_F(IMGUIState, ControlIDsOfUsedEventsAndNamedControls)
{
    GUIState& state = GetGUIState();
    const int permanent = state.GetControlID(0, kFocusKeyboard);
    EXPECT_EQ(permanent + 1, state.GetControlID(0, kFocusKeyboard));

    ObjectGUIState list;
    InputEvent& event = state.GetCurrentEvent();
    event.type = InputEvent::kLayout;
    state.BeginOnGUI(list);
    const int a = state.GetControlID(11, kFocusKeyboard);
    const int b = state.GetControlID(22, kFocusKeyboard);
    state.EndOnGUI();

    event.type = InputEvent::kUsed;
    state.BeginOnGUI(list);
    EXPECT_EQ(-1, state.GetControlID(11, kFocusKeyboard));
    EXPECT_EQ(0, list.GetSearchIndex()) << "a used event does not move the search";
    state.EndOnGUI();

    event.type = InputEvent::kRepaint;
    state.BeginOnGUI(list);
    EXPECT_EQ(a, state.GetControlID(11, kFocusKeyboard));
    state.m_OnGUIState.SetNameOfNextKeyboardControl("name");
    EXPECT_EQ(b, state.GetControlID(22, kFocusKeyboard));
    EXPECT_EQ(b, state.GetIDOfNamedControl("name"));
    state.m_OnGUIState.SetNameOfNextKeyboardControl("other");
    const int c = state.GetControlID(33, kFocusPassive);
    EXPECT_EQ(0, state.GetIDOfNamedControl("other")) << "a passive control takes no pending name";
    state.EndOnGUI();
    EXPECT_EQ(2u + 1u, list.GetEntryCount());
    EXPECT_NE(c, b);

    // The same name on a new ID moves it; the ID's older name is dropped.
    state.m_NamedControls->AddNamedControl("name", a, -1);
    EXPECT_EQ(a, state.GetIDOfNamedControl("name"));
    state.m_NamedControls->AddNamedControl("renamed", a, -1);
    EXPECT_EQ(0, state.GetIDOfNamedControl("name"));
    EXPECT_EQ("renamed", state.m_NamedControls->GetNameOfControl(a));
    state.m_KeyboardControl = a;
    EXPECT_EQ("renamed", state.GetNameOfFocusedControl());
    state.FocusKeyboardControl("missing");
    EXPECT_EQ(0, state.m_KeyboardControl);
}

// A child that starts left of and above its parent is cut at the parent's
// edge and the cut moves into its scroll offset, so its content keeps its
// screen position; one entirely outside has no area, never a negative one.
TEST_F(IMGUIState, ClipsCutAtTheirParentKeepTheirScreenPosition)
{
    GUIClipState clips;
    InputEvent event;
    event.type = InputEvent::kLayout;
    event.mousePosition = Vector2f(20, 40);
    clips.BeginOnGUI(event);
    clips.Push(event, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    ExpectRect(Rectf(10, 10, 100, 50), clips.GetTopMostPhysicalRect(), "parent");
    clips.Push(event, Rectf(-5, 20, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    ExpectRect(Rectf(10, 30, 45, 30), clips.GetTopMostPhysicalRect(), "child cut at the parent");
    EXPECT_FLOAT_EQ(-5.0f, clips.GetTopClip().m_ScrollOffset.x);
    const Vector2f origin = clips.Unclip(Vector2f(0, 0));
    EXPECT_FLOAT_EQ(5.0f, origin.x) << "content origin at parent 10 + child -5";
    EXPECT_FLOAT_EQ(30.0f, origin.y);
    EXPECT_FLOAT_EQ(15.0f, event.mousePosition.x) << "the mouse in the child's content space";
    EXPECT_FLOAT_EQ(10.0f, event.mousePosition.y);
    EXPECT_TRUE(clips.IsClipEnabled());
    ExpectRect(Rectf(5, 0, 45, 30), clips.GetVisibleRect(), "visible part of the content");
    const Vector2f offset = clips.GetOffset();
    EXPECT_FLOAT_EQ(0.0f, offset.x);
    EXPECT_FLOAT_EQ(20.0f, offset.y);

    clips.Push(event, Rectf(500, 500, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    const Rectf outside = clips.GetTopMostPhysicalRect();
    EXPECT_FLOAT_EQ(0.0f, outside.width);
    EXPECT_FLOAT_EQ(0.0f, outside.height);
    EXPECT_FALSE(clips.IsClipEnabled());

    // A scroll wheel keeps its delta through pushes and pops.
    InputEvent wheel;
    wheel.type = InputEvent::kScrollWheel;
    wheel.delta = Vector2f(0, 3);
    clips.Pop(wheel);
    EXPECT_FLOAT_EQ(3.0f, wheel.delta.y);
    clips.Pop(event);
    clips.Pop(event);
    EXPECT_EQ(1u, clips.GetClipCount());
}

// A clip holds its left and top edges and not its right and bottom ones: a
// mouse exactly on the right or bottom edge is outside it.
TEST_F(IMGUIState, AClipsRightAndBottomEdgesAreOutsideIt)
{
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The clip covers (10, 20) to (110, 70).
    const Case cases[] = {{10, 20, true}, {109.99f, 69.99f, true}, {110, 40, false}, {50, 70, false}, {9.99f, 40, false}, {50, 19.99f, false}};
    for (const Case& c : cases)
    {
        GUIClipState clips;
        InputEvent event;
        event.type = InputEvent::kLayout;
        event.mousePosition = Vector2f(c.x, c.y);
        clips.BeginOnGUI(event);
        clips.Push(event, Rectf(10, 20, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_EQ(c.inside, clips.IsClipEnabled()) << c.x << "," << c.y;
        clips.Pop(event);
        clips.EndOnGUI(event);
    }
}

// Unbalanced stacks and a singular matrix get their messages and leave the
// state usable; a used event's unbalanced end says nothing.
TEST_F(IMGUIState, UnbalancedClipsAndSingularMatricesAreReported)
{
    struct Case
    {
        int pushes;
        int pops;
        int type;
        const char* message;
    };
    const Case cases[] = {
        {2, 0, InputEvent::kRepaint, "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)"},
        {0, 1, InputEvent::kRepaint, "Invalid GUIClip stack popping"},
        {2, 0, InputEvent::kUsed, nullptr},
    };
    for (const Case& c : cases)
    {
        GUIClipState clips;
        InputEvent event;
        event.type = InputEvent::kLayout;
        clips.BeginOnGUI(event);
        for (int i = 0; i < c.pushes; ++i)
            clips.Push(event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        LogCapture log;
        for (int i = 0; i < c.pops; ++i)
            clips.Pop(event);
        event.type = c.type;
        clips.EndOnGUI(event);
        if (c.message == nullptr)
            EXPECT_TRUE(log.Errors().empty());
        else
            EXPECT_EQ(std::vector<std::string>{c.message}, log.Errors());
        EXPECT_EQ(c.pushes > 0 ? static_cast<size_t>(c.pushes) : 0u, clips.GetClipCount()) << "only one clip is popped";
    }

    GUIClipState clips;
    InputEvent event;
    clips.BeginOnGUI(event);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 2, 1));
    clips.SetMatrix(event, scale);
    Matrix4x4f flat;
    flat.SetScale(Vector3f(1, 1, 0));
    {
        LogCapture log;
        clips.SetMatrix(event, flat);
        EXPECT_EQ(std::vector<std::string>{"Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?"},
                  log.Errors());
        EXPECT_FLOAT_EQ(2.0f, clips.GetMatrix().Get(0, 0)) << "the previous matrix stays";
    }
    clips.EndThroughException();
    LogCapture log;
    clips.Push(event, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(std::vector<std::string>{"GUIClip pushing empty stack not allowed."}, log.Errors());
}

// A clip without area maps everything to the clip texture's transparent
// corner instead of putting infinities into the matrix.
TEST_F(IMGUIState, ClipMatricesStayFiniteForEmptyClips)
{
    Matrix4x4f matrix;
    GUIStyle::CalcClipMatrix(Rectf(10, 20, 100, 50), matrix);
    EXPECT_FLOAT_EQ(0.875f / 100.0f, matrix.Get(0, 0));
    EXPECT_FLOAT_EQ(0.0625f - 0.875f / 100.0f * 10.0f, matrix.Get(0, 3));
    const Vector3f corner = matrix.MultiplyPoint3(Vector3f(110, 70, 0));
    EXPECT_NEAR(0.9375f, corner.x, 1e-6f) << "the far corner lands at the ring's inner edge";
    EXPECT_NEAR(0.9375f, corner.y, 1e-6f);
    for (const Rectf& empty : {Rectf(10, 20, 0, 50), Rectf(10, 20, 100, -1)})
    {
        GUIStyle::CalcClipMatrix(empty, matrix);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(matrix.GetPtr()[i]));
        const Vector3f p = matrix.MultiplyPoint3(Vector3f(15, 30, 0));
        EXPECT_FLOAT_EQ(0.0f, p.x);
        EXPECT_FLOAT_EQ(0.0f, p.y);
    }
}

// Borders 8 on a 32 x 32 texture into 100 x 50: 8-pixel corner cells with a
// quarter of the texture each, rows from the bottom edge up; no borders give
// one quad; edges are rounded half up.
TEST_F(IMGUIState, TextureDrawingBuildsQuadsAndNineSliceGrids)
{
    GUIVertex v[16];
    const ColorRGBA32 white(255, 255, 255, 255);
    ASSERT_EQ(16, BuildGUITextureVertices(Rectf(0, 0, 100, 50), 32, 32, Rectf(0, 0, 1, 1), 8, 8, 8, 8, white, v));
    const float xs[4] = {0, 8, 92, 100};
    const float ys[4] = {50, 42, 8, 0};
    const float us[4] = {0, 0.25f, 0.75f, 1};
    const float vs[4] = {0, 0.25f, 0.75f, 1};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            const GUIVertex& p = v[row * 4 + col];
            EXPECT_FLOAT_EQ(xs[col], p.x) << row << "," << col;
            EXPECT_FLOAT_EQ(ys[row], p.y) << row << "," << col;
            EXPECT_FLOAT_EQ(us[col], p.u) << row << "," << col;
            EXPECT_FLOAT_EQ(vs[row], p.v) << row << "," << col;
        }

    struct Case
    {
        Rectf rect;
        float x0, x3;
    };
    const Case cases[] = {{Rectf(10.5f, 0, 20, 10), 11, 31}, {Rectf(-10.5f, 0, 20, 10), -10, 10}, {Rectf(10.4f, 20.6f, 30.2f, 15.5f), 10, 41}};
    for (const Case& c : cases)
    {
        ASSERT_EQ(4, BuildGUITextureVertices(c.rect, 32, 32, Rectf(0, 0, 1, 1), 0, 0, 0, 0, white, v));
        EXPECT_FLOAT_EQ(c.x0, v[0].x) << c.rect.x;
        EXPECT_FLOAT_EQ(c.x3, v[1].x) << c.rect.x;
        EXPECT_FLOAT_EQ(v[0].y, v[1].y);
        EXPECT_FLOAT_EQ(0.0f, v[0].v) << "the bottom edge shows the texture's bottom";
        EXPECT_FLOAT_EQ(1.0f, v[2].v);
    }
    const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(quad[i], kGUIQuadIndices[i]);

    // (These tests' data has no built-in shaders, which is reported too.)
    LogCapture log;
    DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, white);
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_EQ("DrawGUITexture: texture is null", log.Errors().back());
}

// Image and text placement: the image shrinks to fit beside the text keeping
// its aspect and the text starts one pixel after it; an image alone never
// grows and follows the alignment; unknown positions write nothing.
TEST_F(IMGUIState, ContentRectsPlaceImageAndText)
{
    struct Case
    {
        const char* what;
        Rectf padded;
        Vector2f image, text;
        int imagePosition, alignment;
        Rectf expectedImage, expectedText;
        float width, height;
    };
    const Case cases[] = {
        {"image left, squeezed", Rectf(0, 0, 60, 40), Vector2f(40, 40), Vector2f(40, 10), kImageLeft, 0, Rectf(0, 0, 20, 20),
         Rectf(21, 5, 40, 10), 60, 20},
        {"image only, centred", Rectf(0, 0, 100, 100), Vector2f(20, 10), Vector2f(0, 0), kImageOnly, 4, Rectf(40, 45, 20, 10), Rectf(0, 0, 0, 0), 20,
         10},
        {"image only, upper left", Rectf(5, 5, 100, 100), Vector2f(20, 10), Vector2f(0, 0), kImageOnly, 0, Rectf(5, 5, 20, 10), Rectf(0, 0, 0, 0),
         20, 10},
        {"image above text", Rectf(0, 0, 100, 100), Vector2f(20, 20), Vector2f(40, 10), kImageAbove, 0, Rectf(10, 0, 20, 20), Rectf(0, 20, 40, 10),
         40, 30},
        {"text only, lower right", Rectf(0, 0, 100, 50), Vector2f(0, 0), Vector2f(40, 10), kTextOnly, 8, Rectf(0, 0, 0, 0), Rectf(60, 40, 40, 10),
         40, 10},
        {"unknown position", Rectf(0, 0, 100, 50), Vector2f(0, 0), Vector2f(40, 10), 7, 0, Rectf(0, 0, 0, 0), Rectf(0, 0, 0, 0), 0, 0},
    };
    for (const Case& c : cases)
    {
        Rectf image(0, 0, 0, 0), text(0, 0, 0, 0);
        float width = -1, height = -1;
        GUIStyle::CalcContentRects(c.padded, c.image, c.text, image, text, width, height, c.imagePosition, c.alignment, Vector2f(0, 0));
        ExpectRect(c.expectedImage, image, c.what);
        ExpectRect(c.expectedText, text, c.what);
        EXPECT_FLOAT_EQ(c.width, width) << c.what;
        EXPECT_FLOAT_EQ(c.height, height) << c.what;
    }
}

// Normal is the fallback in every case: no other state shows without a
// background; keyboard focus without a focused background shows hover's; a
// disabled GUI shows normal, or on normal for an "on" control.
TEST_F(IMGUIState, StyleStatesFallBackToNormal)
{
    Texture2D* texture = NewTexture2D("state");
    ASSERT_NE(nullptr, texture);
    const int id = texture->GetInstanceID();
    GUIState& state = GetGUIState();
    struct Case
    {
        const char* what;
        std::vector<int> withBackground;
        bool hover, active, on, focus, enabled;
        int expected;
    };
    using S = GUIStyle;
    const Case cases[] = {
        {"hover without background", {S::kNormal}, true, false, false, false, true, S::kNormal},
        {"hover", {S::kHover}, true, false, false, false, true, S::kHover},
        {"focus falls to hover", {S::kHover}, false, false, false, true, true, S::kHover},
        {"focused", {S::kHover, S::kFocused}, false, false, false, true, true, S::kFocused},
        {"active needs hover", {S::kActive}, false, true, false, false, true, S::kNormal},
        {"active", {S::kActive, S::kHover}, true, true, false, false, true, S::kActive},
        {"disabled", {S::kHover}, true, false, false, false, false, S::kNormal},
        {"on without on normal background", {}, false, false, true, false, true, S::kNormal},
        {"on disabled", {S::kOnNormal, S::kOnHover}, true, false, true, false, false, S::kOnNormal},
        {"on hover", {S::kOnHover}, true, false, true, false, true, S::kOnHover},
    };
    for (const Case& c : cases)
    {
        GUIStyle style;
        for (int index : c.withBackground)
            style.m_States[index].background.SetInstanceID(id);
        state.m_OnGUIState.m_Enabled = c.enabled ? 1 : 0;
        const GUIStyleState* chosen = style.GetGUIStyleState(state, c.hover, c.active, c.on, c.focus);
        EXPECT_EQ(&style.m_States[c.expected], chosen) << c.what;
    }
}

// A text field's highlight: one rectangle on one line (x 10 to 40 covers 31
// pixels); over three lines the rest of the first, the block between (from
// the first line's bottom to the last line's top) and the start of the last;
// only two when the last position is at the line's left edge.
TEST(GUITextSelection, SelectionRectangles)
{
    const IMGUI::TextLineSpan line{5, 100};
    struct Case
    {
        const char* name;
        Vector2f first, last;
        std::vector<Rectf> expected;
    } cases[] = {
        {"one line", Vector2f(10, 0), Vector2f(40, 0), {Rectf(10, 0, 31, 16)}},
        {"three lines", Vector2f(20, 0), Vector2f(30, 32), {Rectf(20, 0, 85, 16), Rectf(5, 16, 100, 16), Rectf(5, 32, 26, 16)}},
        {"ends at a line start", Vector2f(20, 0), Vector2f(5, 32), {Rectf(20, 0, 85, 16), Rectf(5, 16, 100, 16)}},
    };
    for (const Case& c : cases)
    {
        const std::vector<Rectf> rects = IMGUI::CalcSelectionRects(c.first, c.last, 16, line);
        ASSERT_EQ(c.expected.size(), rects.size()) << c.name;
        for (size_t i = 0; i < rects.size(); ++i)
            ExpectRect(c.expected[i], rects[i], c.name);
    }
}

// The composition underline: a segment per line, T = max(0.03 L, 1) thick at
// 0.95 L - T below the line's top; over two lines one to the right edge (plus
// a pixel) and one from the left edge. A line height of 0 still ends (a
// pixel per step) instead of walking forever.
TEST(GUITextSelection, UnderlineSegments)
{
    const IMGUI::TextLineSpan line{5, 100};
    std::vector<Rectf> rects = IMGUI::CalcUnderlineRects(Vector2f(10, 0), Vector2f(30, 0), 20, line);
    ASSERT_EQ(1u, rects.size());
    ExpectRect(Rectf(10, 18, 21, 1), rects[0], "one line");

    rects = IMGUI::CalcUnderlineRects(Vector2f(20, 0), Vector2f(30, 40), 40, line);
    ASSERT_EQ(2u, rects.size());
    const float t = 0.03f * 40;
    ExpectRect(Rectf(20, 38 - t, 86, t), rects[0], "first of two lines");
    ExpectRect(Rectf(5, 78 - t, 26, t), rects[1], "second of two lines");

    rects = IMGUI::CalcUnderlineRects(Vector2f(20, 0), Vector2f(30, 12), 0, line);
    EXPECT_EQ(13u, rects.size()) << "line height 0: one step per pixel down to the last line";
    rects = IMGUI::CalcUnderlineRects(Vector2f(20, 0), Vector2f(30, 3.0e38f), 0, line);
    EXPECT_EQ(65537u, rects.size()) << "a hostile distance stops at the line cap";
}
