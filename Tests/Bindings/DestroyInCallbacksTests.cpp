// Scripts (compiled by mcs, run on the real runtime) that destroy an object
// at once from inside an engine callback: a camera's callbacks, a renderer's
// will-render and visibility messages, a hierarchy change's messages and
// particle collision messages. Each callback destroys, in turn, the script
// that receives it, its game object and the object that sent it, then waits
// until the batch-delete thread has freed what the destroy handed it, so an
// engine pass that still read the object would read freed memory (the
// address-sanitizer build of this binary reports it). The destruction is
// carried out when the pass ends: the object is gone after it, nothing is
// logged, the pass's other receivers hear their messages and the next pass
// runs on what is left.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Linux/Window/DisplayManager.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceCreation.h"
#include "Runtime/GraphicsDevice/Device/GfxDeviceSetup.h"
#include "Runtime/GraphicsDevice/Helpers/RenderBufferManager.h"
#include "Runtime/GraphicsDevice/Vertex/MeshVertexFormat.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/OpenGL/Context/GraphicsContextGL.h"
#include "Runtime/OpenGL/Player/GLPlayerDevice.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/RenderLoops/ImageFilters.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Textures/RenderTexture/RenderTexture.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// The test hook the scripts call after destroying: the batch-delete thread
// finishes the objects handed to it before the callback returns.
void WaitForBatchDeleteNative()
{
    WaitForBatchDeleteToFinish();
}

struct OneLegacyRendererList final : IGraphicsAPIList
{
    bool GetGraphicsAPIs(const int32_t** apis, size_t* count) override
    {
        static const int32_t s_Renderer = kGfxRendererOpenGL;
        *apis = &s_Renderer;
        *count = 1;
        return true;
    }
};
OneLegacyRendererList s_OneLegacyRendererList;

MonoManager* s_Scripts = nullptr;

template<class T>
void MakeManager(int classID, ManagerContext::Slot slot)
{
    T* manager = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    SetManagerPtrInContext(slot, manager);
}

// The engine as the player starts it, without a game's data: its start-up
// without graphics, the script runtime with the engine assembly and the
// probes, the managers scripts reach, and its graphics on the legacy GL
// device off screen. Once per process.
void StartEngineWithScripts()
{
    if (s_Scripts != nullptr)
        return;
    const std::string dataFolder = VEZOD_BINDINGS_TEST_DATA;
    if (!FileSystemIsMounted())
        FileSystem::Start();
    File::SetCurrentDirectory(dataFolder);
    // The display table, as the player builds it with the off-screen video
    // driver: a camera of display 0 draws.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    VezodDisplayManager_Initialize();
    LogCapture quiet;
    ASSERT_TRUE(InitializeEngineNoGraphics());
    InitPathNamePersistentManager();
    ASSERT_TRUE(InitializeMonoFromMain({dataFolder + "/Managed"}, dataFolder + "/Managed/etc", 0, nullptr));
    RegisterInternalCall("BindingProbes.DestroyingProbe::WaitForBatchDelete", reinterpret_cast<const void*>(&WaitForBatchDeleteNative));
    MakeManager<TagManager>(kTagManagerClassID, ManagerContext::kTagManager);
    static_cast<TagManager*>(GetManagerFromContext(ManagerContext::kTagManager))->RegisterDefaultTagsAndLayerMasks();
    MakeManager<DelayedCallManager>(kDelayedCallManagerClassID, ManagerContext::kDelayedCallManager);
    MakeManager<TimeManager>(kTimeManagerClassID, ManagerContext::kTimeManager);
    MakeManager<InputManager>(kInputManagerClassID, ManagerContext::kInputManager);
    MakeManager<PhysicsManager>(kPhysicsManagerClassID, ManagerContext::kPhysicsManager);
    MonoManager* scripts = static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    scripts->SetAssemblyNames({"VezodEngine.dll", "", "Assembly-CSharp.dll"});
    ASSERT_EQ(0, scripts->ReloadAssembly());
    SetManagerPtrInContext(ManagerContext::kMonoManager, scripts);
    InstallGLPlayerDevice();
    SetGraphicsAPIList(&s_OneLegacyRendererList);
    g_ForcedGfxThreadingMode = kGfxThreadingModeDirect;
    SetGraphicsBatchMode(true);
    ASSERT_TRUE(InitializeEngineGraphics(true));
    SetIsWorldPlaying(true);
    s_Scripts = scripts;
}

MonoClass* ProbeClass(const char* name)
{
    return s_Scripts->GetMonoClassWithAssemblyName(name, "BindingProbes", "Assembly-CSharp.dll");
}

MonoObject* TypeObjectOf(MonoClass* klass)
{
    return reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
}

std::string DescribeException(MonoObject* exception)
{
    if (exception == nullptr)
        return "";
    MonoProperty* messageProperty = mono_class_get_property_from_name(mono_get_exception_class(), "Message");
    MonoObject* message = mono_property_get_value(messageProperty, exception, nullptr, nullptr);
    char* text = message != nullptr ? mono_string_to_utf8(reinterpret_cast<MonoString*>(message)) : nullptr;
    std::string result = std::string(mono_class_get_name(mono_object_get_class(exception))) + ":" + (text != nullptr ? text : "");
    mono_free(text);
    return result;
}

enum class Victim
{
    kReceiver,    // the script that gets the message
    kGameObject,  // the game object of that script
    kSender,      // the object the message comes from
};

const char* VictimName(Victim victim)
{
    switch (victim)
    {
        case Victim::kReceiver: return "the receiving script";
        case Victim::kGameObject: return "its game object";
        default: return "the sender";
    }
}

MonoObject* Wrap(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

class DestroyInCallbacks : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartEngineWithScripts(); }

    // The job workers stop before the process exits, as the player stops
    // them at its end: a worker left asleep inside the script runtime's
    // blocking region could wake into it while the process tears itself down.
    static void TearDownTestSuite() { DestroyJobQueue(); }

    void SetUp() override { ASSERT_NE(nullptr, s_Scripts); }

    void TearDown() override
    {
        DestroyMade();
        for (Object* asset : m_Assets)
            DestroySingleObject(asset);
        m_Assets.clear();
    }

    // Destroys what the case made and waits until it is freed.
    void DestroyMade()
    {
        for (int id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
        m_Objects.clear();
        WaitForBatchDeleteToFinish();
    }

    // A game object with a destroying probe, kept for the teardown.
    Vezod::GameObject& MakeProbed(const char* name, const Vector3f& position = Vector3f(0, 0, 0), Transform* parent = nullptr)
    {
        Vezod::GameObject& object = *MonoCreateGameObject(name);
        m_Objects.push_back(object.GetInstanceID());
        EXPECT_NE(nullptr, MonoAddComponentWithType(object, TypeObjectOf(ProbeClass("DestroyingProbe")))) << name;
        Transform& transform = *QueryTransform(object);
        if (parent != nullptr)
            transform.SetParent(parent, Transform::kNoParentNotification);
        transform.SetPosition(position);
        return object;
    }

    static Object* ProbeOf(Vezod::GameObject& object)
    {
        MonoClass* probe = ProbeClass("DestroyingProbe");
        for (int i = 0; i < object.GetComponentCount(); ++i)
        {
            Vezod::Component* component = object.GetComponentPtrAtIndex(i);
            MonoObject* wrapper = component != nullptr ? Scripting::ScriptingWrapperFor(component) : nullptr;
            if (wrapper != nullptr && mono_object_get_class(wrapper) == probe)
                return component;
        }
        return nullptr;
    }

    static void Arm(const char* message, Vezod::GameObject& receiver, Object* victim)
    {
        MonoMethod* arm = mono_class_get_method_from_name(ProbeClass("DestroyingProbe"), "Arm", 3);
        ASSERT_NE(nullptr, arm);
        void* args[3] = {scripting_string_new(message), scripting_string_new(receiver.GetName()), Wrap(victim)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(arm, nullptr, args, &exception);
        ASSERT_EQ(nullptr, exception) << DescribeException(exception);
    }

    static std::string CallProbeStatic(const char* method)
    {
        MonoMethod* target = mono_class_get_method_from_name(ProbeClass("DestroyingProbe"), method, 0);
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(target, nullptr, nullptr, &exception);
        if (exception != nullptr)
            return "<exception>" + DescribeException(exception);
        if (mono_object_get_class(result) == mono_get_int32_class())
            return std::to_string(*static_cast<int*>(mono_object_unbox(result)));
        char* text = mono_string_to_utf8(reinterpret_cast<MonoString*>(result));
        std::string copy = text;
        mono_free(text);
        return copy;
    }
    static std::string Heard() { return CallProbeStatic("Heard"); }
    static int Destroyed() { return std::stoi(CallProbeStatic("Destroyed")); }

    // The victim of a case: the receiving script, its game object or the sender.
    static Object* Pick(Victim victim, Vezod::GameObject& receiver, Vezod::GameObject& sender)
    {
        switch (victim)
        {
            case Victim::kReceiver: return ProbeOf(receiver);
            case Victim::kGameObject: return &receiver;
            default: return &sender;
        }
    }

    std::vector<int> m_Objects;
    std::vector<Object*> m_Assets;
};

// ---------------------------------------------------------------------------
// A camera and what it draws

class CameraScene
{
public:
    explicit CameraScene(std::vector<Object*>& assets)
    {
        target = static_cast<RenderTexture*>(Object::Produce(kRenderTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
        target->Reset();
        target->SetWidth(16);
        target->SetHeight(16);
        target->AwakeFromLoad(kDefaultAwakeFromLoad);
        assets.push_back(target);
        mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f corners[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(corners, 4);
        mesh->SetIndices(triangles, 6, 0, kPrimitiveTriangles);
        mesh->RecalculateBounds();
        assets.push_back(mesh);
    }

    // The camera at z = -5 looking at the quad at the origin, off screen.
    void Build(Vezod::GameObject& eyeObject, Vezod::GameObject& quadObject)
    {
        std::string error;
        camera = static_cast<Camera*>(AddComponent(eyeObject, kCameraClassID, nullptr, &error));
        ASSERT_NE(nullptr, camera) << error;
        camera->SetTargetTexture(target);
        MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(quadObject, kMeshFilterClassID, nullptr, &error));
        ASSERT_NE(nullptr, filter) << error;
        filter->SetSharedMesh(PPtr<Mesh>(mesh));
        ASSERT_NE(nullptr, AddComponent(quadObject, kMeshRendererClassID, nullptr, &error)) << error;
    }

    // A frame's rendering of the off-screen cameras, as the player loop runs it.
    static void Render()
    {
        GetRenderManager().UpdateAllRenderers();
        GetRenderManager().RenderOffscreenCameras();
    }

    RenderTexture* target = nullptr;
    Mesh* mesh = nullptr;
    Camera* camera = nullptr;
};

struct RenderCase
{
    const char* message;
    bool cameraReceives;  // the camera's own callback (else the quad's)
    // Run before the frame that sends the message (the invisible notice needs
    // a frame that saw the quad first, then one that does not).
    void (*prepare)(Transform& quad);
    void (*send)(Transform& quad);
};

void RenderOnce(Transform&)
{
    CameraScene::Render();
}

void SeeThenLoseTheQuad(Transform& quad)
{
    CameraScene::Render();
    Vezod::GetRendererScene().NotifyInvisible();
    quad.SetPosition(Vector3f(0, 0, -50));
    CameraScene::Render();
}

void NoticeTheInvisible(Transform&)
{
    Vezod::GetRendererScene().NotifyInvisible();
}

void SwitchTheQuadOff(Transform& quad)
{
    static_cast<Renderer*>(quad.GetGameObject().QueryComponentImplementation(kRendererClassID))->SetEnabled(false);
}

TEST_F(DestroyInCallbacks, CameraAndRendererCallbacks)
{
    const RenderCase cases[] = {
        {"OnPreCull", true, nullptr, &RenderOnce},
        {"OnPreRender", true, nullptr, &RenderOnce},
        {"OnPostRender", true, nullptr, &RenderOnce},
        {"OnWillRenderObject", false, nullptr, &RenderOnce},
        {"OnBecameVisible", false, nullptr, &RenderOnce},
        {"OnBecameInvisible", false, &SeeThenLoseTheQuad, &NoticeTheInvisible},
        {"OnBecameInvisible", false, &RenderOnce, &SwitchTheQuadOff},
    };
    for (const RenderCase& c : cases)
    {
        for (Victim victim : {Victim::kReceiver, Victim::kGameObject, Victim::kSender})
        {
            SCOPED_TRACE(std::string(c.message) + ", destroying " + VictimName(victim));
            // The test's data has no built-in resource file, whose error
            // shader draws the quad without a material; a camera destroyed right
            // after it drew releases its target while that is still active
            // (said once when the camera goes, once when the next frame
            // finds the target gone).
            const bool cameraGoes = victim == (c.cameraReceives ? Victim::kGameObject : Victim::kSender);
            auto unexpected = [cameraGoes](const LogCapture& log) {
                std::vector<std::string> errors;
                for (const std::string& error : log.Errors())
                    if (error.find("Internal-ErrorShader.shader could not be loaded") == std::string::npos &&
                        !(cameraGoes && (error == "Releasing render texture that is set to be RenderTexture.active!" ||
                                         error == "RenderTexture warning: Destroying active render texture. Switching to main context.")))
                        errors.push_back(error);
                return errors;
            };
            LogCapture log;
            CameraScene scene(m_Assets);
            Vezod::GameObject& eye = MakeProbed("Eye", Vector3f(0, 0, -5));
            Vezod::GameObject& quad = MakeProbed("Quad");
            ASSERT_NO_FATAL_FAILURE(scene.Build(eye, quad));
            Transform& quadTransform = *QueryTransform(quad);
            if (c.prepare != nullptr)
                c.prepare(quadTransform);
            Vezod::GameObject& receiver = c.cameraReceives ? eye : quad;
            Vezod::GameObject& sender = c.cameraReceives ? quad : eye;
            Object* target = Pick(victim, receiver, sender);
            ASSERT_NE(nullptr, target);
            const int targetID = target->GetInstanceID();
            ASSERT_NO_FATAL_FAILURE(Arm(c.message, receiver, target));
            c.send(quadTransform);
            EXPECT_EQ(1, Destroyed()) << Heard();
            EXPECT_EQ(nullptr, Object::IDToPointer(targetID)) << "destroyed when the pass ended";
            // The next frame draws what is left.
            CameraScene::Render();
            const std::vector<std::string> errors = unexpected(log);
            EXPECT_TRUE(errors.empty()) << errors.front();
            RenderTexture::SetActive(nullptr);
            DestroyMade();
        }
    }
}

// ---------------------------------------------------------------------------
// A hierarchy change

// Old parent > Child > Leaf 1, Leaf 2; the child moves to the new parent.
struct Hierarchy
{
    Vezod::GameObject* oldParent;
    Vezod::GameObject* newParent;
    Vezod::GameObject* child;
    Vezod::GameObject* leaf1;
    Vezod::GameObject* leaf2;
};

struct HierarchyCase
{
    const char* message;
    Vezod::GameObject* Hierarchy::*receiver;
    Vezod::GameObject* Hierarchy::*sender;
};

TEST_F(DestroyInCallbacks, HierarchyChangeMessages)
{
    const HierarchyCase cases[] = {
        {"OnBeforeTransformParentChanged", &Hierarchy::child, &Hierarchy::newParent},
        {"OnBeforeTransformParentChanged", &Hierarchy::leaf1, &Hierarchy::newParent},
        {"OnTransformParentChanged", &Hierarchy::child, &Hierarchy::newParent},
        {"OnTransformParentChanged", &Hierarchy::leaf1, &Hierarchy::newParent},
        {"OnTransformChildrenChanged", &Hierarchy::oldParent, &Hierarchy::child},
        {"OnTransformChildrenChanged", &Hierarchy::newParent, &Hierarchy::child},
    };
    for (const HierarchyCase& c : cases)
    {
        for (Victim victim : {Victim::kReceiver, Victim::kGameObject, Victim::kSender})
        {
            Hierarchy h;
            h.oldParent = &MakeProbed("OldParent");
            h.newParent = &MakeProbed("NewParent", Vector3f(3, 0, 0));
            h.child = &MakeProbed("Child", Vector3f(1, 0, 0), QueryTransform(*h.oldParent));
            h.leaf1 = &MakeProbed("Leaf1", Vector3f(1, 1, 0), QueryTransform(*h.child));
            h.leaf2 = &MakeProbed("Leaf2", Vector3f(1, 2, 0), QueryTransform(*h.child));
            Vezod::GameObject& receiver = *(h.*c.receiver);
            Vezod::GameObject& sender = *(h.*c.sender);
            SCOPED_TRACE(std::string(c.message) + " to " + receiver.GetName() + ", destroying " + VictimName(victim));
            Object* target = Pick(victim, receiver, sender);
            const int targetID = target->GetInstanceID();
            const int childID = h.child->GetInstanceID();
            const int leaf2ID = h.leaf2->GetInstanceID();
            ASSERT_NO_FATAL_FAILURE(Arm(c.message, receiver, target));
            LogCapture log;
            QueryTransform(*h.child)->SetParent(QueryTransform(*h.newParent));
            const std::string heard = Heard();
            EXPECT_EQ(1, Destroyed()) << heard;
            EXPECT_EQ(nullptr, Object::IDToPointer(targetID)) << "destroyed when the change ended";
            EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
            // Until the change ends everything stays whole: every receiver
            // heard its message, the sibling of a leaf that destroyed itself
            // too, and what the destruction took went as a whole.
            for (const char* expected : {"Child:OnBeforeTransformParentChanged;", "Leaf1:OnBeforeTransformParentChanged;",
                                         "Leaf2:OnBeforeTransformParentChanged;", "Child:OnTransformParentChanged;",
                                         "Leaf1:OnTransformParentChanged;", "Leaf2:OnTransformParentChanged;",
                                         "OldParent:OnTransformChildrenChanged;", "NewParent:OnTransformChildrenChanged;"})
                EXPECT_NE(std::string::npos, heard.find(expected)) << expected << " in " << heard;
            EXPECT_EQ(Object::IDToPointer(childID) != nullptr, Object::IDToPointer(leaf2ID) != nullptr);
            // The hierarchy still changes: what is left of the child moves back.
            Object* child = Object::IDToPointer(childID);
            Object* oldParent = Object::IDToPointer(m_Objects[0]);
            if (child != nullptr && oldParent != nullptr)
                QueryTransform(*static_cast<Vezod::GameObject*>(child))->SetParent(QueryTransform(*static_cast<Vezod::GameObject*>(oldParent)));
            EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
            DestroyMade();
        }
    }
}

// ---------------------------------------------------------------------------
// Particle collisions

TEST_F(DestroyInCallbacks, ParticleCollisionMessages)
{
    for (const bool systemReceives : {true, false})
    {
        for (Victim victim : {Victim::kReceiver, Victim::kGameObject, Victim::kSender})
        {
            SCOPED_TRACE(std::string("OnParticleCollision to the ") + (systemReceives ? "system" : "body") + ", destroying " +
                         VictimName(victim));
            Vezod::GameObject& fountain = MakeProbed("Fountain");
            std::string error;
            ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(fountain, kParticleSystemClassID, nullptr, &error));
            ASSERT_NE(nullptr, system) << error;
            system->GetCollisionModule().enabled = true;
            system->GetCollisionModule().collisionMessages = true;
            system->Play();
            Vezod::GameObject& wall = MakeProbed("Wall", Vector3f(0, 0, 2));
            Vezod::Component* collider = AddComponent(wall, kBoxColliderClassID, nullptr, &error);
            ASSERT_NE(nullptr, collider) << error;
            // Two particles' hits on the wall, as the collision step writes them.
            for (int i = 0; i < 2; ++i)
            {
                ParticleCollisionEvent hit = {Vector3f(0, 0, 1.5f), Vector3f(0, 0, -1), Vector3f(0, 0, 3), collider->GetInstanceID(),
                                              collider->GetInstanceID()};
                system->GetParticles().collisionEvents.AddEvent(hit);
            }
            Vezod::GameObject& receiver = systemReceives ? fountain : wall;
            Vezod::GameObject& sender = systemReceives ? wall : fountain;
            Object* target = Pick(victim, receiver, sender);
            const int targetID = target->GetInstanceID();
            ASSERT_NO_FATAL_FAILURE(Arm("OnParticleCollision", receiver, target));
            LogCapture log;
            // The end of the frame's particle update sends the messages.
            ParticleSystem::EndUpdateAll();
            const std::string heard = Heard();
            EXPECT_EQ(1, Destroyed()) << heard;
            EXPECT_EQ(nullptr, Object::IDToPointer(targetID));
            EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
            ParticleSystem::BeginUpdateAll();
            ParticleSystem::EndUpdateAll();
            DestroyMade();
        }
    }
}
}  // namespace
