// Time, Random, PlayerPrefs, Debug, SystemInfo, Profiler, ScriptableObject and
// Application as scripts see them, and the random generator's exact states.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Runtime/Bindings/Generated/ExportBaseClassBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineApplicationBindings.h"
#include "Runtime/Bindings/Generated/ExportVezodEngineRandomBindings.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Platform/Linux/Preferences/PlayerPrefsFileStore.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
// Probe arguments travel as managed objects, so a plain int has to be boxed first. The box takes
// its own copy of the four bytes, which is why the address of a parameter is good enough here.
MonoObject* BoxedInt(int value)
{
    return mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
}

MonoObject* BoxedBool(bool value)
{
    // Boxing reads as many bytes as the managed Boolean holds, which is one. Going through
    // MonoBoolean gives it exactly that byte, set to 0 or 1, whatever size the compiler gives
    // bool.
    MonoBoolean byte = value ? 1 : 0;
    return mono_value_box(mono_domain_get(), mono_get_boolean_class(), &byte);
}

MonoObject* ManagedText(const char* text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}
}  // namespace

class PlayerApiBindings : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so native state such as the script generator,
    // the preferences store and the command line carries over from one test to the next. Tests
    // that change the generator or the store put back what they found.
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

TEST_F(PlayerApiBindings, SeedingGivesTheDocumentedStates)
{
    // A copy by value: the generator is one shared object, and the reseeding below would otherwise
    // leak into later tests.
    Rand saved = GetScriptingRand();
    Random_Set_Custom_PropSeed(0);
    // A reference, so the checks in the loop read the state left by the latest seeding without
    // fetching it again.
    Rand& rand = GetScriptingRand();
    EXPECT_EQ(0u, rand.x);
    EXPECT_EQ(1u, rand.y);
    EXPECT_EQ(1812433254u, rand.z);
    // Each word is the previous one times 1812433253 plus 1, modulo 2^32. From seed 0 that gives
    // 1, then 1812433254, then 1900727103, which is also 88293849 + 1812433254, with 88293849
    // being the multiplier squared modulo 2^32.
    EXPECT_EQ(1900727103u, rand.w);
    // The closed forms of the other seeds.
    for (uint32_t seed : {1u, 42u, 0xFFFFFFFFu})
    {
        // The binding takes a signed int, so 0xFFFFFFFF arrives as -1. The expected values are
        // computed in uint32_t and wrap the same way: y becomes 1 - 1812433253, which is
        // 2482534044 modulo 2^32.
        Random_Set_Custom_PropSeed(static_cast<int>(seed));
        EXPECT_EQ(seed * 1812433253u + 1u, rand.y);
        EXPECT_EQ(seed * 88293849u + 1812433254u, rand.z);
        EXPECT_EQ(seed * 1790253981u + 1900727103u, rand.w);
    }
    GetScriptingRand() = saved;
}

TEST_F(PlayerApiBindings, IntegerRangesExcludeTheirMaximumAndAnEmptyRangeDoesNotDraw)
{
    Rand saved = GetScriptingRand();
    Random_Set_Custom_PropSeed(7);
    // This has to be a copy. Through a reference the check two lines down would compare the state
    // with itself and could not fail.
    Rand before = GetScriptingRand();
    EXPECT_EQ(3, Random_CUSTOM_RandomRangeInt(3, 3));
    EXPECT_EQ(before.w, GetScriptingRand().w) << "an empty range does not advance the generator";
    // The full int range: the difference is taken as unsigned.
    int wide = Random_CUSTOM_RandomRangeInt(INT32_MIN, INT32_MAX);
    // Only the upper end is worth checking, since no int lies below INT32_MIN. The width of this
    // range is 4294967295, which fits in 32 unsigned bits but not in an int.
    EXPECT_LT(wide, INT32_MAX);
    // Float ranges reach both ends: t = 0 gives max, t = 1 gives min.
    GetScriptingRand() = Rand();
    // With all four words at zero the next draw is zero as well, which pins t to 0 and makes the
    // result exact instead of merely within range.
    GetScriptingRand().x = GetScriptingRand().y = GetScriptingRand().z = GetScriptingRand().w = 0;
    EXPECT_EQ(5.0f, Random_CUSTOM_Range(2.0f, 5.0f)) << "a zero draw gives the maximum";
    GetScriptingRand() = saved;
}

TEST_F(PlayerApiBindings, ScriptDrawsStayInTheirRanges)
{
    EXPECT_EQ("42,3,42,advanced,0-9,1-10,w>=0,True", CallProbe("RandomDraws", BoxedInt(42)));
}

TEST_F(PlayerApiBindings, PreferencesAreStrictlyTypedAndAtSignsShareKeysWithUnderscores)
{
    TemporaryFolder folder("prefs");
    // The store is declared after the folder and so is destroyed before it, while the folder its
    // file belongs to still exists.
    PlayerPrefsFileStore store(folder.Path("prefs"));
    IPlayerPrefsStore* previous = SetPlayerPrefsStore(&store);
    EXPECT_EQ("7,-1,none,0.5,Ada,False,True", CallProbe("Preferences"));
    // The store is a local, so the global pointer must be set back before it goes out of scope.
    // The check above is an EXPECT for that reason: an ASSERT would return early and leave the
    // pointer on a dead object.
    SetPlayerPrefsStore(previous);
}

TEST_F(PlayerApiBindings, ScriptLogEntriesTakeTheirTypeFromTheLevel)
{
    LogCapture capture;
    EXPECT_EQ("False", CallProbe("LogAtEveryLevel"));
    const std::vector<CapturedLog>& entries = capture.Entries();
    // Fatal on a mismatch, because the loop below indexes five entries without looking at the size
    // again.
    ASSERT_EQ(5u, entries.size());
    const struct
    {
        LogType type;
        const char* message;
    } expected[] = {
        {LogType_Log, "plain"},
        {LogType_Warning, "careful"},
        {LogType_Error, "broken"},
        {LogType_Assert, "asserted"},
        {LogType_Exception, "InvalidOperationException: thrown"},
    };
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expected[i].type, entries[i].type) << i;
        // A find result of 0 means the message starts with the expected text. Whatever follows it,
        // such as a stack trace after the exception's first line, is left open.
        EXPECT_EQ(0u, entries[i].message.find(expected[i].message)) << entries[i].message;
    }
    // The raw line has no decoration at all.
    EXPECT_NE(std::string::npos, capture.Console().find("raw line\n"));
    EXPECT_EQ(std::string::npos, capture.Console().find("raw line\n(Filename"));
}

TEST_F(PlayerApiBindings, FormatChecksRefuseValuesOutsideTheirEnumerations)
{
    const char* textureRefused = "ArgumentException:Failed SupportsTextureFormat; format is not a valid TextureFormat";
    const char* renderRefused = "ArgumentException:Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat";
    // The cases sit on the edges of each enumeration: 61 passes and 62 fails for textures, 21
    // passes and 22 fails for render textures. Zero differs between the two, being refused as a
    // texture format but accepted as a render texture format.
    struct Case
    {
        int format;
        bool renderTexture;
        bool refused;
    } cases[] = {
        {0, false, true}, {1, false, false}, {61, false, false}, {62, false, true}, {-1, false, true},
        {0, true, false}, {21, true, false}, {22, true, true}, {-1, true, true},
    };
    for (const Case& c : cases)
    {
        std::string answer = CallProbe("TextureFormats", BoxedInt(c.format), BoxedBool(c.renderTexture));
        // A refused format must produce the exact exception text. For an accepted one either
        // answer passes, so the test does not depend on which formats are supported where it runs.
        if (c.refused)
            EXPECT_EQ(c.renderTexture ? renderRefused : textureRefused, answer) << c.format;
        else
            EXPECT_TRUE(answer == "True" || answer == "False") << c.format << " " << answer;
    }
}

TEST_F(PlayerApiBindings, TimeSettingsClampAndRefuseOutOfRangeScales)
{
    LogCapture capture;
    EXPECT_EQ("0.0001,10,0.02,100", CallProbe("TimeSettings"));
    ASSERT_EQ(2u, capture.Errors().size());
    EXPECT_NE(std::string::npos, capture.Errors()[0].find("Time.timeScale is out of range. Needs to be between 0 and 100."));
}

TEST_F(PlayerApiBindings, TheProfilerCannotBeEnabledButReportsMemory)
{
    LogCapture capture;
    EXPECT_EQ("False,True", CallProbe("ProfilerAndMemory"));
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("Profiler is not supported in this build", capture.Errors()[0]);
    // The totals are the memory manager's, cut to what 32 bits hold.
    size_t reserved = GetMemoryManager().GetTotalReservedMemory();
    // The minimum is taken in 64 bits, so a large total saturates instead of wrapping: 5 GiB would
    // be reported as 4294967295, not as 1 GiB.
    EXPECT_EQ(static_cast<unsigned int>(std::min<uint64_t>(reserved, UINT32_MAX)), Profiler_CUSTOM_GetTotalReservedMemory());
}

TEST_F(PlayerApiBindings, AScriptableObjectMadeWithNewGetsItsNativeObjectAfterAWarning)
{
    LogCapture capture;
    EXPECT_EQ("True,True,True", CallProbe("MadeWithNew"));
    int warnings = 0;
    // Counted by hand because Contains would be just as satisfied by two warnings, and a second
    // one is what this test must rule out.
    for (const CapturedLog& entry : capture.Entries())
        warnings += entry.message.find("must be instantiated using the ScriptableObject.CreateInstance method") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, warnings) << "CreateInstance runs the constructor of an object that already has its native part";
    EXPECT_TRUE(capture.Contains("BindingProbes.Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new Settings."));
    EXPECT_TRUE(capture.Contains("Instance of NoSuchScript couldn't be created because there is no script with that name."));
}

TEST_F(PlayerApiBindings, CommandLineValuesAndLevelQueries)
{
    // The command line keeps the array, which later tests' device start-ups
    // read: static storage, not this test's stack.
    static const char* argv[] = {"player", "-X", "-level", "two", "-flag"};
    SetupArgv(5, argv);
    // A lower-case name finds "-X", so case is ignored. The next argument, "-level", starts with a
    // dash and is not taken as a value, so the option is found with an empty one.
    EXPECT_EQ("True:", CallProbe("ArgumentValue", ManagedText("x")));
    EXPECT_EQ("True:two", CallProbe("ArgumentValue", ManagedText("level")));
    EXPECT_EQ("False:", CallProbe("ArgumentValue", ManagedText("missing")));
    static const char* none[] = {"player"};
    // Replaces the options with a bare program name, so "-level" and the others are not seen by
    // the queries below or by later tests.
    SetupArgv(1, none);
    EXPECT_EQ("0,0,1,False,False,OSXPlayer,ReachableViaLocalAreaNetwork,False,False", CallProbe("LevelQueries"));
}

namespace
{
// A managed array of method handles, as the weak-listener list keeps them.
MonoArray* MethodHandles(const std::vector<void*>& methods)
{
    // The elements are pointer-sized integers, not object references. The collector does not
    // follow them, and the plain mono_array_set is enough to store them.
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_intptr_class(), methods.size());
    for (size_t i = 0; i < methods.size(); ++i)
        mono_array_set(array, void*, i, methods[i]);
    return array;
}

std::string HeardBy(MonoObject* listener)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(listener), "heard");
    MonoString* text = nullptr;
    mono_field_get_value(listener, field, &text);
    // Mono allocates this buffer, so it is copied into a std::string and then released with
    // mono_free. The field must hold a string by now, since a null one would yield no buffer to
    // copy.
    char* utf8 = mono_string_to_utf8(text);
    std::string copy = utf8;
    mono_free(utf8);
    return copy;
}
}  // namespace

// The handle and the method handles come from scripts: a target that is not an
// array of pointers, and a pointer that is no method of the listener's class,
// are refused with an error; a listener that throws is logged and the next runs.
TEST_F(PlayerApiBindings, WeakListenersAreValidatedBeforeTheyAreInvoked)
{
    MonoClass* listenerClass = ProbeClass("Listener");
    MonoObject* listener = mono_object_new(mono_domain_get(), listenerClass);
    mono_runtime_object_init(listener);
    // The handle keeps the listener alive but does not pin it. Later uses therefore fetch the
    // object through the handle instead of relying on the raw pointer.
    uint32_t listenerHandle = mono_gchandle_new(listener, 0);
    MonoMethod* first = mono_class_get_method_from_name(listenerClass, "First", 1);
    MonoMethod* throws = mono_class_get_method_from_name(listenerClass, "Throws", 1);
    MonoMethod* last = mono_class_get_method_from_name(listenerClass, "Last", 1);
    MonoMethod* foreign = mono_class_get_method_from_name(ProbeClass("Calls"), "IsNull", 2);
    // Its address is readable memory that is no method, standing for an arbitrary pointer passed
    // by a script.
    int notAMethod = 0;

    // The order decides the results below: entries two and three give the first two errors, the
    // throwing method gives the third, and "last" is heard only if the call goes on after all of
    // them.
    uint32_t methods = mono_gchandle_new(reinterpret_cast<MonoObject*>(MethodHandles({first, &notAMethod, foreign, throws, last})), 0);
    MonoArray* parameters = mono_array_new(mono_domain_get(), mono_get_object_class(), 1);
    // This element is an object reference, so it is stored with the setref form, which tells the
    // collector about the write.
    mono_array_setref(parameters, 0, reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), "ping")));
    uint32_t parametersHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(parameters), 0);
    {
        LogCapture capture;
        WeakListenerBindings_CUSTOM_InvokeCallbacks(mono_gchandle_get_target(listenerHandle), reinterpret_cast<void*>(static_cast<uintptr_t>(methods)),
                                                   reinterpret_cast<MonoArray*>(mono_gchandle_get_target(parametersHandle)));
        EXPECT_EQ("first:ping;last:ping;", HeardBy(mono_gchandle_get_target(listenerHandle)));
        ASSERT_EQ(3u, capture.Errors().size());
        EXPECT_NE(std::string::npos, capture.Errors()[0].find("a listener is not a method of its target"));
        EXPECT_NE(std::string::npos, capture.Errors()[1].find("a listener is not a method of its target"));
        EXPECT_NE(std::string::npos, capture.Errors()[2].find("listener failed"));
    }
    // A handle whose target is no array of method handles is refused whole.
    uint32_t notAnArray = mono_gchandle_new(mono_gchandle_get_target(listenerHandle), 0);
    {
        LogCapture capture;
        WeakListenerBindings_CUSTOM_InvokeCallbacks(mono_gchandle_get_target(listenerHandle), reinterpret_cast<void*>(static_cast<uintptr_t>(notAnArray)),
                                                   reinterpret_cast<MonoArray*>(mono_gchandle_get_target(parametersHandle)));
        ASSERT_EQ(1u, capture.Errors().size());
        EXPECT_NE(std::string::npos, capture.Errors()[0].find("does not hold an array of method handles"));
    }
    for (uint32_t handle : {listenerHandle, methods, parametersHandle, notAnArray})
        mono_gchandle_free(handle);
}
