/*
 * Builds a demo bundle in a test's own folders and runs the player from it against the loopback
 * services. The constructor gathers problems as text in `failure` instead of stopping, so a caller
 * checks that before calling Start. Start hands the services' address and the data folders to the
 * player through environment variables. The picture run joins these steps and returns the output,
 * the data folder and the first failure it meets.
 */
#include "Tests/Platform/Player/DemoOnlineSupport.h"

#include <cstdlib>

OnlineDemoBundle::OnlineDemoBundle(const char* name, const std::string& addedLines) : bundle(name), data(bundle.Path() + "/Contents/Resources/Data")
{
    bundle.AddDemoData(data, true);
    if (!addedLines.empty())
    {
        const std::string golden = VEZOD_DEMO_GOLDEN_LOG;
        const std::string copy = bundle.Root() + "/DemoSource";
        // The folder copied is the one holding the golden log: "/a/demo/golden.log" is cut at its
        // last slash to "/a/demo". The added lines then go into the copy, never into the source.
        if (system(("cp -R '" + golden.substr(0, golden.rfind('/')) + "' '" + copy + "'").c_str()) != 0)
            failure += "the demo's description could not be copied to " + copy + "\n";
        bundle.WriteFile(copy + "/DemoGame.txt", ReadPlayerFile(copy + "/DemoGame.txt") + "\n" + addedLines + "\n");
        const std::string errors = bundle.Root() + "/build-errors.txt";
        if (RunDemoBuilder(copy + "/DemoGame.txt", data, errors) != 0)
            failure += "the demo builder refused the description with \"" + addedLines + "\":\n" + ReadPlayerFile(errors);
    }
    const std::string info = ReadPlayerFile(std::string(VEZOD_DEMO_DATA_DIR) + "/../../Info.plist");
    if (info.empty())
        failure += "the build writes the demo bundle's Info.plist\n";
    bundle.WriteFile(bundle.Path() + "/Contents/Info.plist", info);
    dataHome = bundle.Root() + "/data-home";
    bundle.MakeFolder(dataHome);
    bundle.MakeFolder(bundle.Root() + "/cache-home");
}

std::unique_ptr<PlayerProcess> OnlineDemoBundle::Start(const LoopbackServices& services, const std::vector<std::string>& arguments,
                                                       const std::vector<std::pair<std::string, std::string>>& more)
{
    std::vector<std::pair<std::string, std::string>> variables = {{"XDG_DATA_HOME", dataHome},
                                                                  {"XDG_CACHE_HOME", bundle.Root() + "/cache-home"},
                                                                  {"VEZOD_DEMO_ONLINE_SERVICES", services.Url()},
                                                                  {"VEZOD_GAME_SERVICE_URL", services.Url()}};
    // Later entries win, since setenv overwrites: a name in `more` that repeats one of the four
    // above replaces its value.
    variables.insert(variables.end(), more.begin(), more.end());
    for (const auto& variable : variables)
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
    // The variables are set in the test process only around this construction, so a player started
    // later does not inherit them.
    std::unique_ptr<PlayerProcess> player(new PlayerProcess(bundle, arguments));
    for (const auto& variable : variables)
        unsetenv(variable.first.c_str());
    return player;
}

DemoPictureRun RunOnlineDemoPictures(OnlineDemoBundle& demo)
{
    DemoPictureRun run;
    run.data = demo.data;
    run.failure = demo.failure;
    if (!run.failure.empty())
        return run;
    // Declared before the player, so the services are destroyed after it on every return.
    LoopbackServices services;
    if (services.Url().empty())
    {
        run.failure = "the loopback services did not start";
        return run;
    }
    std::unique_ptr<PlayerProcess> player =
        demo.Start(services, DemoPictureScreen(), {{"SDL_VIDEODRIVER", "offscreen"}, {"VEZOD_DEMO_SCREENSHOT", "shot.png"}});
    if (!player->Started())
    {
        run.failure = "the demo's picture run with the loopback services did not start";
        return run;
    }
    const bool ended = player->WaitForExit(kPlayerRunTimeout);
    run.output = player->Output();
    if (!ended)
        run.failure = "the demo's picture run with the loopback services did not end within " + std::to_string(int(kPlayerRunTimeout)) + " s:\n" +
                      run.output;
    else if (player->ExitCode() != 0)
        run.failure = "the demo's picture run with the loopback services exited with " + std::to_string(player->ExitCode()) + " (signal " +
                      std::to_string(player->TermSignal()) + "):\n" + EndOfOutputFirst(run.output);
    return run;
}

const DemoPictureRun& SharedGLCoreOnlineDemoPictureRun()
{
    // The order matters: the run is made from this bundle, and its `data` path points into it.
    // Both are made once per process, so a failed run is kept and not tried again.
    static OnlineDemoBundle demo("DemoGLCoreOnline", "graphics-apis 17");
    static const DemoPictureRun run = RunOnlineDemoPictures(demo);
    return run;
}
