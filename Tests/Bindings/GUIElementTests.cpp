// The legacy GUI elements: screen rectangles, the layer's registry (changes
// wait for a render), its hit test (depth, instance-ID ties, layer 2, the
// viewport), the scripts' calls, and OnMouseDown sent to the element under
// the mouse; the text element's placement by anchor, pixel offset and scale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/Screen/ScreenManager.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Tests/Bindings/BindingsTestSupport.h"
#include "Tools/TextDump/TextKit.h"

namespace
{
class GUIElements : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartBindingsRuntime();
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        if (m_OwnScreen)
            InitScreenManager();
        m_OldWidth = GetScreenManager().GetWidth();
        m_OldHeight = GetScreenManager().GetHeight();
        ASSERT_TRUE(GetScreenManager().SetResolutionImmediate(640, 480, false, 0));
        Vezod::GameObject& viewer = NewGameObject("viewer");
        m_Objects.push_back(viewer.GetInstanceID());
        std::string error;
        m_Camera = static_cast<Camera*>(AddComponent(viewer, kCameraClassID, nullptr, &error));
        ASSERT_NE(nullptr, m_Camera) << error;
        m_Layer = static_cast<GUILayer*>(AddComponent(viewer, kGUILayerClassID, nullptr, &error));
        ASSERT_NE(nullptr, m_Layer) << error;
        GUIElement::ApplyDelayedChanges();
    }

    void TearDown() override
    {
        for (int id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
        GUIElement::ApplyDelayedChanges();
        if (m_OwnScreen)
            ReleaseScreenManager();
        else
            GetScreenManager().SetResolutionImmediate(m_OldWidth, m_OldHeight, false, 0);
    }

    // A w x h texture element centred at the viewport point, at depth z.
    GUITexture& MakeElement(const char* name, float x, float y, float z, float w, float h, int layer = 0)
    {
        Vezod::GameObject& object = NewGameObject(name);
        m_Objects.push_back(object.GetInstanceID());
        object.SetLayer(layer);
        QueryTransform(object)->SetPosition(Vector3f(x, y, z));
        QueryTransform(object)->SetLocalScale(Vector3f(0, 0, 1));
        std::string error;
        GUITexture* element = static_cast<GUITexture*>(AddComponent(object, kGUITextureClassID, nullptr, &error));
        EXPECT_NE(nullptr, element) << error;
        element->m_PixelInset = Rectf(-w / 2, -h / 2, w, h);
        return *element;
    }

    std::string HitName(float x, float y)
    {
        GUIElement* hit = m_Layer->HitTest(Vector2f(x, y));
        return hit != nullptr ? hit->GetGameObject().GetName() : "none";
    }

    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
    std::vector<int> m_Objects;
    bool m_OwnScreen = false;
    int m_OldWidth = 0;
    int m_OldHeight = 0;
};
}  // namespace

// Position (0.5, 0.5), scale 0 and inset (-w/2, -h/2, w, h): a w x h rectangle
// centred in the camera's pixels.
TEST_F(GUIElements, ScreenRectIsCentredByTheInset)
{
    GUITexture& element = MakeElement("centred", 0.5f, 0.5f, 0, 40, 20);
    const Rectf r = element.GetScreenRect(m_Camera->GetCameraRect(true));
    EXPECT_FLOAT_EQ(300, r.x);
    EXPECT_FLOAT_EQ(230, r.y);
    EXPECT_FLOAT_EQ(40, r.width);
    EXPECT_FLOAT_EQ(20, r.height);
}

// The deeper z wins; at equal depth the smaller instance ID; layer 2 is never
// hit; a point outside the viewport hits nothing; changes wait for a render.
TEST_F(GUIElements, LayerHitTestFollowsDepthAndLayers)
{
    GUITexture& low = MakeElement("low", 0.5f, 0.5f, 1, 100, 100);
    GUITexture& high = MakeElement("high", 0.5f, 0.5f, 2, 100, 100);
    MakeElement("ignored", 0.1f, 0.1f, 5, 100, 100, 2);
    EXPECT_EQ("none", HitName(320, 240)) << "not registered before the layer renders";
    m_Layer->RenderGUILayer();
    EXPECT_EQ("high", HitName(320, 240));
    EXPECT_EQ("none", HitName(64, 48)) << "layer 2";
    EXPECT_EQ("none", HitName(-5, 240)) << "outside the viewport";

    QueryTransform(high.GetGameObject())->SetPosition(Vector3f(0.5f, 0.5f, 1));
    EXPECT_EQ(low.GetInstanceID() < high.GetInstanceID() ? "low" : "high", HitName(320, 240)) << "equal depths: instance-ID order";

    high.SetEnabled(false);
    low.SetEnabled(false);
    EXPECT_NE("none", HitName(320, 240)) << "disabled since the last render: still hit";
    m_Layer->RenderGUILayer();
    EXPECT_EQ("none", HitName(320, 240));
}

// Left and bottom edges in, right and top edges out.
TEST_F(GUIElements, ScriptCallsOfTheTextureElement)
{
    EXPECT_EQ("300,230,40,20 True False False 320,240,10,10 1,0.5,0.25,1", CallProbe("GUITextureRectAndHits"));
    EXPECT_EQ("False True 1 9 4 GetRef", CallProbe("GUITextureBorders"));
}

// With the left button going down over an element, the dispatch sends it
// OnMouseDown (and the enter and over messages).
TEST_F(GUIElements, MouseDownReachesTheElementUnderTheMouse)
{
    GUITexture& element = MakeElement("clickable", 0.5f, 0.5f, 0, 40, 40);
    MonoObject* probe = MonoAddComponentWithType(element.GetGameObject(), TypeObjectOf(ProbeClass("MouseProbe")));
    ASSERT_NE(nullptr, probe);
    m_Layer->RenderGUILayer();
    // The render manager's list, as an enabled camera in the player is.
    GetRenderManager().AddCamera(m_Camera);
    InputManager& input = GetInputManager();
    input.SetMousePosition(Vector2f(321, 241));
    input.SetKeyState(kKeyMouse0, true);
    MonoMethod* dispatch = mono_class_get_method_from_name(EngineClass("SendMouseEvents"), "DoSendMouseEvents", 1);
    ASSERT_NE(nullptr, dispatch);
    int skip = 1;
    void* args[1] = {&skip};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(dispatch, nullptr, args, &exception);
    EXPECT_EQ("", DescribeException(exception));
    input.SetKeyState(kKeyMouse0, false);
    input.InputEndFrame();
    EXPECT_EQ("OnMouseDown OnMouseEnter OnMouseOver", CallProbe("MouseProbeLog"));
    input.SetMousePosition(Vector2f(10, 10));
    mono_runtime_invoke(dispatch, nullptr, args, &exception);
    GetRenderManager().RemoveCamera(m_Camera);
    EXPECT_EQ("OnMouseUp OnMouseExit", CallProbe("MouseProbeLog"));
}

namespace
{
using TextRenderingPrivate::GUIText;

// Text elements on the 640 x 480 screen with a 16-pixel dynamic font.
class GUITexts : public GUIElements
{
protected:
    void SetUp() override
    {
        GUIElements::SetUp();
        if (TextRendering::GetITextRendering() == nullptr)
            InitializeTextRenderingModule();
        std::string bytes;
        ASSERT_TRUE(ReadWholeFile(kDejaVuSansPath, bytes));
        m_Font = MakeDynamicFontObject(bytes, 16, 0, m_Objects);
        ASSERT_NE(nullptr, m_Font);
    }

    GUIText& MakeText(const char* text, float x, float y, short anchor)
    {
        Vezod::GameObject& object = NewGameObject("text");
        m_Objects.push_back(object.GetInstanceID());
        QueryTransform(object)->SetPosition(Vector3f(x, y, 0));
        std::string error;
        GUIText* element = static_cast<GUIText*>(AddComponent(object, kGUITextClassID, nullptr, &error));
        EXPECT_NE(nullptr, element) << error;
        element->SetFont(PPtr<TextRenderingPrivate::Font>(m_Font->GetInstanceID()));
        element->SetText(text);
        element->SetAnchor(anchor);
        return *element;
    }

    // The laid-out block's size, from the cache entry the element uses.
    Vector2f BlockSize(const GUIText& element)
    {
        UTF16String text(element.GetText().c_str());
        TextRenderingPrivate::TextMeshGenerator* generator = TextRenderingPrivate::TextMeshGenerator::Get(
            text, m_Font, static_cast<TextAnchor>(element.GetAnchor()), static_cast<TextAlignment>(element.GetAlignment()), 0, 4, 1, true,
            element.GetPixelCorrect(), element.GetColor(), 1, 0, 0);
        return Vector2f(generator->GetRect().width, generator->GetRect().height);
    }

    TextRenderingPrivate::Font* m_Font = nullptr;
};
}  // namespace

// In whole pixels the block's corners are on pixel edges and its anchor point
// at the position's pixel plus the pixel offset: a middle-centre block has its
// centre within that pixel, an upper-left one its top-left corner there (the
// text hangs below), a lower-right one its bottom-right corner.
TEST_F(GUITexts, TheAnchorPointSitsOnThePositionsPixel)
{
    struct Case
    {
        short anchor;
        Vector2f offset;
        float fx, fy;  // the point of the block, as fractions of its size from the lower left
    };
    const Case cases[] = {
        {kMiddleCenter, Vector2f(0, 0), 0.5f, 0.5f},
        {kMiddleCenter, Vector2f(5, -3), 0.5f, 0.5f},
        {kUpperLeft, Vector2f(0, 0), 0, 1},
        {kLowerRight, Vector2f(-2, 7), 1, 0},
    };
    for (const Case& c : cases)
    {
        GUIText& element = MakeText("Ready?", 0.5f, 0.5f, c.anchor);
        element.SetPixelOffset(c.offset);
        const Vector2f size = BlockSize(element);
        ASSERT_GT(size.x, 0);
        ASSERT_GT(size.y, 0);
        const Rectf r = element.GetScreenRect(m_Camera->GetCameraRect(true));
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor << " offset " << c.offset.x << "," << c.offset.y);
        EXPECT_FLOAT_EQ(size.x, r.width);
        EXPECT_FLOAT_EQ(size.y, r.height);
        EXPECT_EQ(std::floor(r.x), r.x);
        EXPECT_EQ(std::floor(r.y), r.y);
        EXPECT_NEAR(320 + c.offset.x, r.x + c.fx * r.width, 0.5f);
        EXPECT_NEAR(240 + c.offset.y, r.y + c.fy * r.height, 0.5f);
    }
}

// Without pixel correction the block scales with the transform and the font's
// pixel scale (0.05 viewport units per text pixel), and the pixel offset is
// not used; an empty text has an empty rectangle.
TEST_F(GUITexts, UncorrectedTextScalesWithTheTransform)
{
    GUIText& element = MakeText("Ready?", 0.25f, 0.5f, kUpperLeft);
    element.SetPixelCorrect(false);
    element.SetPixelOffset(Vector2f(50, 50));
    QueryTransform(element.GetGameObject())->SetLocalScale(Vector3f(0.5f, 0.25f, 1));
    m_Font->SetPixelScale(0.1f);
    const Vector2f size = BlockSize(element);
    const Rectf r = element.GetScreenRect(m_Camera->GetCameraRect(true));
    EXPECT_NEAR(size.x * 0.05f * 0.1f * 0.5f * 640, r.width, 1e-3);
    EXPECT_NEAR(size.y * 0.05f * 0.1f * 0.25f * 480, r.height, 1e-3);
    EXPECT_NEAR(160, r.x, 1e-3);
    EXPECT_NEAR(240, r.y + r.height, 1e-3) << "the upper edge on the position";

    element.SetText("");
    const Rectf empty = element.GetScreenRect(m_Camera->GetCameraRect(true));
    EXPECT_EQ(0, empty.x);
    EXPECT_EQ(0, empty.y);
    EXPECT_EQ(0, empty.width);
    EXPECT_EQ(0, empty.height);
}

TEST_F(GUITexts, ScriptCallsOfTheTextElement)
{
    EXPECT_EQ("Lives 3 8 1 1.5 2 20 1 False 3,-4 1,0,0.5019608,1 True True True NullReferenceException",
              CallProbe("GUITextProperties", Scripting::ScriptingWrapperFor(m_Font)));
}
