// The stored forms of what a scene holds: game objects, transforms, mesh
// filters and renderers, cameras, lights, colliders and bodies, audio
// sources, lines and script components with stored fields, each transcribed
// from its class's field list.
#include <gtest/gtest.h>

#include <array>

#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Serialization/StoredForms/StoredFormEnvironment.h"
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

using namespace StoredForm;

namespace
{
// Version 4: the components (class ID and reference pairs), the layer, the
// name (aligned after), the tag and the active flag, not followed by padding.
std::vector<Field> GameObjectFields(Context& context)
{
    const int32_t transform = context.MakeID(kTransformClassID);
    auto component = [](int32_t classID, int32_t id) { return Struct("data", "pair", {Int("first", classID), Ref("second", "Component", id)}); };
    return {Array("m_Component", "vector", component(0, 0), {component(kTransformClassID, transform)}), UInt("m_Layer", 9),
            String("m_Name", "Lantern").Aligned(), UInt16("m_Tag", 5), Bool("m_IsActive", true)};
}

// The rotation, position and scale, the children and the parent.
std::vector<Field> TransformFields(Context&)
{
    return ComponentFields(0) + std::vector<Field>{Quaternion("m_LocalRotation", 0, 0.6f, 0, 0.8f), Vector3("m_LocalPosition", 1, 2, 3),
                                                   Vector3("m_LocalScale", 2, 2, 0.5f), References("m_Children", "Transform", {}),
                                                   Ref("m_Father", "Transform", 0)};
}

void CheckTransform(Object& object, Context&)
{
    Transform& transform = static_cast<Transform&>(object);
    EXPECT_EQ(Vector3f(1, 2, 3), transform.GetLocalPosition());
    EXPECT_EQ(Vector3f(2, 2, 0.5f), transform.GetLocalScale());
}

std::vector<Field> MeshFilterFields(Context& context)
{
    return ComponentFields(0) + std::vector<Field>{Ref("m_Mesh", "Mesh", context.MakeID(kMeshClassID))};
}

// Version 1: after the component's fields, the flags (each group aligned
// after), the lightmaps, the materials, the batching fields, the probes and
// the sorting.
std::vector<Field> RendererFields(Context& context)
{
    const int32_t material = context.MakeID(kMaterialClassID);
    return ComponentFields(0) + std::vector<Field>{
                                    Bool("m_Enabled", true).Aligned(),
                                    UInt8("m_CastShadows", 2),
                                    Bool("m_ReceiveShadows", false).Aligned(),
                                    UInt16("m_LightmapIndex", 3),
                                    UInt16("m_LightmapIndexDynamic", 0xFFFF),
                                    Vector4("m_LightmapTilingOffset", 0.5f, 0.5f, 0.25f, 0),
                                    Vector4("m_LightmapTilingOffsetDynamic", 1, 1, 0, 0),
                                    References("m_Materials", "Material", {material, 0}),
                                    Array("m_SubsetIndices", "vector", UInt("data", 0), {UInt("", 1), UInt("", 0)}),
                                    Ref("m_StaticBatchRoot", "Transform", 0),
                                    Bool("m_UseLightProbes", true).Aligned(),
                                    Int("m_ReflectionProbeUsage", 2),
                                    Ref("m_ProbeAnchor", "Transform", 0).Aligned(),
                                    Int("m_SortingLayerID", 0),
                                    SInt16("m_SortingOrder", -3).Aligned(),
                                };
}

std::vector<Field> MeshRendererFields(Context& context)
{
    return RendererFields(context) + std::vector<Field>{Ref("m_AdditionalVertexStreams", "Mesh", 0)};
}

// Version 2, after the behaviour's fields; the last flag is not followed by
// padding.
std::vector<Field> CameraFields(Context& context)
{
    return BehaviourFields(0, true) +
           std::vector<Field>{
               UInt("m_ClearFlags", 2),
               Color("m_BackGroundColor", 0.25f, 0.5f, 0.75f, 1),
               Struct("m_NormalizedViewPortRect", "Rectf", {Float("x", 0.1f), Float("y", 0.2f), Float("width", 0.5f), Float("height", 0.25f)}),
               Float("near clip plane", 0.5f),
               Float("far clip plane", 250),
               Float("field of view", 45),
               Bool("orthographic", true).Aligned(),
               Float("orthographic size", 7),
               Float("m_Depth", 3),
               Mask("m_CullingMask", 0x00F0FFFF),
               Int("m_RenderingPath", 1),
               Ref("m_TargetTexture", "RenderTexture", context.MakeID(kRenderTextureClassID)),
               UInt("m_TargetDisplay", 1),
               Int("m_TargetEye", 2),
               Bool("m_HDR", true),
               Bool("m_OcclusionCulling", false).Aligned(),
               Float("m_StereoConvergence", 12),
               Float("m_StereoSeparation", 0.064f),
               Bool("m_StereoMirrorMode", true),
           };
}

// Version 6, after the behaviour's fields.
std::vector<Field> LightFields(Context&)
{
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Int("m_Type", 0),
                                          Color("m_Color", 1, 0.9f, 0.5f, 1),
                                          Float("m_Intensity", 1.5f),
                                          Float("m_Range", 20),
                                          Float("m_SpotAngle", 40),
                                          Float("m_CookieSize", 12),
                                          Struct("m_Shadows", "ShadowSettings",
                                                 {Int("m_Type", 2), Int("m_Resolution", 3), Float("m_Strength", 0.75f), Float("m_Bias", 0.05f),
                                                  Float("m_NormalBias", 0.4f)}),
                                          Ref("m_Cookie", "Texture", 0),
                                          Bool("m_DrawHalo", true),
                                          Bool("m_ActuallyLightmapped", true).Aligned(),
                                          Ref("m_Flare", "Flare", 0),
                                          Int("m_RenderMode", 1),
                                          Mask("m_CullingMask", 0xFFFFFF0F),
                                          Int("m_Lightmapping", 2),
                                          Float("m_BounceIntensity", 2),
                                      };
}

// The collider's material, trigger and enabled flags and the padding after
// them; then the box's size and centre (version 2).
std::vector<Field> BoxColliderFields(Context&)
{
    return ComponentFields(0) + std::vector<Field>{Ref("m_Material", "PhysicMaterial", 0), Bool("m_IsTrigger", true),
                                                   Bool("m_Enabled", true).Aligned(), Vector3("m_Size", 2, 3, 4), Vector3("m_Center", 0, 0.5f, 0)};
}

// Version 2: three floats, three bytes and one pad byte, two ints (24 bytes).
std::vector<Field> RigidbodyFields(Context&)
{
    return ComponentFields(0) + std::vector<Field>{Float("m_Mass", 3), Float("m_Drag", 0.5f), Float("m_AngularDrag", 0.25f), Bool("m_UseGravity", false),
                                                   Bool("m_IsKinematic", true), UInt8("m_Interpolate", 1).Aligned(), Int("m_Constraints", 112),
                                                   Int("m_CollisionDetection", 1)};
}

Field Curve(const char* name, std::vector<std::array<float, 4>> keys)
{
    std::vector<Field> elements;
    for (const auto& key : keys)
        elements.push_back(Struct("data", "Keyframe", {Float("time", key[0]), Float("value", key[1]), Float("inSlope", key[2]), Float("outSlope", key[3])}));
    const Field prototype = Struct("data", "Keyframe", {Float("time", 0), Float("value", 0), Float("inSlope", 0), Float("outSlope", 0)});
    return Struct(name, "AnimationCurve", {Array("m_Curve", "vector", prototype, elements), Int("m_PreInfinity", 2), Int("m_PostInfinity", 2)});
}

// Version 4, after the behaviour's fields; the curves come last.
std::vector<Field> AudioSourceFields(Context& context)
{
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Ref("OutputAudioMixerGroup", "AudioMixerGroup", 0),
                                          Ref("m_audioClip", "AudioClip", context.MakeID(kAudioClipClassID)),
                                          Bool("m_PlayOnAwake", true).Aligned(),
                                          Float("m_Volume", 0.5f),
                                          Float("m_Pitch", 1.25f),
                                          Bool("Loop", true),
                                          Bool("Mute", false),
                                          Bool("Spatialize", true).Aligned(),
                                          Int("Priority", 64),
                                          Float("DopplerLevel", 2),
                                          Float("MinDistance", 2),
                                          Float("MaxDistance", 40),
                                          Float("Pan2D", -0.5f),
                                          Int("rolloffMode", 1),
                                          Bool("BypassEffects", true),
                                          Bool("BypassListenerEffects", false),
                                          Bool("BypassReverbZones", true).Aligned(),
                                          Curve("rolloffCustomCurve", {{0, 1, 0, 0}, {1, 0, -1, -1}}),
                                          Curve("panLevelCustomCurve", {{0, 0.5f, 0, 0}}),
                                          Curve("spreadCustomCurve", {{0, 0, 0, 0}}),
                                          Curve("reverbZoneMixCustomCurve", {{0, 1, 0, 0}, {0.5f, 0.25f, 0, 0}}),
                                      };
}

// After the renderer's fields: the positions, the style (two widths, two
// colours) and the world-space flag: the last byte, no padding after it.
std::vector<Field> LineRendererFields(Context& context)
{
    return RendererFields(context) +
           std::vector<Field>{
               Array("m_Positions", "vector", Vector3("data", 0, 0, 0), {Vector3("", 0, 0, 0), Vector3("", 10, 0, 0), Vector3("", 10, 5, 0)}),
               Struct("m_Parameters", "LineParameters",
                      {Float("startWidth", 0.5f), Float("endWidth", 0.25f), Color32("m_StartColor", 0xFF0000FFu), Color32("m_EndColor", 0x00FF00FFu)}),
               Bool("m_UseWorldSpace", false),
           };
}

// The behaviour's fields, the script, the name, then the script's own fields
// in declaration order: 1-byte values and strings padded after them, a byte
// array padded inside and after, references typed by the managed class.
std::vector<Field> ScriptComponentFields(Context& context)
{
    MonoScript* script = CreateMonoScriptFromScriptingType(ScriptClass("Walker"));
    EXPECT_NE(nullptr, script);
    context.Keep(script);
    const int32_t target = context.MakeID(kGameObjectClassID);
    Field code = AlignedBytes("code", {7, 1, 5});
    code.Aligned();
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Ref("m_Script", "MonoScript", script->GetInstanceID()),
                                          String("m_Name", ""),
                                          Int("steps", 12),
                                          Float("speed", 3.5f),
                                          UInt8("running", 1).Aligned(),
                                          String("label", "north gate"),
                                          Vector3("offset", 1, 0, -2),
                                          Int("mood", 2),
                                          Ints("waypoints", {4, 8, 15}),
                                          code,
                                          Ref("target", "$GameObject", target),
                                          Color("tint", 1, 0.5f, 0, 1),
                                      };
}

void CheckScriptComponent(Object& object, Context&)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    EXPECT_NE(nullptr, behaviour.GetInstance()) << "the script's instance exists to hold its fields";
}

const StoredFormClass kSceneLayouts[] = {
    {"GameObject", kGameObjectClassID, GameObjectFields},
    {"Transform", kTransformClassID, TransformFields, nullptr, CheckTransform},
    {"MeshFilter", kMeshFilterClassID, MeshFilterFields},
    {"MeshRenderer", kMeshRendererClassID, MeshRendererFields},
    {"Camera", kCameraClassID, CameraFields},
    {"Light", kLightClassID, LightFields},
    {"BoxCollider", kBoxColliderClassID, BoxColliderFields},
    {"Rigidbody", kRigidbodyClassID, RigidbodyFields},
    {"AudioSource", kAudioSourceClassID, AudioSourceFields},
    {"LineRenderer", kLineRendererClassID, LineRendererFields},
    {"MonoBehaviourWithStoredFields", kMonoBehaviourClassID, ScriptComponentFields, nullptr, CheckScriptComponent},
};
VEZOD_STORED_FORM_CLASSES(kSceneLayouts);
}  // namespace
