// The legacy GUI elements: screen rectangles, the layer's registry (changes
// wait for a render), its hit test (depth, instance-ID ties, layer 2, the
// viewport), the scripts' calls, and OnMouseDown sent to the element under
// the mouse.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyNames.h"
#include "Runtime/Player/Screen/ScreenManager.h"
#include "Tests/Bindings/BindingsTestSupport.h"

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
        GUILayer::ApplyDelayedChanges();
    }

    void TearDown() override
    {
        for (int id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
        GUILayer::ApplyDelayedChanges();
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
