// Rect-transform layout values with their tolerance, and a text asset's text
// (to the first zero byte) against its bytes (all of them).
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Mono/Assets/TextAsset.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
MonoObject* RectBoxedFloat(float value)
{
    return mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
}

// The cast is unchecked, so classID must be the id of T. Reset runs on the new object before it is
// handed out, giving the tests default values to start from.
template<class T>
T* RectProduce(int classID)
{
    T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

MonoObject* RectString(const char* text)
{
    return reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), text));
}
}  // namespace

class RectTransformAssetBindings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartBindingsRuntime(); }
};

TEST_F(RectTransformAssetBindings, LayoutValuesWithinTheToleranceChangeNothing)
{
    Vezod::GameObject* gameObject = RectProduce<Vezod::GameObject>(kGameObjectClassID);
    UI::RectTransform* rect = RectProduce<UI::RectTransform>(kRectTransformClassID);
    gameObject->AddComponentInternal(rect);
    // Sets a known starting size, since the last number in each probe answer is the resulting
    // width.
    rect->SetSizeDelta(Vector2f(100.0f, 100.0f));
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(rect);
    // 0.00005 is below the 0.00008 floor: neither value moves.
    EXPECT_EQ("0,0,True,None,100", CallProbe("RectLayout", wrapper, RectBoxedFloat(0.00005f)));
    EXPECT_EQ(100.0f, rect->GetSizeDelta().x);
    EXPECT_EQ("0.25,0.25,True,None,100.25", CallProbe("RectLayout", wrapper, RectBoxedFloat(0.25f)));
    // The anchor started at 0.5 and moved by the 0.25 passed in, which confirms on the native side
    // what the script reported.
    EXPECT_FLOAT_EQ(0.75f, rect->GetAnchorMin().x);
    // Once one component differs, both are stored.
    rect->SetAnchorMinInternal(Vector2f(0.5f, 0.5f));
    // Only the minimum anchor was put back, so the width keeps growing from the previous call:
    // 100.25 + 0.25 = 100.5.
    EXPECT_EQ("0.25,0.25,True,None,100.5", CallProbe("RectLayout", wrapper, RectBoxedFloat(0.25f)));
    Scripting::DestroyObjectFromScriptingImmediate(gameObject);
}

// A rect transform that wakes or is deactivated raises the managed reapply
// event with itself; a handler's exception is logged and goes no further.
TEST_F(RectTransformAssetBindings, WakingAndDeactivatingRaiseTheReapplyEvent)
{
    Vezod::GameObject* gameObject = RectProduce<Vezod::GameObject>(kGameObjectClassID);
    UI::RectTransform* rect = RectProduce<UI::RectTransform>(kRectTransformClassID);
    gameObject->AddComponentInternal(rect);
    // The probe answers in text, so the instance id is turned into a string once and compared with
    // each answer.
    const std::string id = std::to_string(rect->GetInstanceID());
    ASSERT_EQ("record", CallProbe("UIReapplySubscribe", RectString("record")));

    // The subscription has to come first, because the event is raised during this call and a later
    // handler would miss it.
    gameObject->Activate();
    EXPECT_EQ(id, CallProbe("UIReapplySeen")) << "woken from load";
    gameObject->SetSelfActive(false);
    EXPECT_EQ(id, CallProbe("UIReapplySeen")) << "deactivated";

    ASSERT_EQ("throw", CallProbe("UIReapplySubscribe", RectString("throw")));
    {
        // The capture covers just this activation, so the logged exception can only come from the
        // throwing handler.
        LogCapture log;
        gameObject->SetSelfActive(true);
        EXPECT_TRUE(log.Contains("InvalidOperationException: driver failed")) << log.Console();
    }
    EXPECT_EQ(id, CallProbe("UIReapplySeen")) << "the throwing handler ran";

    ASSERT_EQ("none", CallProbe("UIReapplySubscribe", RectString("none")));
    // The object is active at this point, because the earlier activation took effect despite the
    // handler's exception. This is therefore a real change of state, raised with nobody listening.
    gameObject->SetSelfActive(false);
    EXPECT_EQ("", CallProbe("UIReapplySeen")) << "no subscriber";
    Scripting::DestroyObjectFromScriptingImmediate(gameObject);
}

TEST_F(RectTransformAssetBindings, TextStopsAtTheFirstZeroByteAndBytesKeepEverything)
{
    TextAsset* asset = RectProduce<TextAsset>(kTextAssetClassID);
    // The length is given because the string would otherwise end at the zero byte. The 12 bytes
    // are six for the text, where the accented letter takes two, one zero and five for "tail!".
    asset->SetScript(std::string("h\xC3\xA9llo\0tail!", 12), true);
    // The text comes back as the six bytes before the zero, while the byte count is the full 12.
    // The closing 33 is the code of "!", the last byte stored, so the part after the zero arrived
    // too.
    EXPECT_EQ("h\xC3\xA9llo,12,33", CallProbe("TextContents", Scripting::ScriptingWrapperFor(asset)));
    Scripting::DestroyObjectFromScriptingImmediate(asset);
}
