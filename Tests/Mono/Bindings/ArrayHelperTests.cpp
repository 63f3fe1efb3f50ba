// The array helpers bindings share, run inside real internal calls: converting
// class instances with a null element, strings with a null element and a null
// array, and filling an array from instance IDs, also one too short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/GameObject.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
size_t s_ConvertedAfterRaise = 99;
int s_FillIDs[2] = {0, 0};

int ConvertListenersNative(MonoArray* listeners)
{
    dynamic_array<MonoObject*> converted(kMemTempAlloc);
    Bindings::ScriptingClassArrayToDynamicArray(listeners, converted, [](MonoObject* element, MonoObject*& out) { out = element; });
    s_ConvertedAfterRaise = converted.size();
    return static_cast<int>(converted.size());
}

MonoString* JoinStringsNative(MonoArray* texts)
{
    std::vector<std::string> strings;
    Bindings::StringScriptingToVector(texts, strings);
    std::string joined = "[";
    for (const std::string& text : strings)
        joined += text + ";";
    return scripting_string_new(joined + "]");
}

int FillObjectsNative(MonoArray* slots, int start)
{
    return static_cast<int>(Bindings::FillScriptingArrayFromInstanceIDs(slots, s_FillIDs, 2, static_cast<size_t>(start)));
}
}  // namespace

TEST(ArrayHelpers, ConversionsAndFillsStayInsideTheirArrays)
{
    StartBindingsRuntime();
    RegisterInternalCall("BindingProbes.Calls::ConvertListeners", reinterpret_cast<const void*>(&ConvertListenersNative));
    RegisterInternalCall("BindingProbes.Calls::JoinStrings", reinterpret_cast<const void*>(&JoinStringsNative));
    RegisterInternalCall("BindingProbes.Calls::FillObjects", reinterpret_cast<const void*>(&FillObjectsNative));
    Vezod::GameObject& filled = NewGameObject("Filled");
    s_FillIDs[0] = filled.GetInstanceID();
    s_FillIDs[1] = 0;

    LogCapture capture;
    // A null element at index 3 raises with its index and leaves the destination
    // empty; the single-element array converts; a null array converts to nothing.
    // Null strings read as empty text. The fill writes the object, null for ID 0,
    // and nulls the rest; into a one-slot array only the first fits.
    EXPECT_EQ("NullReferenceException:Element 3 is null|1|0|[a;;c;]|[]|2,True,Filled,True,True|2,Filled", CallProbe("ArrayHelpers"));
    EXPECT_EQ(0u, s_ConvertedAfterRaise) << "the last conversion, of a null array, left nothing";
    ASSERT_EQ(1u, capture.Errors().size());
    EXPECT_NE(std::string::npos, capture.Errors()[0].find("The array is too short"));
    Scripting::DestroyObjectFromScriptingImmediate(&filled);
}
