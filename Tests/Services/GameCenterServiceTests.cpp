// Game Center from scripts against the loopback game service of
// Tools/LoopbackServices, through our game-service layer: authentication, the
// friends batch, an achievement reported at 50 then 40, a score, a failed
// leaderboard, photos and achievement images as textures with the service's
// pixels, and every queued result delivered on a frame of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "External/GameKit/GameKit.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Services/GameCenter/GameCenterCallbacks.h"
#include "Runtime/Services/GameCenter/GameCenterServices.h"
#include "Runtime/Services/GameCenter/GameCenterWindows.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Services/CloudTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LoopbackServices.h"

namespace
{
MonoObject* ProbeText(const char* text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}

std::string Request(const char* name)
{
    return CallProbe("GameCenterRequest", ProbeText(name));
}

// Rendered frames until the log holds the expected answers; each frame may
// deliver at most one queued result, and every frame's share is recorded.
std::vector<std::string> FramesUntil(size_t answers)
{
    std::vector<std::string> frames;
    size_t seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen < answers && std::chrono::steady_clock::now() < deadline)
    {
        // The frame's main-thread job (a service thread's texture is finished
        // there), then its Game Center result, as the frame loop runs them.
        ExecuteOneJobInMainThread();
        GameCenter::ExecuteGameCenterCallbacks();
        const std::string log = CallProbe("GameCenterTakeLog");
        if (!log.empty())
        {
            frames.push_back(log);
            seen += size_t(std::count(log.begin(), log.end(), ';'));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return frames;
}

TEST(GameCenterService, ScriptsReachTheGameServiceAndGetOneQueuedResultPerFrame)
{
    LoopbackServices services;
    ASSERT_FALSE(services.Url().empty());
    GameKit::SetServiceUrl(services.Url());
    StartBindingsRuntime();
    CallProbe("GameCenterTakeLog");

    EXPECT_EQ("", Request("authenticate"));
    EXPECT_EQ((std::vector<std::string>{"auth:True;"}), FramesUntil(1));
    EXPECT_EQ("authenticated=True underage=False name='Ada' id='G:1'", CallProbe("GameCenterAccessors"));
    // The photo the service keeps for G:1, decoded from its PNG (8 x 6, one colour).
    EXPECT_EQ("8x6 200,30,40,255", CallProbe("GameCenterUserImage"));
    // Signed in already: answered at once.
    Request("authenticate");
    EXPECT_EQ("auth:True;", CallProbe("GameCenterTakeLog"));

    Request("friends");
    const std::vector<std::string> friends = FramesUntil(1);
    ASSERT_EQ(1u, friends.size());
    // Cy's photo is not a PNG: the empty image, 76 x 76, no pixels loaded (the
    // storage keeps the fill new textures get).
    EXPECT_EQ("friends:True/2 Bo(G:2,1,5x4 10,120,250,128) Cy(G:3,1,76x76 205,205,205,205);", friends[0]);

    // One image, one refused (404): the batch ends once both requests have ended,
    // and only the first description has an image.
    Request("descriptions");
    EXPECT_EQ((std::vector<std::string>{"descriptions:2 first_steps(3x7 0,255,64,255) explorer(no image);"}), FramesUntil(1));

    // 50 is sent; 40 is below the cached 50 and answers failure without a send.
    Request("progress");
    EXPECT_EQ((std::vector<std::string>{"progress:True;"}), FramesUntil(1));
    Request("progress 40");
    EXPECT_EQ((std::vector<std::string>{"progress:False;"}), FramesUntil(1));
    EXPECT_NE(std::string::npos, services.Get("/gamekit/achievements").find("\"percentComplete\": 50.0"));

    Request("report score");
    EXPECT_EQ((std::vector<std::string>{"score:True;"}), FramesUntil(1));
    Request("scores");
    EXPECT_EQ("scores:1;", [] {
        std::string log;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (log.empty() && std::chrono::steady_clock::now() < deadline)
        {
            GameKit::Client::Get().Flush();
            log = CallProbe("GameCenterTakeLog");
        }
        return log;
    }());

    // A leaderboard the service does not know fails; no scores are set.
    MonoObject* board = mono_object_new(mono_domain_get(), EngineClass("GcLeaderboard", "VezodEngine.SocialPlatforms.GameCenter"));
    mono_runtime_object_init(board);
    {
        LogCapture log;
        CallProbe("GameCenterLeaderboard", board, ProbeText("users"));
        EXPECT_EQ((std::vector<std::string>{"leaderboard:False;"}), FramesUntil(1));
    }
    // A known one: its scores, then the local player's score, range and title
    // set on the script object before the queued success.
    CallProbe("GameCenterLeaderboard", board, ProbeText("top"));
    // (The range came through as the address of a boxed integer before.)
    EXPECT_EQ((std::vector<std::string>{"leaderboard:True/Board range 1 G:1=1099511627776#1 local 1099511627776#1;"}), FramesUntil(1));
    // Disposing frees the native side; the scores stay with the script object.
    EXPECT_EQ("loading=False scores=1", CallProbe("GameCenterLeaderboard", board, ProbeText("dispose")));

    // Three results queued before a frame reach scripts over three frames, in
    // the order they were queued: the cached progress answers at once, the
    // score and the reset when the service has answered them in turn.
    Request("progress 40");
    Request("report score");
    Request("reset");
    GameKit::Client::Get().Flush();
    EXPECT_EQ((std::vector<std::string>{"progress:False;", "score:True;", "reset:True;"}), FramesUntil(3));
}

// The windows: one wrapper of each kind, made on demand; a second show replaces
// the presented controller; the user's close dismisses the window, clears the
// wrapper (the next show makes a new one) and calls no script.
TEST(GameCenterService, WindowsArePresentedOverTheScreenAndClosedByTheUser)
{
    LoopbackServices services;
    ASSERT_FALSE(services.Url().empty());
    GameKit::SetServiceUrl(services.Url());
    StartBindingsRuntime();
    CallProbe("GameCenterTakeLog");
    GameKit::DialogController& dialog = GameKit::DialogController::Shared();

    Request("show leaderboard");
    GameKit::ViewController* shown = dialog.GetPresented();
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(GameKit::ViewController::kLeaderboard, shown->GetKind());
    EXPECT_EQ("", shown->GetCategory());
    EXPECT_EQ(2, shown->GetTimeScope());
    EXPECT_EQ(static_cast<const void*>(GetScreenManagerPtr()), dialog.GetParentWindow());

    Request("show board");
    shown = dialog.GetPresented();
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ("board", shown->GetCategory());
    EXPECT_EQ(1, shown->GetTimeScope());

    for (int round = 0; round < 2; ++round)
    {
        Request("show achievements");
        shown = dialog.GetPresented();
        ASSERT_NE(nullptr, shown);
        EXPECT_EQ(GameKit::ViewController::kAchievements, shown->GetKind());
        shown->Close();
        EXPECT_EQ(nullptr, dialog.GetPresented());
    }
    for (int frame = 0; frame < 3; ++frame)
    {
        ExecuteOneJobInMainThread();
        GameCenter::ExecuteGameCenterCallbacks();
    }
    EXPECT_EQ("", CallProbe("GameCenterTakeLog"));

    // The leaderboard's wrapper is still in use: showing it again replaces its
    // controller, and the user's close clears it.
    Request("show leaderboard");
    shown = dialog.GetPresented();
    ASSERT_NE(nullptr, shown);
    EXPECT_EQ(GameKit::ViewController::kLeaderboard, shown->GetKind());
    shown->Close();
    EXPECT_EQ(nullptr, dialog.GetPresented());
}

// The rows a window shows, one "a|b|c" text each, after its title.
std::string ContentText(const GameKit::ViewController& controller)
{
    const GameCenter::WindowContent content = GameCenter::GetWindowContent(controller);
    std::string text = content.title;
    for (const GameCenter::WindowContent::Row& row : content.rows)
        text += "; " + row.columns[0] + "|" + row.columns[1] + "|" + row.columns[2];
    return text;
}

InputEvent Mouse(int type, float x, float y)
{
    InputEvent event;
    event.type = type;
    event.mousePosition = Vector2f(x, y);
    event.button = 0;
    return event;
}

// The presented window shows what the game-service layer loaded for it (a
// leaderboard's category and time scope, the achievements' titles and
// percents, a hidden one only with progress); a second show replaces the window and its rows. While it shows,
// the queued events reach it through the GUI manager and not the game: a
// press outside the close button released on it does nothing, a click on it
// closes the window, and the frame's key states are cleared.
TEST(GameCenterService, TheWindowShowsTheLoadedRowsAndItsCloseButtonClosesIt)
{
    LoopbackServices services;
    ASSERT_FALSE(services.Url().empty());
    GameKit::SetServiceUrl(services.Url());
    StartBindingsRuntime();
    if (GetScreenManagerPtr() == nullptr)
        InitScreenManager();
    ASSERT_TRUE(GetScreenManager().SetResolutionImmediate(320, 240, false, 0));
    if (GetGUIManagerPtr() == nullptr)
        InitGUIManager();
    CallProbe("GameCenterTakeLog");

    GameKit::Client& client = GameKit::Client::Get();
    client.Authenticate([] {});
    for (int64_t value : {300, 1200})
        client.ReportScore("weekly_board", value, [](bool) {});
    client.ReportAchievement(GameKit::Achievement{"first_steps", 50.0}, false, [](bool) {});
    GameKit::ScoresQuery query;
    query.category = "weekly_board";
    query.timeScope = 1;
    client.LoadScores(query, [](const GameKit::ScoresReply*, bool) {});
    client.LoadAchievements([](const std::vector<GameKit::Achievement>*, bool) {});
    client.LoadDescriptions([](const std::vector<GameKit::AchievementDescription>*, bool) {});
    client.Flush();

    GameKit::DialogController& dialog = GameKit::DialogController::Shared();
    GameKit::ViewController controller(GameKit::ViewController::kLeaderboard);
    struct Case
    {
        const char* category;
        int timeScope;
        const char* expected;
    };
    // Another time scope of the same category was not loaded; an unnamed
    // leaderboard is the last one loaded at the time scope.
    const Case cases[] = {
        {"weekly_board", 1, "Weekly Board, this week; 1|Ada|1200; 2|Ada|300"},
        {"weekly_board", 2, "weekly_board, all time"},
        {"", 1, "Weekly Board, this week; 1|Ada|1200; 2|Ada|300"},
    };
    for (const Case& c : cases)
    {
        controller.SetCategory(c.category);
        controller.SetTimeScope(c.timeScope);
        EXPECT_EQ(c.expected, ContentText(controller)) << c.category << " " << c.timeScope;
    }

    CallProbe("GameCenterRequest", ProbeText("show achievements"));
    ASSERT_NE(nullptr, dialog.GetPresented());
    // "explorer" is hidden and has no progress: it is not listed.
    EXPECT_EQ("Achievements; |First steps|50%", ContentText(*dialog.GetPresented()));
    // The GUI manager draws the presented window over the scripts' GUI.
    ASSERT_NE(nullptr, GetGUIModalOverlay());
    EXPECT_TRUE(GetGUIModalOverlay()->IsShowing());
    CallProbe("GameCenterRequest", ProbeText("show board"));
    ASSERT_NE(nullptr, dialog.GetPresented());
    EXPECT_EQ(GameKit::ViewController::kLeaderboard, dialog.GetPresented()->GetKind());
    const std::string title = GameCenter::GetWindowContent(*dialog.GetPresented()).title;
    EXPECT_TRUE(title == "board, this week" || title == "Board, this week") << title;

    const GameCenter::WindowLayout layout = GameCenter::LayOutWindow(320, 240, 0);
    const Rectf& close = layout.close;
    const float cx = close.x + close.width / 2, cy = close.y + close.height / 2;
    GUIEventManager& queue = GetGUIEventManager();
    InputManager& input = GetInputManager();
    // Pressed on the panel, released on the button: no click.
    input.SetKeyState(kKeyMouse0, true);
    queue.QueueEvent(Mouse(InputEvent::kMouseDown, close.x - 20, cy));
    queue.QueueEvent(Mouse(InputEvent::kMouseUp, cx, cy));
    GetGUIManager().SendQueuedEvents();
    EXPECT_NE(nullptr, dialog.GetPresented());
    EXPECT_EQ(0u, queue.GetEventCount()) << "the modal window takes every event";
    EXPECT_FALSE(input.GetKey(kKeyMouse0)) << "the game under the window gets no input";
    // A click on the button closes it; no script hears of it.
    queue.QueueEvent(Mouse(InputEvent::kMouseDown, cx, cy));
    queue.QueueEvent(Mouse(InputEvent::kMouseUp, close.x + 1, close.y + 1));
    GetGUIManager().SendQueuedEvents();
    EXPECT_EQ(nullptr, dialog.GetPresented());
    EXPECT_FALSE(GetGUIModalOverlay()->IsShowing());
    // Without a window the events go to the scripts' GUI again.
    queue.QueueEvent(Mouse(InputEvent::kMouseDown, cx, cy));
    GetGUIManager().SendQueuedEvents();
    EXPECT_EQ(1u, queue.GetEventCount());
    queue.ClearEvents();
    for (int frame = 0; frame < 3; ++frame)
    {
        ExecuteOneJobInMainThread();
        GameCenter::ExecuteGameCenterCallbacks();
    }
    EXPECT_EQ("", CallProbe("GameCenterTakeLog"));
}

// The rows that fit the panel, and nothing of negative size on a screen
// smaller than the panel's margins.
TEST(GameCenterService, TheWindowLayoutKeepsItsRowsInsideThePanel)
{
    struct Case
    {
        float width, height;
        size_t rows, laidOut;
    };
    const Case cases[] = {{320, 240, 3, 3}, {320, 240, 100, 7}, {640, 480, 100, 18}, {20, 20, 5, 0}, {0, 0, 1, 0}};
    for (const Case& c : cases)
    {
        const GameCenter::WindowLayout layout = GameCenter::LayOutWindow(c.width, c.height, c.rows);
        EXPECT_EQ(c.laidOut, layout.rows.size()) << c.width << " x " << c.height;
        const Rectf& panel = layout.panel;
        for (const Rectf& rect : {panel, layout.title, layout.close})
            EXPECT_TRUE(rect.width >= 0 && rect.height >= 0) << c.width << " x " << c.height;
        for (const GameCenter::WindowLayout::Row& row : layout.rows)
            for (const Rectf& column : row.columns)
            {
                EXPECT_GE(column.x, panel.x);
                EXPECT_LE(column.x + column.width, panel.x + panel.width);
                EXPECT_LE(column.y + column.height, panel.y + panel.height);
            }
    }
}
}  // namespace
