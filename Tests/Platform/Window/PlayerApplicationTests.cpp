/*
 * Checks the player's frame timer interval, the switch that turns its quit confirmation off, and
 * the order in which the frame ticker handles events and ticks. The first two walk tables of
 * cases. The switch is read from process-wide state, the environment and the installed command
 * line, so its test sets both anew for each case and puts the environment back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include <chrono>
#include <thread>

#include "Platform/Linux/Window/FrameTicker.h"
#include "Platform/Linux/Window/PlayerApplication.h"
#include "Runtime/Core/Misc/CommandLine.h"

namespace
{
// SetupArgv keeps the vector it is given: the arguments outlive the check.
class PlayerApplicationArguments
{
public:
    explicit PlayerApplicationArguments(std::vector<std::string> arguments) : m_Storage(std::move(arguments))
    {
        // The program name takes slot 0, as in a real argv. It goes in before any pointer is
        // taken: inserting moves the strings, which would leave earlier c_str() pointers dangling.
        m_Storage.insert(m_Storage.begin(), "vezod-player");
        for (const std::string& argument : m_Storage)
            m_Argv.push_back(argument.c_str());
        SetupArgv(static_cast<int>(m_Argv.size()), m_Argv.data());
    }
    // Runs before the members are destroyed, so the command line never points at freed strings.
    ~PlayerApplicationArguments() { SetupArgv(0, nullptr); }

private:
    std::vector<std::string> m_Storage;
    std::vector<const char*> m_Argv;
};
}  // namespace

TEST(PlayerApplication, FrameTimerIntervalTruncatesTheRate)
{
    struct Case
    {
        float rate;
        float interval;
    };
    // 59.9 is cut to 59, giving 1/59 and not 1/60. EXPECT_EQ compares floats exactly, hence
    // quotients narrowed from double.
    const Case cases[] = {
        {60.0f, static_cast<float>(1.0 / 60)},
        {59.9f, static_cast<float>(1.0 / 59)},
        {1000.0f, 0.001f},
        {30.0f, static_cast<float>(1.0 / 30)},
        // Below one frame a second the timer still ticks once a second.
        {0.5f, 1.0f},
        {0.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameTimerInterval(c.rate), c.interval) << c.rate;
}

TEST(PlayerApplication, QuitConfirmationSwitch)
{
    const char* old = getenv("VEZOD_NO_QUIT_CONFIRMATION");
    // Copied because setenv may invalidate what getenv returned; afterwards the old pointer is
    // only tested for null.
    const std::string saved = old != nullptr ? old : "";
    struct Case
    {
        const char* environment;  // null: unset
        bool option;
        bool disabled;
    };
    // An empty value or "0" leaves the confirmation on, and the option wins even over "0".
    const Case cases[] = {
        {nullptr, false, false}, {"", false, false}, {"0", false, false}, {"1", false, true}, {"yes", false, true}, {nullptr, true, true}, {"0", true, true},
    };
    for (const Case& c : cases)
    {
        if (c.environment != nullptr)
            setenv("VEZOD_NO_QUIT_CONFIRMATION", c.environment, 1);
        else
            unsetenv("VEZOD_NO_QUIT_CONFIRMATION");
        PlayerApplicationArguments arguments(c.option ? std::vector<std::string>{"-no-quit-confirmation"} : std::vector<std::string>{});
        EXPECT_EQ(IsQuitConfirmationDisabled(), c.disabled) << (c.environment ? c.environment : "(unset)") << " option " << c.option;
    }
    if (old != nullptr)
        setenv("VEZOD_NO_QUIT_CONFIRMATION", saved.c_str(), 1);
    else
        unsetenv("VEZOD_NO_QUIT_CONFIRMATION");
}

// A frame longer than the interval leaves the next tick due at once; the events
// that came during that frame are still handled before it, on time or late.
TEST(PlayerApplication, FrameTickerHandlesWaitingEventsBeforeADueTick)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // An event type of its own keeps SDL's other events out of the count.
    const Uint32 type = SDL_RegisterEvents(1);
    ASSERT_NE(type, static_cast<Uint32>(-1));
    for (const bool late : {false, true})
    {
        FrameTicker ticker;
        ticker.Start(0.01);
        SDL_Event event = {};
        event.type = type;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        // 50 ms against a 10 ms interval: the tick is long overdue when the wait begins.
        if (late)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int handled = 0;
        EXPECT_TRUE(ticker.WaitForTick([&](const SDL_Event& e) { handled += e.type == type; })) << "late " << late;
        EXPECT_EQ(handled, 1) << "late " << late;
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
