// Fixture bundles for the real player executable and a way to run it: a bundle
// of its own per test (the executable linked or copied in, because the player
// finds its bundle from /proc/self/exe), with the demo game's data where the
// test wants it, run with its console in a file and waited for with a bound.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Printed by the test binaries' stand-in demo scripts in their first frame.
constexpr char kPlayerFrameRan[] = "Demo: a frame has run";
// A bound on a whole batch-mode run of a game that quits by itself: a sanitizer
// build's player on a loaded machine takes minutes where it takes seconds alone.
constexpr double kPlayerRunTimeout = 300.0;

// The screen the references of the demo's pictures are drawn for, asked for on
// the command line: the shipped demo opens a larger window for a person, and
// the tests' runs share their preferences, which keep the last run's size.
inline std::vector<std::string> DemoPictureScreen()
{
    return {"-screen-width", "320", "-screen-height", "240"};
}

class PlayerBundle
{
public:
    explicit PlayerBundle(const std::string& name);
    ~PlayerBundle();
    PlayerBundle(const PlayerBundle&) = delete;
    PlayerBundle& operator=(const PlayerBundle&) = delete;

    // <root>/<name>.app and the folder that holds it.
    const std::string& Path() const { return m_Bundle; }
    const std::string& Root() const { return m_Root; }
    // Copies the demo game's data folder into the folder (created). The shipped
    // demo quits by itself after a few frames; where the test binary has a
    // stand-in that runs until a signal, its script assembly replaces the
    // demo's unless the demo is asked for as shipped.
    void AddDemoData(const std::string& folder, bool asShipped = false) const;
    // Replaces the game's script assembly in the data folder.
    void UseScriptAssembly(const std::string& folder, const std::string& assembly) const;
    // A file with these bytes (its folder created).
    void WriteFile(const std::string& path, const std::string& bytes) const;
    void MakeFolder(const std::string& path) const;

private:
    std::string m_Root;
    std::string m_Bundle;
};

class PlayerProcess
{
public:
    // Starts the bundle's player with the arguments; its terminal (standard
    // output and standard error) goes to a file of the bundle's root, and its
    // user log folder is one of the run's own there (XDG_STATE_HOME), so that
    // players running at once each keep their "Player.log". The player starts
    // with the default handling of SIGINT, SIGTERM and SIGQUIT, except for the
    // signals it is to inherit as ignored (as a shell's background job does).
    PlayerProcess(const PlayerBundle& bundle, const std::vector<std::string>& arguments, const std::vector<int>& ignoredSignals = {});
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    bool Started() const { return m_Pid > 0; }
    // Waits until the output holds the text; false after the timeout or when
    // the player ended first.
    bool WaitForOutput(const std::string& text, double timeoutSeconds);
    // The same for another file the player writes.
    bool WaitForText(const std::string& path, const std::string& text, double timeoutSeconds);
    // The same for whatever read returns.
    bool WaitFor(const std::function<std::string()>& read, const std::string& text, double timeoutSeconds);
    void Signal(int signal) const;
    // Waits for the exit; false when the player did not end in time (then killed).
    bool WaitForExit(double timeoutSeconds);
    int ExitCode() const { return m_ExitCode; }
    int TermSignal() const { return m_TermSignal; }
    // What a user of the player reads: its terminal, which has what it printed
    // before its log file opened (the log opens once the game's settings are
    // loaded) and its fatal messages, then its log file.
    std::string Output() const { return Terminal() + Log(); }
    std::string Terminal() const;
    // The run's "Player.log" in its user log folder (empty where the log went
    // elsewhere: "-logfile", VEZOD_LOG_FILE, or nowhere yet).
    std::string Log() const;
    const std::string& LogPath() const { return m_LogPath; }
    // The run's user log folder (its XDG_STATE_HOME).
    const std::string& StateHome() const { return m_StateHome; }

private:
    bool Reap(bool block);

    int m_Pid = -1;
    int m_ExitCode = -1;
    int m_TermSignal = 0;
    std::string m_OutputPath;
    std::string m_StateHome;
    std::string m_LogPath;
};

std::string ReadPlayerFile(const std::string& path);
// Every file below the folder, one after the other (a player's preferences
// store, whatever its file names); empty when there is no such folder.
std::string ReadAllFilesBelow(const std::string& folder);

// The shipped demo's headless picture run, as the run command starts it
// without a display (SDL's offscreen video driver, its screenshot into
// "shot.png"). A run draws some 170 frames in software GL, a dozen seconds
// and more under AddressSanitizer, so the tests that only read its pictures
// and its lines share one: started by the first of them in a test process, in
// a bundle of its own that is removed when the process ends. Tests that change
// the demo, its options or its surroundings start their own.
struct DemoPictureRun
{
    std::string output;
    // The data folder, the player's current folder, holding the pictures.
    std::string data;
    // Empty when the player started, ended within its bound and exited with 0;
    // else what went wrong, with the run's output, for every test that uses it.
    std::string failure;
};
const DemoPictureRun& SharedDemoPictureRun();

// The lines of a player's output that a person would take for a fault (a
// failure, an error, an exception, a warning, something not found) without the
// same line saying that it is expected.
std::vector<std::string> UnexplainedFaultLines(const std::string& output);

// A player's output for a failure message: its last lines first (where a
// sanitizer's report or the last thing the player did stands, which a reader
// of a long log's excerpt would otherwise miss), then the whole of it.
std::string EndOfOutputFirst(const std::string& output, int lines = 25);

// Runs a tool of the build (the arguments as given, no shell), its standard
// output discarded and its standard error in the file when one is named, and returns its exit status (-1 when it
// could not start or died of a signal). An exec refused with "Text file busy"
// (the file is still open for writing somewhere: a link that is just ending, or
// a process forked while it was open) is tried again until the writer lets go.
int RunBuildTool(const std::vector<std::string>& arguments, const std::string& errorsPath = std::string());
#ifdef VEZOD_BUILD_DEMO
// The demo builder, writing the data folder from the description.
int RunDemoBuilder(const std::string& description, const std::string& dataFolder, const std::string& errorsPath = std::string());
#endif
