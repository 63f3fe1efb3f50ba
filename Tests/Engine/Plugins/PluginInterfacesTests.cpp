#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Engine/Modules/PlayerGraphicsServices.h"
#include "Runtime/Engine/Plugins/NativePlugins.h"
#include "Runtime/Engine/Plugins/PluginInterfaces.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"
#include "Tests/Engine/Plugins/GraphicsEventsPlugin.h"
#include "Tests/Engine/Plugins/PluginTestSupport.h"
#include "Tests/Support/LogCapture.h"

// Plug-ins compare the renderer with the public header's numbers.
static_assert(int(kVezodGfxRendererOpenGL) == kGfxRendererOpenGL && int(kVezodGfxRendererNull) == kGfxRendererNull &&
                  int(kVezodGfxRendererOpenGLES20) == kGfxRendererOpenGLES20 &&
                  int(kVezodGfxRendererOpenGLES3x) == kGfxRendererOpenGLES3x &&
                  int(kVezodGfxRendererOpenGLCore) == kGfxRendererOpenGLCore,
              "the plug-in header numbers the renderers as the device layer does");
static_assert(sizeof(VezodGfxRenderer) == 4 && sizeof(VezodGfxDeviceEventType) == 4, "32-bit values on the interface");
static_assert(sizeof(VezodInterfaceGUID) == 16 && sizeof(IVezodInterfaces) == 2 * sizeof(void*) &&
                  sizeof(IVezodGraphics) == 3 * sizeof(void*),
              "the tables plug-ins see");

namespace
{
int s_PluginIfaceEvents[2];
void PluginIfaceCountEvent(VezodGfxDeviceEventType eventType)
{
    ++s_PluginIfaceEvents[eventType == kGfxDeviceEventShutdown];
}

IVezodGraphics* PluginIfaceGraphics()
{
    return static_cast<IVezodGraphics*>(GetVezodInterfaces()->GetInterface(IVezodGraphicsGUID()));
}
}  // namespace

// The GUID words as a plug-in built elsewhere would write them in memory.
TEST(PluginInterfaces, GraphicsInterfaceIsFoundByItsGUIDWords)
{
    const uint32_t words[4] = {0xA4DDB544u, 0x7CBA0A9Cu, 0x6EB17B11u, 0x8C5AD492u};
    VezodInterfaceGUID guid;
    memcpy(&guid, words, sizeof(guid));
    IVezodInterfaces* interfaces = GetVezodInterfaces();
    IVezodGraphics* graphics = static_cast<IVezodGraphics*>(interfaces->GetInterface(guid));
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics, PluginIfaceGraphics());
    ASSERT_TRUE(graphics->GetRenderer && graphics->RegisterDeviceEventCallback && graphics->UnregisterDeviceEventCallback);

    // Only the whole GUID finds it.
    VezodInterfaceGUID wrongLow = guid, wrongHigh = guid, swapped = {guid.low, guid.high};
    wrongLow.low ^= 0x8000000000000000ull;
    wrongHigh.high ^= 1;
    for (const VezodInterfaceGUID& other : {wrongLow, wrongHigh, swapped, VezodInterfaceGUID{0, 0}})
        EXPECT_EQ(interfaces->GetInterface(other), nullptr) << std::hex << other.high << " " << other.low;
}

TEST(PluginInterfaces, GUIDOrder)
{
    struct Case
    {
        VezodInterfaceGUID a, b;
        bool less;
    };
    const uint64_t top = 0x8000000000000000ull;
    const Case cases[] = {
        {{1, 0}, {2, 0}, true},
        {{2, 0}, {1, 0xFFFFFFFFFFFFFFFFull}, false},  // the high half decides first
        {{1, 5}, {1, 6}, true},
        {{1, 6}, {1, 5}, false},
        {{1, 5}, {1, 5}, false},
        // Both halves compare unsigned: a top bit set is large, not negative.
        {{0x7FFFFFFFFFFFFFFFull, 0}, {top, 0}, true},
        {{3, 0x7FFFFFFFFFFFFFFFull}, {3, top}, true},
        {{top, 0}, {1, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VezodInterfaceGUIDLess(c.a, c.b), c.less) << std::hex << c.a.high << ":" << c.a.low << " < " << c.b.high << ":" << c.b.low;
}

TEST(PluginInterfaces, FirstRegistrationStays)
{
    static int first, second, third;
    IVezodInterfaces* interfaces = GetVezodInterfaces();
    const VezodInterfaceGUID guid = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull};
    const VezodInterfaceGUID neighbour = {guid.high, guid.low + 1};
    interfaces->RegisterInterface(guid, &first);
    interfaces->RegisterInterface(guid, &second);
    interfaces->RegisterInterface(neighbour, &third);
    EXPECT_EQ(interfaces->GetInterface(guid), &first);
    EXPECT_EQ(interfaces->GetInterface(neighbour), &third);
    // A plug-in cannot replace the engine's own interface either.
    interfaces->RegisterInterface(IVezodGraphicsGUID(), &second);
    EXPECT_NE(interfaces->GetInterface(IVezodGraphicsGUID()), static_cast<void*>(&second));
}

TEST(PluginInterfaces, RendererBeforeAnyDeviceIsNull)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A new process of this binary: no device event has happened there yet.
    EXPECT_EXIT(
        {
            IVezodGraphics* graphics = PluginIfaceGraphics();
            std::_Exit(graphics != nullptr && graphics->GetRenderer() == kVezodGfxRendererNull ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PluginInterfaces, DeviceEventCallbacksTwiceFullListAndUnregistration)
{
    IVezodGraphics* graphics = PluginIfaceGraphics();
    ASSERT_NE(graphics, nullptr);
    CallbackArray<int>& list = GlobalCallbacks::Get().gfxDeviceEvent;
    const int before = list.Count();

    // Twice registered, twice called; one unregistration removes one copy.
    s_PluginIfaceEvents[0] = s_PluginIfaceEvents[1] = 0;
    graphics->RegisterDeviceEventCallback(&PluginIfaceCountEvent);
    graphics->RegisterDeviceEventCallback(&PluginIfaceCountEvent);
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGLCore, kGfxDeviceEventInitialize);
    EXPECT_EQ(s_PluginIfaceEvents[0], 2);
    EXPECT_EQ(graphics->GetRenderer(), kVezodGfxRendererOpenGLCore);
    graphics->UnregisterDeviceEventCallback(&PluginIfaceCountEvent);
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGLCore, kGfxDeviceEventShutdown);
    EXPECT_EQ(s_PluginIfaceEvents[1], 1);
    graphics->UnregisterDeviceEventCallback(&PluginIfaceCountEvent);
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGLCore, kGfxDeviceEventShutdown);
    EXPECT_EQ(s_PluginIfaceEvents[1], 1);
    // Unregistering what is not there changes nothing.
    graphics->UnregisterDeviceEventCallback(&PluginIfaceCountEvent);
    EXPECT_EQ(list.Count(), before);

    // The list holds 32: the next registration is refused with the message.
    LogCapture log;
    for (int i = before; i < CallbackArray<int>::kMaxCallback; ++i)
        graphics->RegisterDeviceEventCallback(&PluginIfaceCountEvent);
    EXPECT_TRUE(log.Errors().empty());
    graphics->RegisterDeviceEventCallback(&PluginIfaceCountEvent);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Callback registration failed. Increase kMaxCallback."), std::string::npos);
    EXPECT_EQ(list.Count(), CallbackArray<int>::kMaxCallback);
    for (int i = before; i < CallbackArray<int>::kMaxCallback; ++i)
        graphics->UnregisterDeviceEventCallback(&PluginIfaceCountEvent);
    EXPECT_EQ(list.Count(), before);
}

namespace
{
class GraphicsEventsPluginTest : public ::testing::Test
{
protected:
    GraphicsEventsPluginTest() : m_Bundle(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    void SetUp() override { ASSERT_TRUE(m_Bundle.Add(VEZOD_GRAPHICS_EVENTS_PLUGIN, "libGraphicsEvents.so")); }
    void TearDown() override { UnloadAllPlugins(); }

    template<class Function>
    Function Symbol(const char* name)
    {
        std::string path = m_Bundle.Plugins() + "/libGraphicsEvents.so";
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            return nullptr;
        Function function = reinterpret_cast<Function>(dlsym(handle, name));
        dlclose(handle);
        return function;
    }

    PluginTestBundle m_Bundle;
};
}  // namespace

// Loaded through the real loader, the C plug-in finds the graphics interface by
// its GUID, hears of devices coming and going with the renderer each reports,
// and hears nothing once it unregistered.
TEST_F(GraphicsEventsPluginTest, SeesDeviceEventsUntilItUnregisters)
{
    // What an earlier device left as the plug-ins' renderer.
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGLES3x, kGfxDeviceEventInitialize);
    const int callbacksBefore = GlobalCallbacks::Get().gfxDeviceEvent.Count();
    ASSERT_STREQ(FindAndLoadVezodPlugin("GraphicsEvents"), (m_Bundle.Plugins() + "/libGraphicsEvents.so").c_str());
    ASSERT_EQ(PluginsGetCount(), 1);
    const GraphicsEventsPluginLog* log = Symbol<GraphicsEventsPluginGetLogFunc>("GraphicsEventsPluginGetLog")();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->loads, 1);
    EXPECT_EQ(log->foundGraphics, 1);
    EXPECT_EQ(log->foundWithWrongLowHalf, 0);
    EXPECT_EQ(log->rendererAtLoad, kVezodGfxRendererOpenGLES3x);
    EXPECT_EQ(GlobalCallbacks::Get().gfxDeviceEvent.Count(), callbacksBefore + 1);

    // A device sends its events as the GL devices do when they are made and
    // destroyed.
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGL, kGfxDeviceEventInitialize);
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGL, kGfxDeviceEventShutdown);
    // The player's own device (the stand-in "Null" one here).
    PlayerGraphicsServices& graphics = GetPlayerGraphicsServices();
    ASSERT_TRUE(graphics.InitializeGfxDevice());
    const int renderer = graphics.GetGfxDevice()->GetRenderer();
    graphics.DestroyGfxDevice();

    const int expectedEvents[] = {0, 1, 0, 1};
    // A shutdown leaves the renderer as the last initialise event set it.
    const int expectedRenderers[] = {kGfxRendererOpenGL, kGfxRendererOpenGL, renderer, renderer};
    ASSERT_EQ(log->eventCount, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(log->events[i], expectedEvents[i]) << i;
        EXPECT_EQ(log->renderers[i], expectedRenderers[i]) << i;
    }

    Symbol<GraphicsEventsPluginStopListeningFunc>("GraphicsEventsPluginStopListening")();
    EXPECT_EQ(GlobalCallbacks::Get().gfxDeviceEvent.Count(), callbacksBefore);
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGLCore, kGfxDeviceEventInitialize);
    EXPECT_EQ(log->eventCount, 4);
}

// The plug-in unregisters when it is unloaded, so no event calls into a closed
// library.
TEST_F(GraphicsEventsPluginTest, UnloadingStopsTheEvents)
{
    const int callbacksBefore = GlobalCallbacks::Get().gfxDeviceEvent.Count();
    FindAndLoadVezodPlugin("GraphicsEvents");
    ASSERT_EQ(GlobalCallbacks::Get().gfxDeviceEvent.Count(), callbacksBefore + 1);
    UnloadAllPlugins();
    EXPECT_EQ(GlobalCallbacks::Get().gfxDeviceEvent.Count(), callbacksBefore);
    PluginsSetGraphicsDevice(nullptr, kGfxRendererOpenGLCore, kGfxDeviceEventInitialize);
}
