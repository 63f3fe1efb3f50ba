// vezod-nscreen-host: the host side of the player's remote screen. It creates
// the shared-memory segment as its owner, starts the player with
// "-nscreenid <id>", mirrors the player's frames and feeds it input.
//
//   vezod-nscreen-host --id N [--width W] [--height H] [--frames DIR --count K]
//                      [--ring R] -- PLAYER [ARGUMENTS...]
//
// With --frames it writes the first K distinct frames it receives as
// DIR/frame-NNNNNN.png and then quits the player. Commands on standard input,
// one a line, drive the player while it runs:
//   size W H              the screen size to request
//   mouse X Y             the mouse position (pixels, bottom-left origin)
//   button B down|up      a mouse button's state
//   keys CODE:TYPE...     key events of one exchange (TYPE 4 down, 5 up)
//   reset                 a reset of the player's input
//   raw size W H | raw count N | raw button B S | raw key I CODE TYPE
//                         values written as given, unchecked, as a faulty host would
//   dump DIR              the last R distinct frames as PNG files
//   quit                  ends the player (SIGTERM) and the host
// The host answers on standard output with lines beginning "host: ". It ends
// with the player's exit code.
//
// A frame is new when the player has been through an exchange since the host
// last looked: the player sets the key event count to 0 in every exchange, so
// the host leaves a count of 1 with one event of no type (which the player
// skips) whenever it has no keys to send.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Linux/NScreen/NScreenSharedMem.h"
#include "Runtime/Camera/Screenshot/ScreenshotQueue.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"

extern char** environ;

namespace
{
volatile sig_atomic_t s_Stop = 0;

void OnStopSignal(int)
{
    s_Stop = 1;
}

struct HostFrame
{
    long ordinal;
    int width;
    int height;
    std::vector<uint8_t> pixels;
};

struct KeyEvent
{
    int32_t code;
    int32_t type;
};

struct HostOptions
{
    int id = -1;
    int width = 320;
    int height = 240;
    std::string framesFolder;
    int frameCount = 0;
    size_t ring = 240;
    std::vector<std::string> player;
};

int Usage()
{
    fprintf(stderr,
            "usage: vezod-nscreen-host --id N [--width W] [--height H] [--frames DIR --count K] [--ring R] -- PLAYER [ARGUMENTS...]\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, HostOptions& options)
{
    int i = 1;
    for (; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--")
        {
            ++i;
            break;
        }
        if (argument == "--id" && hasValue)
            options.id = atoi(argv[++i]);
        else if (argument == "--width" && hasValue)
            options.width = atoi(argv[++i]);
        else if (argument == "--height" && hasValue)
            options.height = atoi(argv[++i]);
        else if (argument == "--frames" && hasValue)
            options.framesFolder = argv[++i];
        else if (argument == "--count" && hasValue)
            options.frameCount = atoi(argv[++i]);
        else if (argument == "--ring" && hasValue)
            options.ring = static_cast<size_t>(atoi(argv[++i]));
        else
            return false;
    }
    for (; i < argc; ++i)
        options.player.push_back(argv[i]);
    return options.id >= 0 && !options.player.empty() && options.ring > 0;
}

class Host
{
public:
    explicit Host(const HostOptions& options)
        : m_Options(options), m_Segment(NScreenSegmentName(options.id), kNScreenFrameBytes, true), m_Width(options.width),
          m_Height(options.height)
    {
    }

    bool Start()
    {
        // A segment left by a host that was killed would refuse the creation.
        shm_unlink(NScreenSegmentName(m_Options.id).c_str());
        if (!m_Segment.Init())
            return false;
        NScreenHeader* header = m_Segment.Header();
        header->requestedWidth = m_Width;
        header->requestedHeight = m_Height;
        header->mouseButtonState = NScreenHeader::kButtonNothing;
        LeaveSentinel(*header);
        printf("host: segment %s ready\n", m_Segment.Name().c_str());
        std::vector<std::string> arguments = m_Options.player;
        arguments.push_back("-nscreenid");
        arguments.push_back(std::to_string(m_Options.id));
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        argv.push_back(nullptr);
        const int result = posix_spawn(&m_Player, argv[0], nullptr, nullptr, argv.data(), environ);
        if (result != 0)
        {
            printf("host: cannot start %s: %s\n", argv[0], strerror(result));
            return false;
        }
        printf("host: player started\n");
        fflush(stdout);
        return true;
    }

    int Run()
    {
        std::string pending;
        bool inputOpen = true;
        for (;;)
        {
            pollfd input = {STDIN_FILENO, POLLIN, 0};
            if (inputOpen && poll(&input, 1, 1) > 0)
                inputOpen = ReadCommands(pending);
            else if (!inputOpen)
                usleep(1000);
            Service();
            if (s_Stop || m_QuitAsked)
                StopPlayer();
            int status = 0;
            const pid_t ended = waitpid(m_Player, &status, WNOHANG);
            if (ended == m_Player)
            {
                const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                printf("host: player exited with %d after %ld frames\n", code, m_FramesSeen);
                fflush(stdout);
                return code;
            }
        }
    }

private:
    bool ReadCommands(std::string& pending)
    {
        char buffer[4096];
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof(buffer));
        if (count <= 0)
            return false;
        pending.append(buffer, static_cast<size_t>(count));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;)
        {
            Command(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
        return true;
    }

    void Command(const std::string& line)
    {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb.empty())
            return;
        if (!m_Segment.Lock(1000))
        {
            printf("host: the player holds the mutex; \"%s\" dropped\n", line.c_str());
            return;
        }
        NScreenHeader& header = *m_Segment.Header();
        bool known = true;
        if (verb == "size")
        {
            words >> m_Width >> m_Height;
            header.requestedWidth = m_Width;
            header.requestedHeight = m_Height;
            // The exchange that switches writes no frame.
            m_SkipExchanges = 1;
        }
        else if (verb == "mouse")
            words >> header.mouseX >> header.mouseY;
        else if (verb == "button")
        {
            std::string state;
            words >> header.mouseButton >> state;
            header.mouseButtonState = state == "down" ? NScreenHeader::kButtonPressed : NScreenHeader::kButtonReleased;
        }
        else if (verb == "keys")
        {
            std::string event;
            while (words >> event)
            {
                KeyEvent key = {0, 0};
                if (sscanf(event.c_str(), "%d:%d", &key.code, &key.type) == 2)
                    m_PendingKeys.push_back(key);
            }
        }
        else if (verb == "reset")
            header.resetRequest = 1;
        else if (verb == "raw")
            known = RawCommand(words, header);
        else if (verb == "dump")
        {
            std::string folder;
            words >> folder;
            m_Segment.Unlock();
            Dump(folder);
            return;
        }
        else if (verb == "quit")
            m_QuitAsked = true;
        else
            known = false;
        m_Segment.Unlock();
        printf(known ? "host: done %s\n" : "host: unknown command %s\n", line.c_str());
        fflush(stdout);
    }

    // Values as a faulty host would write them: nothing is checked here.
    bool RawCommand(std::istringstream& words, NScreenHeader& header)
    {
        std::string what;
        words >> what;
        if (what == "size")
        {
            words >> header.requestedWidth >> header.requestedHeight;
            m_SkipExchanges = 1;
        }
        else if (what == "count")
        {
            words >> header.keyEventCount;
            m_RawCount = true;
        }
        else if (what == "button")
            words >> header.mouseButton >> header.mouseButtonState;
        else if (what == "key")
        {
            int index = -1, code = 0, type = 0;
            words >> index >> code >> type;
            if (index < 0 || index >= NScreenHeader::kMaxKeyEvents)
                return false;
            header.keyCodes[index] = code;
            header.keyEventTypes[index] = type;
        }
        else
            return false;
        return true;
    }

    void LeaveSentinel(NScreenHeader& header)
    {
        header.keyCodes[0] = 0;
        header.keyEventTypes[0] = 0;
        header.keyEventCount = 1;
    }

    // One look at the segment: a finished exchange gives a frame, then the
    // keys waiting (or the sentinel) go in for the next one.
    void Service()
    {
        if (!m_Segment.Lock(100))
            return;
        NScreenHeader& header = *m_Segment.Header();
        if (header.keyEventCount == 0)
        {
            ++m_Exchanges;
            if (m_SkipExchanges > 0)
                --m_SkipExchanges;
            else
                TakeFrame();
            if (m_RawCount)
            {
                // A raw count stays for one exchange only.
                m_RawCount = false;
                LeaveSentinel(header);
            }
            else if (!m_PendingKeys.empty())
            {
                int count = 0;
                while (!m_PendingKeys.empty() && count < NScreenHeader::kMaxKeyEvents)
                {
                    header.keyCodes[count] = m_PendingKeys.front().code;
                    header.keyEventTypes[count] = m_PendingKeys.front().type;
                    m_PendingKeys.pop_front();
                    ++count;
                }
                header.keyEventCount = count;
            }
            else
                LeaveSentinel(header);
        }
        m_Segment.Unlock();
    }

    void TakeFrame()
    {
        const size_t bytes = size_t(m_Width) * size_t(m_Height) * 4;
        if (m_Width <= 0 || m_Height <= 0 || bytes > m_Segment.FrameBytes())
            return;
        const uint8_t* frame = m_Segment.Frame();
        if (!m_Frames.empty())
        {
            const HostFrame& last = m_Frames.back();
            if (last.width == m_Width && last.height == m_Height && memcmp(last.pixels.data(), frame, bytes) == 0)
                return;
        }
        HostFrame taken = {++m_FramesSeen, m_Width, m_Height, std::vector<uint8_t>(frame, frame + bytes)};
        if (!m_Options.framesFolder.empty() && m_Written < m_Options.frameCount)
        {
            WriteFrame(m_Options.framesFolder, taken);
            if (++m_Written == m_Options.frameCount)
                m_QuitAsked = true;
        }
        m_Frames.push_back(std::move(taken));
        while (m_Frames.size() > m_Options.ring)
            m_Frames.pop_front();
    }

    bool WriteFrame(const std::string& folder, const HostFrame& frame)
    {
        char name[32];
        snprintf(name, sizeof(name), "/frame-%06ld.png", frame.ordinal);
        mkdir(folder.c_str(), 0700);
        return WriteScreenshotPNG(folder + name, frame.width, frame.height, frame.pixels.data());
    }

    void Dump(const std::string& folder)
    {
        int written = 0;
        for (const HostFrame& frame : m_Frames)
            written += WriteFrame(folder, frame) ? 1 : 0;
        printf("host: dumped %d frames into %s\n", written, folder.c_str());
        fflush(stdout);
    }

    void StopPlayer()
    {
        if (m_Signalled)
            return;
        m_Signalled = true;
        kill(m_Player, SIGTERM);
    }

    HostOptions m_Options;
    NScreenSharedMem m_Segment;
    pid_t m_Player = -1;
    int m_Width;
    int m_Height;
    std::deque<KeyEvent> m_PendingKeys;
    std::deque<HostFrame> m_Frames;
    long m_Exchanges = 0;
    long m_FramesSeen = 0;
    int m_Written = 0;
    int m_SkipExchanges = 0;
    bool m_RawCount = false;
    bool m_QuitAsked = false;
    bool m_Signalled = false;
};
}  // namespace

int main(int argc, char** argv)
{
    HostOptions options;
    if (!ParseOptions(argc, argv, options))
        return Usage();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    signal(SIGTERM, &OnStopSignal);
    signal(SIGINT, &OnStopSignal);
    signal(SIGPIPE, SIG_IGN);
    Host host(options);
    if (!host.Start())
        return 1;
    return host.Run();
}
