// What the renderer tests share: the class registry with a test renderer
// whose local box the test sets (and which counts its recomputations and the
// visibility notices it hears), and a fixture that makes game objects with
// renderers and destroys them after the test.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"

constexpr ClassIDType kTestBoxRendererClassID = static_cast<ClassIDType>(311);

class TestBoxRenderer : public Renderer
{
    VEZOD_DECLARE_OBJECT_CLASS(TestBoxRenderer, Renderer)

public:
    TestBoxRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}

    void Render(int, const ChannelAssigns&) override {}
    void UpdateLocalAABB() override
    {
        ++localBoxUpdates;
        m_TransformInfo.localAABB = localBox;
    }
    void RendererBecameVisible() override
    {
        ++becameVisible;
        Renderer::RendererBecameVisible();
    }
    void RendererBecameInvisible() override
    {
        ++becameInvisible;
        Renderer::RendererBecameInvisible();
    }
    void UpdateRenderer() override
    {
        Renderer::UpdateRenderer();
        if (relinkDuringUpdate)
            UpdateManagerState(true);
    }

    AABB localBox = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    int localBoxUpdates = 0;
    int becameVisible = 0;
    int becameInvisible = 0;
    bool relinkDuringUpdate = false;
};

// Registers the engine's classes, the test renderer and the renderer handlers once.
void EnsureRendererTestEnvironment();
// Run by EnsureRendererTestEnvironment once the message identifiers exist and
// before the handler tables are built: other test binaries register their
// classes' message handlers here. Set before the environment is made.
void SetRendererTestHandlerRegistration(void (*registerHandlers)());

class RendererTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureRendererTestEnvironment(); }
    void SetUp() override;
    void TearDown() override;

    // A game object with a transform and the named components (null-ended), added
    // as the player adds them; destroyed after the test.
    Vezod::GameObject& MakeGameObject(const char* firstComponent, ...);
    // A game object with a test renderer, made from code (awake and activated).
    TestBoxRenderer& MakeBoxRenderer(bool active = true);
    // Runs the frame's update pass.
    static void UpdatePass() { Renderer::UpdateAllRenderersInternal(true); }
    static Vezod::RendererScene& Scene() { return Vezod::GetRendererScene(); }
    // Destroys a game object made here before the test ends.
    void Destroy(Vezod::GameObject& gameObject);

    std::vector<int> m_GameObjects;
};
