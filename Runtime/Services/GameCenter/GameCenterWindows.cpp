/*
 * Turns the window the game service presents into text rows and rectangles, then draws them and
 * handles the close click through a GUI modal overlay. The overlay asks the dialog controller for
 * the presented window on each repaint and event, so it keeps no window state beyond the
 * controller a press armed. Content comes from what the client has already loaded; no request is
 * started here. Drawing and input both take their rectangles from the same layout arithmetic, so
 * the button that is drawn is the area that reacts. Nothing appears until the overlay has been
 * installed, which the show requests do after presenting a window.
 */
#include "Runtime/Services/GameCenter/GameCenterWindows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "External/GameKit/GameKit.h"
#include "Runtime/Engine/Input/InputEvent.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace GameCenter
{
// Components run from 0 to 255; ColorOf scales them to the 0 to 1 range when drawing.
const int kWindowPanelColor[3] = {38, 42, 54};
const int kWindowTitleColor[3] = {255, 255, 255};
const int kWindowRowColor[3] = {210, 214, 222};
const int kWindowCloseColor[3] = {190, 60, 60};

namespace
{
// A 320 x 240 screen shows the title and seven rows; larger screens more rows.
const float kMargin = 16.0f;
const float kInset = 10.0f;
const float kTitleTop = 8.0f;
const float kLineHeight = 20.0f;
const float kCloseSide = 20.0f;
const float kRowsTop = 40.0f;
const float kRowPitch = 22.0f;
const float kRankWidth = 34.0f;
// Longer texts are cut here, so a hostile name cannot run over the next column.
const size_t kMaxColumnCharacters = 22;

// The limit counts bytes, not characters, so text outside ASCII is cut after fewer visible
// characters.
std::string Cut(const std::string& text)
{
    if (text.size() <= kMaxColumnCharacters)
        return text;
    // Cut before a UTF-8 continuation byte's run, never inside a character.
    size_t end = kMaxColumnCharacters;
    // text[end] is the first byte dropped. With a two-byte character at bytes 21 and 22, text[22]
    // is a continuation byte, so end steps back to 21 and the whole character goes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Scope 2 and any value outside 0 and 1 read as "all time".
const char* TimeScopeName(int timeScope)
{
    switch (timeScope)
    {
    case 0: return "today";
    case 1: return "this week";
    default: return "all time";
    }
}

std::string PercentText(double percent)
{
    char text[32];
    // The clamp keeps the text at "100%" or shorter, well within the buffer. 130 gives "100%" and
    // -5 gives "0%"; 99.6 also reads "100%" because the format rounds.
    snprintf(text, sizeof text, "%.0f%%", std::max(0.0, std::min(100.0, percent)));
    return text;
}

ColorRGBAf ColorOf(const int (&rgb)[3])
{
    return ColorRGBAf(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f);
}

// The right and bottom edges are outside: a button 20 wide at x = 274 takes 274 up to, but not
// including, 294.
bool Contains(const Rectf& rect, const Vector2f& point)
{
    return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
}

// Draws the presented window and closes it on a click of its close button.
class WindowOverlay : public GUIModalOverlay
{
public:
    WindowOverlay()
    {
        m_Label.m_Alignment = 0;  // upper left
        m_Label.m_WordWrap = false;
        m_Label.m_RichText = false;
        // Clipped to its column: a long name does not run into the value.
        m_Label.m_TextClipping = 1;
        m_Label.m_StretchWidth = false;
    }

    bool IsShowing() override { return GameKit::DialogController::Shared().GetPresented() != nullptr; }

    void Repaint(GUIState& state) override
    {
        GameKit::ViewController* controller = GameKit::DialogController::Shared().GetPresented();
        ScreenManager* screen = GetScreenManagerPtr();
        // Either can be missing; without a window or a screen size there is nothing to lay out.
        if (controller == nullptr || screen == nullptr)
            return;
        const WindowContent content = GetWindowContent(*controller);
        const WindowLayout layout = LayOutWindow(float(screen->GetWidth()), float(screen->GetHeight()), content.rows.size());
        Fill(state, layout.panel, kWindowPanelColor);
        Fill(state, layout.close, kWindowCloseColor);
        Text(state, layout.title, content.title, kWindowTitleColor);
        // The loop runs over the laid-out rows, which may be fewer than the content's but never
        // more, so the content index stays in range. Entries that do not fit are not drawn.
        for (size_t i = 0; i < layout.rows.size(); ++i)
            for (int column = 0; column < 3; ++column)
                Text(state, layout.rows[i].columns[column], content.rows[i].columns[column], kWindowRowColor);
    }

    // A press and a release both on the close button close the window, as a
    // button does; a press elsewhere does not arm it.
    void HandleEvent(const InputEvent& event) override
    {
        ScreenManager* screen = GetScreenManagerPtr();
        GameKit::ViewController* controller = GameKit::DialogController::Shared().GetPresented();
        if (screen == nullptr || controller == nullptr || event.button != 0)
            return;
        // The close button's place does not depend on the rows, so a count of zero gives the
        // rectangle Repaint draws.
        const Rectf close = LayOutWindow(float(screen->GetWidth()), float(screen->GetHeight()), 0).close;
        if (event.type == InputEvent::kMouseDown)
            m_Pressed = Contains(close, event.mousePosition) ? controller : nullptr;
        else if (event.type == InputEvent::kMouseUp)
        {
            // The armed controller is compared with the one presented now, so a release counts
            // only while both pointers are the same.
            const bool click = m_Pressed == controller && Contains(close, event.mousePosition);
            // Disarmed on each left-button release, and before Close, because the window's
            // delegate may delete the controller when the window finishes.
            m_Pressed = nullptr;
            if (click)
                controller->Close();
        }
    }

private:
    void Fill(GUIState& state, const Rectf& rect, const int (&rgb)[3])
    {
        // Without the white texture the fills are skipped, while the texts are still drawn.
        Texture2D* white = dynamic_cast<Texture2D*>(builtintex::FindBuiltinTexture("VezodWhite"));
        if (white == nullptr)
            return;
        m_Fill.SetStyleState(GUIStyle::kNormal, ColorRGBAf(1, 1, 1, 1), white);
        // The white texture takes its colour from the GUI state's background colour. That state is
        // shared with the rest of the GUI, so the old value is put back after the draw.
        const ColorRGBAf saved = state.m_OnGUIState.m_BackgroundColor;
        state.m_OnGUIState.m_BackgroundColor = ColorOf(rgb);
        GUIContent none;
        m_Fill.Draw(state, rect, none, false, false, false, false);
        state.m_OnGUIState.m_BackgroundColor = saved;
    }

    void Text(GUIState& state, const Rectf& rect, const std::string& text, const int (&rgb)[3])
    {
        // Achievement rows leave their first column empty and end here.
        if (text.empty())
            return;
        m_Label.SetStyleState(GUIStyle::kNormal, ColorOf(rgb), nullptr);
        GUIContent content;
        UTF8ToUTF16String(text.c_str(), content.m_Text);
        m_Label.Draw(state, rect, content, false, false, false, false);
    }

    GUIStyle m_Fill;
    GUIStyle m_Label;
    // Used for comparison and never dereferenced, so it may outlast the controller it names.
    GameKit::ViewController* m_Pressed = nullptr;
};

// Made on the first install and reused by later ones.
WindowOverlay* s_Overlay = nullptr;
}  // namespace

WindowContent GetWindowContent(const GameKit::ViewController& controller)
{
    GameKit::Client& client = GameKit::Client::Get();
    WindowContent content;
    if (controller.GetKind() == GameKit::ViewController::kAchievements)
    {
        content.title = "Achievements";
        const std::vector<GameKit::Achievement> achievements = client.GetLoadedAchievements();
        // A linear search over the loaded achievements. An identifier that is not among them
        // counts as 0 percent, which also keeps a hidden one out of the list.
        const auto percentOf = [&](const std::string& identifier) {
            for (const GameKit::Achievement& achievement : achievements)
                if (achievement.identifier == identifier)
                    return achievement.percentComplete;
            return 0.0;
        };
        const std::vector<GameKit::AchievementDescription> descriptions = client.GetLoadedDescriptions();
        for (const GameKit::AchievementDescription& description : descriptions)
        {
            // A hidden achievement stays a secret until the player makes progress on it.
            if (description.hidden && percentOf(description.identifier) <= 0.0)
                continue;
            const std::string& title = description.title.empty() ? description.identifier : description.title;
            content.rows.push_back({{std::string(), Cut(title), PercentText(percentOf(description.identifier))}});
        }
        // Achievements the service reported without a description still show.
        if (descriptions.empty())
            for (const GameKit::Achievement& achievement : achievements)
                content.rows.push_back({{std::string(), Cut(achievement.identifier), PercentText(achievement.percentComplete)}});
        return content;
    }
    GameKit::ScoresReply reply;
    const bool loaded = client.GetLoadedScores(controller.GetCategory(), controller.GetTimeScope(), reply);
    // The name falls back from the loaded title to the category, then to a fixed word when both
    // are empty.
    std::string name = loaded && !reply.title.empty() ? reply.title : controller.GetCategory();
    if (name.empty())
        name = "Leaderboard";
    // Only the name is cut, so the time scope stays complete: "Weekly Top" with scope 1 gives
    // "Weekly Top, this week".
    content.title = Cut(name) + ", " + TimeScopeName(controller.GetTimeScope());
    for (const GameKit::Score& score : reply.scores)
    {
        // A player whose alias is not loaded is shown by ID.
        std::string player = client.GetLoadedAlias(score.playerID);
        if (player.empty())
            player = score.playerID;
        const std::string value = score.formattedValue.empty() ? std::to_string(score.value) : score.formattedValue;
        content.rows.push_back({{std::to_string(score.rank), Cut(player), Cut(value)}});
    }
    return content;
}

WindowLayout LayOutWindow(float screenWidth, float screenHeight, size_t rowCount)
{
    WindowLayout layout;
    // Sizes are clamped at zero, so a screen narrower than the two margins gives an empty panel
    // instead of a negative width.
    layout.panel = Rectf(kMargin, kMargin, std::max(0.0f, screenWidth - 2 * kMargin), std::max(0.0f, screenHeight - 2 * kMargin));
    const float left = layout.panel.x + kInset, right = layout.panel.x + layout.panel.width - kInset;
    layout.close = Rectf(right - kCloseSide, layout.panel.y + kTitleTop, kCloseSide, kCloseSide);
    // The title stops one inset short of the close button. On a 320-wide screen left is 26 and
    // close.x is 274, so the title is 238 wide.
    layout.title = Rectf(left, layout.panel.y + kTitleTop, std::max(0.0f, layout.close.x - kInset - left), kLineHeight);
    const float bottom = layout.panel.y + layout.panel.height - kInset;
    // The value column starts at 62 percent of the inner width, on a whole pixel. For 320 wide, 26
    // + 268 * 0.62 floors to 192, which leaves 132 for the name and 102 for the value.
    const float valueLeft = std::floor(left + (right - left) * 0.62f);
    for (size_t i = 0; i < rowCount; ++i)
    {
        const float top = layout.panel.y + kRowsTop + kRowPitch * float(i);
        // A row must fit whole. At a height of 240 the bottom is 214 and the rows start at 56, so
        // row 6 ends at 208 and fits, while row 7 would end at 230 and stops the loop.
        if (top + kLineHeight > bottom)
            break;
        WindowLayout::Row row;
        row.columns[0] = Rectf(left, top, kRankWidth, kLineHeight);
        row.columns[1] = Rectf(left + kRankWidth, top, std::max(0.0f, valueLeft - left - kRankWidth), kLineHeight);
        row.columns[2] = Rectf(valueLeft, top, std::max(0.0f, right - valueLeft), kLineHeight);
        layout.rows.push_back(row);
    }
    return layout;
}

void InstallWindowOverlay()
{
    if (s_Overlay == nullptr)
        s_Overlay = new WindowOverlay();
    SetGUIModalOverlay(s_Overlay);
}

}  // namespace GameCenter
