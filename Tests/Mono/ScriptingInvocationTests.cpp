// Argument lists, invocations and their checks, static calls and constructors.
#include <functional>
#include <thread>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Scripts are loaded once, before the first test of the suite, and not reloaded between tests.
// Static script state therefore carries over from one test to the next, so a test that reads it
// has to compare against a value it took itself.
class Invocation : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LoadTestScripts(); }
};

// The native side of a struct argument. AddStruct gets only its address, with no size or type, so
// the three floats must lie in the order the script's parameter expects.
struct Vector3Value
{
    float x, y, z;
};
}  // namespace

TEST_F(Invocation, EveryArgumentKindReachesTheScript)
{
    int values[] = {4, 5, 6};
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_int32_class(), 3);
    for (int i = 0; i < 3; ++i)
        mono_array_set(array, int32_t, i, values[i]);
    Vector3Value vector = {1.5f, -2.0f, 3.0f};
    // The order of the Add calls is the order of the script method's parameters, and each call's
    // position is the index the getters below use.
    ScriptingArguments arguments;
    arguments.AddBoolean(true);
    arguments.AddInt(-17);
    arguments.AddFloat(0.25f);
    // The bytes C3 A9 are one accented letter in UTF-8. The hex escape ends at the x because x is
    // no hex digit, so the literal needs no split.
    arguments.AddString("t\xC3\xA9xt");
    arguments.AddObject(scripting_object_new(GameClass("Square")));
    arguments.AddStruct(&vector);
    arguments.AddArray(array);
    arguments.AddEnum(9);
    // The cast has to come before the shift: 1 << 40 on a 32-bit int is undefined. The value is
    // 1099511627776, too large for an int slot to pass by accident.
    arguments.AddInt64(int64_t(1) << 40);
    // Used as a plain number and never dereferenced; 0x1234 shows up as 4660 in the script's text.
    arguments.AddIntPtr(reinterpret_cast<void*>(0x1234));
    ASSERT_EQ(10, arguments.GetCount());

    // Each kind was added once and in the order of its tag, so the expected tag equals the slot
    // index.
    const int expectedTags[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(expectedTags[i], arguments.GetTypeAt(i));
    EXPECT_TRUE(arguments.GetBooleanAt(0));
    EXPECT_EQ(-17, arguments.GetIntAt(1));
    // 0.25 has an exact binary form, so comparing without a tolerance is sound.
    EXPECT_EQ(0.25f, arguments.GetFloatAt(2));
    EXPECT_EQ("t\xC3\xA9xt", MonoStringToCpp(arguments.GetStringAt(3)));
    EXPECT_EQ(9, arguments.GetIntAt(7)) << "an enum's value reads as an int";
    EXPECT_EQ(int64_t(1) << 40, arguments.GetInt64At(8));
    EXPECT_EQ(reinterpret_cast<void*>(0x1234), arguments.GetIntPtrAt(9));

    ScriptingInvocation invocation(GameMethod("Invocations", "Describe"));
    invocation.arguments = arguments;
    EXPECT_TRUE(invocation.Check());
    MonoException* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    ASSERT_EQ(nullptr, exception);
    // One field per argument, split by bars. The enum that read back as 9 above arrives typed,
    // since the script prints its name, Pear.
    EXPECT_EQ("True|-17|0.25|t\xC3\xA9xt|Square|1.5,-2,3|4,5,6|Pear|1099511627776|4660", MonoStringToCpp(reinterpret_cast<MonoString*>(result)));
}

TEST_F(Invocation, AnEleventhArgumentIsRefusedAndNoCallIsMade)
{
    ScriptingArguments arguments;
    // Ten arguments fill the list exactly; the next one is the first to be refused.
    for (int i = 0; i < 10; ++i)
        arguments.AddInt(i);
    LogCapture capture;
    arguments.AddInt(10);
    // A second refused add leaves the count at 10 and logs nothing more, so the overflow is
    // reported once and not per argument.
    arguments.AddString("twelfth");
    EXPECT_EQ(10, arguments.GetCount());
    EXPECT_TRUE(arguments.HasOverflowed());
    ASSERT_EQ(1u, capture.Errors().size()) << "one error for the overflow";

    ScriptingInvocation invocation(GameMethod("Invocations", "ReturnsFortyTwo"));
    invocation.arguments = arguments;
    MonoException* exception = nullptr;
    // The method returns 42 whenever it runs, so 0 proves that it did not. The exception stays
    // null, which leaves the log as the only sign of the refusal.
    EXPECT_EQ(0, invocation.Invoke<int>(&exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(2u, capture.Errors().size()) << "the refused call is logged too";
}

TEST_F(Invocation, BooleanSlotsAreTrueOnlyForOne)
{
    ScriptingArguments arguments;
    arguments.AddBoolean(false);
    arguments.AddBoolean(true);
    EXPECT_FALSE(arguments.GetBooleanAt(0));
    EXPECT_TRUE(arguments.GetBooleanAt(1));
    *static_cast<uint8_t*>(arguments.InMonoFormat()[1]) = 2;
    // The write above goes through the slot's address into the list's own storage. With 2 in the
    // byte the getter answers false, so a nonzero test in its place would break this.
    EXPECT_FALSE(arguments.GetBooleanAt(1));
}

TEST_F(Invocation, CopiedArgumentListsKeepTheirOwnValues)
{
    ScriptingArguments original;
    original.AddInt(1);
    ScriptingArguments copy = original;
    *static_cast<int32_t*>(original.InMonoFormat()[0]) = 99;
    // The slot addresses of a copy must lead to the copy's own values. If they still led into the
    // original, this would read the 99 written above instead of 1.
    EXPECT_EQ(1, *static_cast<int32_t*>(copy.InMonoFormat()[0]));
}

TEST_F(Invocation, ArgumentChecks)
{
    ScriptingMethodMono takesShape = GameMethod("Invocations", "TakesShape");
    ScriptingMethodMono takesSquare = GameMethod("Invocations", "TakesSquare");
    ScriptingMethodMono takesVector = GameMethod("Invocations", "TakesVector");
    ScriptingMethodMono takesObject = GameMethod("Invocations", "TakesObject");
    MonoObject* square = scripting_object_new(GameClass("Square"));
    MonoObject* text = reinterpret_cast<MonoObject*>(MonoStringNew("x"));
    struct Case
    {
        ScriptingMethodMono method;
        MonoObject* argument;
        bool passes;
    };
    const Case cases[] = {
        {takesSquare, square, true},
        {takesSquare, text, false},
        // Interfaces are not matched.
        {takesShape, square, false},
        {takesObject, text, true},
        // A null object fits a reference parameter, never a value one.
        {takesSquare, nullptr, true},
        {takesVector, nullptr, false},
    };
    for (const Case& c : cases)
    {
        // Each row starts from an empty list, so its argument is always in slot 0 and the counts
        // match; only the type decides the outcome.
        ScriptingArguments arguments;
        arguments.AddObject(c.argument);
        EXPECT_EQ(c.passes, arguments.CheckArgumentsAgainstMethod(c.method)) << scripting_method_get_name(c.method);
    }

    ScriptingArguments two;
    two.AddObject(square);
    two.AddInt(3);
    EXPECT_FALSE(two.CheckArgumentsAgainstMethod(takesSquare)) << "the counts differ";
    // The list goes from two arguments to one: the trailing int is dropped and the square stays in
    // slot 0, so the check that failed above now passes.
    EXPECT_EQ(1, two.AdjustArgumentsToMatchMethod(takesSquare));
    EXPECT_EQ(1, two.GetCount());
    EXPECT_TRUE(two.CheckArgumentsAgainstMethod(takesSquare));
}

TEST_F(Invocation, ChecksReportWhatIsWrongWithTheContextObject)
{
    MonoObject* target = scripting_object_new(GameClass("Invocations"));
    struct Case
    {
        ScriptingMethodMono method;
        MonoObject* target;
        const char* message;
    };
    const Case cases[] = {
        {ScriptingMethodMono::Null, nullptr, "Failed to call function because it was null"},
        {GameMethod("Invocations", "Instance"), nullptr, "Failed to call instance function Instance because the no object was provided"},
        {GameMethod("Invocations", "ReturnsTrue"), target, "Failed to call static function ReturnsTrue because an object was provided"},
    };
    for (const Case& c : cases)
    {
        // A capture per row makes the count of one error belong to that row alone.
        LogCapture capture;
        ScriptingInvocation invocation(c.method);
        invocation.object = c.target;
        invocation.objectInstanceIDContextForException = 77;
        EXPECT_FALSE(invocation.Check());
        ASSERT_EQ(1u, capture.Errors().size());
        EXPECT_EQ(c.message, capture.Errors()[0]);
        // This comes after the log assertions, so anything InvokeChecked logs does not count
        // against the one expected error.
        EXPECT_EQ(nullptr, invocation.InvokeChecked()) << "no call after a failed check";
    }
    // Without the check a static method with a target still runs.
    ScriptingInvocation unchecked(GameMethod("Invocations", "ReturnsFortyTwo"));
    unchecked.object = target;
    MonoException* exception = nullptr;
    // Invoke does not run Check itself: the same pairing of static method and target is refused in
    // the last row above, yet here it returns 42.
    EXPECT_EQ(42, unchecked.Invoke<int>(&exception));
}

TEST_F(Invocation, TypedResultsAndThrowingMethods)
{
    MonoException* exception = nullptr;
    ScriptingInvocation returnsTrue(GameMethod("Invocations", "ReturnsTrue"));
    EXPECT_TRUE(returnsTrue.Invoke<bool>(&exception));
    // This constructor takes the target and a method name, so the object is already set when
    // Invoke runs.
    ScriptingInvocation instance(scripting_object_new(GameClass("Invocations")), "Instance");
    EXPECT_EQ(5, instance.Invoke<int>(&exception));

    LogCapture capture;
    ScriptingInvocation throws(GameMethod("Invocations", "ThrowsBool"));
    throws.objectInstanceIDContextForException = 55;
    // False is also a valid result of a bool method, so a caller can tell a throw only by the
    // exception slot or lastException, which hold the same object.
    EXPECT_FALSE(throws.Invoke<bool>(&exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ(exception, throws.lastException);
    // All entries are counted, not just errors: the exception is logged once even though the
    // caller passed a slot to receive it.
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ(LogType_Exception, capture.Entries()[0].type);
    EXPECT_EQ("InvalidOperationException: no bool today", capture.Entries()[0].message);

    // This and the next two invocations reach one method by names, by class and by the raw runtime
    // method; 42 from each shows they resolve alike.
    ScriptingInvocation byName("Assembly-CSharp.dll", "Game", "Invocations", "ReturnsFortyTwo");
    EXPECT_EQ(42, byName.Invoke<int>(&exception));
    ScriptingInvocation byClass(GameClass("Invocations"), "ReturnsFortyTwo");
    EXPECT_EQ(42, byClass.Invoke<int>(&exception));
    ScriptingInvocation byRuntimeMethod(GameMethod("Invocations", "ReturnsFortyTwo").method);
    EXPECT_EQ(42, byRuntimeMethod.Invoke<int>(&exception));
}

TEST_F(Invocation, StaticCallsByName)
{
    int32_t value = 0;
    MonoObject* result = CallStaticMonoMethod("EditorOnlyHelper", "Answer");
    ASSERT_NE(nullptr, result) << "found in the editor namespace when the engine's has no such class";
    // An int result comes back boxed, so it must be unboxed, and only after the null check above.
    EXPECT_EQ(7, *static_cast<int32_t*>(mono_object_unbox(result)));
    // In a raw argument array a reference type is passed as the object pointer itself, while a
    // value type would need the address of its value.
    void* arguments[1] = {MonoStringNew("abc")};
    result = CallStaticMonoMethod("Invocations", "Game", "Length", arguments);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(3, *static_cast<int32_t*>(mono_object_unbox(result)));
    result = CallStaticMonoMethod(GameClass("Invocations"), "ReturnsFortyTwo");
    EXPECT_EQ(42, *static_cast<int32_t*>(mono_object_unbox(result)));
    (void)value;

    struct Case
    {
        // The call is stored and not made here, so that it runs inside the capture of its own row.
        std::function<MonoObject*()> call;
        const char* message;
    };
    const Case cases[] = {
        {[] { return CallStaticMonoMethod(GameClass("Invocations"), "Missing"); },
         "Couldn't call method Missing in class Invocations because it wasn't found."},
        {[] { return CallStaticMonoMethod("NoSuchClass", "Missing"); },
         "Couldn't call method Missing because the class NoSuchClass or method couldn't be found."},
        {[] { return CallStaticMonoMethod("NoSuchClass", "Game", "Missing", nullptr); },
         "Couldn't call method Missing because the class NoSuchClass or method couldn't be found."},
        {[] {
             // With an exception slot the class is looked up as a separate step, so the message
             // blames the class alone, unlike the row above with the same names.
             MonoException* exception = nullptr;
             return CallStaticMonoMethod("NoSuchClass", "Game", "Missing", nullptr, &exception);
         },
         "Couldn't call method Missing because the class NoSuchClass couldn't be found."},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, c.call());
        ASSERT_EQ(1u, capture.Errors().size());
        EXPECT_EQ(c.message, capture.Errors()[0]);
    }

    LogCapture capture;
    MonoException* exception = nullptr;
    EXPECT_EQ(nullptr, CallStaticMonoMethod(GameClass("Invocations"), "ThrowsBool", nullptr, &exception));
    EXPECT_NE(nullptr, exception);
    EXPECT_EQ(1u, capture.Entries().size());
}

TEST_F(Invocation, AnUnattachedThreadNeverEntersTheRuntime)
{
    // The class is looked up on the test's own thread, so the other thread makes no runtime call
    // except the one being tested.
    MonoClass* invocations = GameClass("Invocations");
    // Both start as a marker address that is never dereferenced. The result must change to null
    // and the exception must keep the marker, which a null start could not show.
    MonoException* untouched = reinterpret_cast<MonoException*>(0x1);
    MonoObject* result = reinterpret_cast<MonoObject*>(0x1);
    LogCapture capture;
    std::thread other([&] { result = CallStaticMonoMethod(invocations, "ReturnsFortyTwo", nullptr, &untouched); });
    // The join orders the other thread's writes before the reads below, and keeps the captured
    // locals alive while it runs.
    other.join();
    EXPECT_EQ(nullptr, result);
    EXPECT_EQ(reinterpret_cast<MonoException*>(0x1), untouched) << "no exception slot is written";
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_EQ("Thread is not attached to scripting runtime", capture.Errors()[0]);
}

TEST_F(Invocation, AnEngineObjectIsPassedAsItsWrapper)
{
    Vezod::GameObject* gameObject = MonoCreateGameObject("Passed");
    Scripting::CallVoidInstanceMethod(GameMethod("WrapperSink", "Take"), *gameObject);
    ScriptingArguments none;
    // The sink keeps the ID of what it was given, and a second call reads it back. A match shows
    // the wrapper stands for this very engine object.
    EXPECT_EQ(gameObject->GetInstanceID(), InvokeGameInt("WrapperSink", "LastInstanceID", none));
    DestroyObjectHighLevel(gameObject, false);
}

TEST_F(Invocation, ParameterlessConstructors)
{
    MonoClass* counts = GameClass("CountsConstruction");
    MonoClassField* count = mono_class_get_field_from_name(counts, "s_Count");
    // Static fields belong to a class within a domain, so reading one goes through the domain's
    // vtable.
    MonoVTable* vtable = mono_class_vtable(mono_domain_get(), counts);
    int32_t before = 0, after = 0;
    // Taken before the object is created, so the difference of one covers creation and
    // initialisation together: the constructor ran exactly once.
    mono_field_static_get_value(vtable, count, &before);
    // Starting from a value other than null shows that a successful constructor call clears the
    // slot.
    MonoException* exception = reinterpret_cast<MonoException*>(0x1);
    mono_runtime_object_init_exception(scripting_object_new(counts), &exception);
    mono_field_static_get_value(vtable, count, &after);
    EXPECT_EQ(before + 1, after);
    EXPECT_EQ(nullptr, exception);

    // Only a constructor with an argument: nothing runs, the slot is cleared.
    exception = reinterpret_cast<MonoException*>(0x1);
    mono_runtime_object_init_exception(scripting_object_new(GameClass("ConstructedOnlyWithArgument")), &exception);
    EXPECT_EQ(nullptr, exception);

    mono_runtime_object_init_exception(scripting_object_new(GameClass("ThrowsInConstructor")), &exception);
    EXPECT_NE(nullptr, exception);
    // Opened after the throw above, so only the logging variant's entries are counted.
    LogCapture capture;
    Scripting::RuntimeObjectInitLogException(scripting_object_new(GameClass("ThrowsInConstructor")));
    // A null object is accepted and adds no entry; the one entry below comes from the throwing
    // constructor.
    Scripting::RuntimeObjectInitLogException(nullptr);
    ASSERT_EQ(1u, capture.Entries().size());
    EXPECT_EQ("ArgumentException: constructor refused", capture.Entries()[0].message);
}
