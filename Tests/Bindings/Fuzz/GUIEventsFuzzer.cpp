// Random event queues and OnGUI call sequences through the GUI manager's
// SendQueuedEvents and repaint, on the real engine: Mono runs GUIFuzzScript
// (compiled by mcs), whose OnGUI interprets the input's bytes as GUI calls.
// Every frame must end balanced (no OnGUI call in progress, no clip left, no
// ID list selected) whatever the scripts did; bad calls get their logged
// message, never a crash.
//
// Input: a header byte (1 to 3 scripts), for each script a depth byte, a
// length byte and that many program bytes; then events of 8 bytes (type,
// x, y, dx, button and modifiers, character, click count, frame flags).
// Type bytes below 0xE0 map onto the known types; the others pass raw (so 99
// and 200 come up). A frame flag ends the frame: dispatch, and repaint when
// asked.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Engine/Input/GUIEventManager.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/GameObject.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"

namespace
{
MonoManager* s_Manager = nullptr;
MonoClass* s_ScriptClass = nullptr;
MonoMethod* s_Configure = nullptr;

constexpr size_t kMaxScripts = 3;
constexpr size_t kMaxEvents = 96;
constexpr int kMaxFrames = 24;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "FuzzGUIEvents: %s\n", what);
    std::abort();
}

// The data folder (the engine assembly and the fuzz script) lies beside the
// binary, wherever the build folder is.
std::string DataFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        Fail("cannot find the binary's folder");
    path[length] = '\0';
    std::string folder(path);
    folder.resize(folder.rfind('/'));
    return folder + "/FuzzGUIEvents.data";
}

void StartRuntime()
{
    const std::string dataFolder = DataFolder();
    std::string error;
    s_Manager = StartScriptedEngineForTools(dataFolder, error);
    if (s_Manager == nullptr)
        Fail(error.c_str());
    if (GetIIMGUI() == nullptr)
        InitializeModule_IMGUI();
    InitScreenManager();
    s_ScriptClass = s_Manager->GetMonoClassWithAssemblyName("GUIFuzzScript", "GUIFuzz", "Assembly-CSharp.dll");
    MonoClass* calls = s_Manager->GetMonoClassWithAssemblyName("Calls", "GUIFuzz", "Assembly-CSharp.dll");
    s_Configure = calls != nullptr ? mono_class_get_method_from_name(calls, "Configure", 3) : nullptr;
    if (s_ScriptClass == nullptr || s_Configure == nullptr)
        Fail("the fuzz script is missing");
}

struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
};

MonoObject* AddScript(Vezod::GameObject& gameObject, const std::vector<uint8_t>& program, int depth)
{
    MonoObject* type = reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(s_ScriptClass)));
    MonoObject* script = MonoAddComponentWithType(gameObject, type);
    if (script == nullptr)
        Fail("the fuzz script could not be added");
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), program.size());
    if (!program.empty())
        std::memcpy(mono_array_addr_with_size(bytes, 1, 0), program.data(), program.size());
    void* args[3] = {script, bytes, &depth};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(s_Configure, nullptr, args, &exception);
    if (exception != nullptr)
        Fail("configuring the fuzz script threw");
    return script;
}

// The windows' repaint leaves the root clip (the whole screen) for the next
// OnGUI call to discard; anything above it is a script's clip left behind.
bool OnlyTheRootClip(const GUIClipState& clips)
{
    if (clips.GetClipCount() == 0)
        return true;
    const Rectf top = clips.GetTopRect();
    return clips.GetClipCount() == 1 && top.x == -10000.0f && top.y == -10000.0f && top.width == 40000.0f && top.height == 40000.0f;
}

void ExpectBalanced(const char* when)
{
    const GUIState& state = GetGUIState();
    const char* fault = state.m_OnGUIDepth != 0 ? "an OnGUI call is still in progress"
                        : state.m_ObjectGUIState != nullptr ? "an ID list is still selected"
                        : !OnlyTheRootClip(state.m_ClipState) ? "clips are left on the stack"
                                                                : nullptr;
    if (fault != nullptr)
    {
        std::fprintf(stderr, "FuzzGUIEvents: %s %s\n", when, fault);
        std::abort();
    }
}

int EventType(uint8_t byte)
{
    return byte < 0xE0 ? byte % 18 : byte;
}
}  // namespace

// Blocks that live as long as the process: the managed runtime's own (it
// cannot be started twice) and the 2D physics world, made on first use.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\nleak:mscorlib.dll.so\nleak:libbox2d.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartRuntime();
    // The managed runtime takes SIGABRT for its own crash report; handing it
    // back lets libFuzzer keep the input of a failed check.
    std::signal(SIGABRT, SIG_DFL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in{data, size};
    std::vector<Vezod::GameObject*> objects;
    const size_t scripts = 1 + in.Byte() % kMaxScripts;
    for (size_t i = 0; i < scripts; ++i)
    {
        const int depth = static_cast<int>(in.Byte() % 7) - 3;
        std::vector<uint8_t> program(in.Byte() % 64);
        for (uint8_t& byte : program)
            byte = in.Byte();
        Vezod::GameObject* gameObject = MonoCreateGameObject("fuzzed");
        objects.push_back(gameObject);
        AddScript(*gameObject, program, depth);
    }

    GUIEventManager& queue = GetGUIEventManager();
    GUIManager& manager = GetGUIManager();
    size_t events = 0;
    int frames = 0;
    while (in.More() && events < kMaxEvents && frames < kMaxFrames)
    {
        InputEvent event;
        event.type = EventType(in.Byte());
        event.mousePosition = Vector2f(in.Byte() * 2.0f - 20.0f, in.Byte() * 2.0f - 20.0f);
        event.delta = Vector2f(static_cast<float>(static_cast<int8_t>(in.Byte())), 0.0f);
        const uint8_t buttons = in.Byte();
        event.button = buttons & 3;
        event.modifiers = buttons >> 2;
        const uint8_t character = in.Byte();
        event.character = (character & 7) == 0 ? (character & 8 ? 25 : 9) : character;
        event.keycode = event.character;
        event.clickCount = in.Byte() % 4;
        const uint8_t flags = in.Byte();
        queue.QueueEvent(event);
        ++events;
        if ((flags & 1) != 0 || !in.More())
        {
            manager.SendQueuedEvents();
            ExpectBalanced("after the queued events:");
            if ((flags & 2) != 0)
            {
                manager.Repaint();
                ExpectBalanced("after the repaint:");
            }
            queue.ClearEvents();
            ++frames;
        }
    }
    // One repaint at the end, so every input draws at least once.
    manager.Repaint();
    ExpectBalanced("after the last repaint:");

    for (Vezod::GameObject* gameObject : objects)
        Scripting::DestroyObjectFromScriptingImmediate(gameObject);
    manager.GetMasterGUIState().Reset();
    queue.ClearEvents();
    return 0;
}
