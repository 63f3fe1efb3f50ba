// The stored forms of what a scene holds: game objects, transforms, mesh
// filters and renderers, cameras, lights, colliders and bodies, audio
// sources, lines and script components with stored fields, each transcribed
// from its class's field list.
#include <gtest/gtest.h>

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
    // The ID is taken before the list is built because the component entry must pair it with its
    // class ID. The two halves belong together: a transform's class ID goes with an ID made for
    // that same class.
    const int32_t transform = context.MakeID(kTransformClassID);
    // Builds one class ID and reference pair. The same lambda gives both the zero-valued entry
    // that shows Array the shape of an element and the real entry, so the two cannot drift apart.
    auto component = [](int32_t classID, int32_t id) { return Struct("data", "pair", {Leaf("first", "int", classID), Ref("second", "Component", id)}); };
    // The vector holds one component, the transform; component(0, 0) is the element's shape and
    // not a second entry. "Lantern" has seven characters, not a multiple of four, so the alignment
    // after the name has bytes to add. The active flag carries no Aligned() because the stored
    // form ends right on that byte.
    return {Array("m_Component", "vector", component(0, 0), {component(kTransformClassID, transform)}), Leaf("m_Layer", "unsigned int", 9),
            String("m_Name", "Lantern").Aligned(), Leaf("m_Tag", "UInt16", 5), Leaf("m_IsActive", "bool", true)};
}

// The component base: the game object alone.
std::vector<Field> ComponentLayout(Context& context)
{
    // Here the game object is an ID from the context, while the layouts below that call
    // ComponentFields directly pass 0. This row is therefore the one that stores the base's
    // reference with a made ID.
    return ComponentFields(context.MakeID(kGameObjectClassID));
}

// The rotation, position and scale, the children and the parent.
std::vector<Field> TransformFields(Context&)
{
    // The rotation has unit length (0.36 + 0.64 = 1), so normalizing it would change it by
    // rounding at most. The position has three different numbers, which makes swapped axes show.
    // No children and a father of 0 describe a root without links. RectTransformFields puts its
    // own fields after this list, so an addition here moves them too.
    return ComponentFields(0) + std::vector<Field>{Quaternion("m_LocalRotation", 0, 0.6f, 0, 0.8f), Vector3("m_LocalPosition", 1, 2, 3),
                                                   Vector3("m_LocalScale", 2, 2, 0.5f), References("m_Children", "Transform", {}),
                                                   Ref("m_Father", "Transform", 0)};
}

// Compares the object's position and scale, through its accessors, with the numbers
// TransformFields lists. The literals are repeated by hand, so a change there needs the same
// change here. Only the Transform row names this check; the RectTransform row reuses the fields
// without it.
void CheckTransform(Object& object, Context&)
{
    // static_cast verifies nothing at run time; it holds because the table ties this check to
    // kTransformClassID.
    Transform& transform = static_cast<Transform&>(object);
    // 1, 2, 3 and 0.5 are exact in binary floating point, so the comparisons need no tolerance.
    EXPECT_EQ(Vector3f(1, 2, 3), transform.GetLocalPosition());
    EXPECT_EQ(Vector3f(2, 2, 0.5f), transform.GetLocalScale());
}

// A UI rectangle: the transform's fields, then five vectors.
std::vector<Field> RectTransformFields(Context& context)
{
    // Calling TransformFields instead of repeating its list keeps both classes in step. Each of
    // the five vectors has two different numbers, such as 160 and 30 for the size, so an exchanged
    // x and y would show.
    return TransformFields(context) + std::vector<Field>{Vector2("m_AnchorMin", 0, 0.5f), Vector2("m_AnchorMax", 1, 0.5f), Vector2("m_AnchoredPosition", 5, -5),
                                                         Vector2("m_SizeDelta", 160, 30), Vector2("m_Pivot", 0.5f, 1)};
}

std::vector<Field> MeshFilterFields(Context& context)
{
    // The mesh is the one field beyond the component base, and its ID is made for the Mesh class
    // so that the reference is not stored as 0.
    return ComponentFields(0) + std::vector<Field>{Ref("m_Mesh", "Mesh", context.MakeID(kMeshClassID))};
}

std::vector<Field> MeshRendererFields(Context& context)
{
    // The fields shared by renderers come from RendererFields and must stand first;
    // LineRendererFields below starts the same way. The reference of 0 stores a mesh renderer that
    // has no additional streams.
    return RendererFields(context) + std::vector<Field>{Ref("m_AdditionalVertexStreams", "Mesh", 0)};
}

// Version 2, after the behaviour's fields; the last flag is not followed by
// padding.
std::vector<Field> CameraFields(Context& context)
{
    // Aligned() marks where a run of flags ends. "orthographic" stands alone, one byte and three
    // of padding, while m_HDR and m_OcclusionCulling share a run, two bytes and two of padding.
    // Aligning m_HDR as well would move all that follows by four bytes. The viewport stays inside
    // the unit square (0.1 + 0.5 = 0.6 and 0.2 + 0.25 = 0.45), and the near plane lies before the
    // far one. The culling mask sets bits 0 to 15 and 20 to 23.
    return BehaviourFields(0, true) +
           std::vector<Field>{
               Leaf("m_ClearFlags", "unsigned int", 2),
               Color("m_BackGroundColor", 0.25f, 0.5f, 0.75f, 1),
               Struct("m_NormalizedViewPortRect", "Rectf", {Leaf("x", "float", 0.1f), Leaf("y", "float", 0.2f), Leaf("width", "float", 0.5f), Leaf("height", "float", 0.25f)}),
               Leaf("near clip plane", "float", 0.5f),
               Leaf("far clip plane", "float", 250),
               Leaf("field of view", "float", 45),
               Leaf("orthographic", "bool", true).Aligned(),
               Leaf("orthographic size", "float", 7),
               Leaf("m_Depth", "float", 3),
               Mask("m_CullingMask", 0x00F0FFFF),
               Leaf("m_RenderingPath", "int", 1),
               Ref("m_TargetTexture", "RenderTexture", context.MakeID(kRenderTextureClassID)),
               Leaf("m_TargetDisplay", "unsigned int", 1),
               Leaf("m_TargetEye", "int", 2),
               Leaf("m_HDR", "bool", true),
               Leaf("m_OcclusionCulling", "bool", false).Aligned(),
               Leaf("m_StereoConvergence", "float", 12),
               Leaf("m_StereoSeparation", "float", 0.064f),
               Leaf("m_StereoMirrorMode", "bool", true),
           };
}

// Version 6, after the behaviour's fields.
std::vector<Field> LightFields(Context&)
{
    // m_Type occurs twice, once for the light and once inside m_Shadows; the values 0 and 2
    // differ, so one read in place of the other would show. The shadow block is five four-byte
    // values and needs no padding. The two flags after the cookie form one run with two bytes of
    // padding before the flare. The mask clears bits 4 to 7 only.
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Leaf("m_Type", "int", 0),
                                          Color("m_Color", 1, 0.9f, 0.5f, 1),
                                          Leaf("m_Intensity", "float", 1.5f),
                                          Leaf("m_Range", "float", 20),
                                          Leaf("m_SpotAngle", "float", 40),
                                          Leaf("m_CookieSize", "float", 12),
                                          Struct("m_Shadows", "ShadowSettings",
                                                 {Leaf("m_Type", "int", 2), Leaf("m_Resolution", "int", 3), Leaf("m_Strength", "float", 0.75f), Leaf("m_Bias", "float", 0.05f),
                                                  Leaf("m_NormalBias", "float", 0.4f)}),
                                          Ref("m_Cookie", "Texture", 0),
                                          Leaf("m_DrawHalo", "bool", true),
                                          Leaf("m_ActuallyLightmapped", "bool", true).Aligned(),
                                          Ref("m_Flare", "Flare", 0),
                                          Leaf("m_RenderMode", "int", 1),
                                          Mask("m_CullingMask", 0xFFFFFF0F),
                                          Leaf("m_Lightmapping", "int", 2),
                                          Leaf("m_BounceIntensity", "float", 2),
                                      };
}

// The collider's material, trigger and enabled flags and the padding after
// them; then the box's size and centre (version 2).
std::vector<Field> BoxColliderFields(Context&)
{
    // m_IsTrigger is left unaligned so that m_Enabled is the very next byte; the two flags and two
    // bytes of padding then fill four bytes before the size. The size has three different numbers,
    // so its axes cannot be exchanged unnoticed.
    return ComponentFields(0) + std::vector<Field>{Ref("m_Material", "PhysicMaterial", 0), Leaf("m_IsTrigger", "bool", true),
                                                   Leaf("m_Enabled", "bool", true).Aligned(), Vector3("m_Size", 2, 3, 4), Vector3("m_Center", 0, 0.5f, 0)};
}

// Version 2: three floats, three bytes and one pad byte, two ints (24 bytes).
std::vector<Field> RigidbodyFields(Context&)
{
    // The 24 bytes add up as 12 for the floats, 3 for the one-byte values, 1 of padding and 8 for
    // the ints. m_Interpolate is a UInt8, not an int, and so belongs to the run of bytes; the
    // alignment has to follow it and not the flags before it. The two flags have opposite values
    // to expose a swap.
    return ComponentFields(0) + std::vector<Field>{Leaf("m_Mass", "float", 3), Leaf("m_Drag", "float", 0.5f), Leaf("m_AngularDrag", "float", 0.25f), Leaf("m_UseGravity", "bool", false),
                                                   Leaf("m_IsKinematic", "bool", true), Leaf("m_Interpolate", "UInt8", 1).Aligned(), Leaf("m_Constraints", "int", 112),
                                                   Leaf("m_CollisionDetection", "int", 1)};
}

// Version 4, after the behaviour's fields; the curves come last.
std::vector<Field> AudioSourceFields(Context& context)
{
    // Three runs of flags end in alignment: m_PlayOnAwake alone takes three bytes of padding, and
    // the two runs of three flags take one byte each. The curves hold two, one, one and two keys,
    // so their lengths vary and a wrong key count would move the curves after it. Field names are
    // kept exactly as listed, with or without the "m_" prefix.
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Ref("OutputAudioMixerGroup", "AudioMixerGroup", 0),
                                          Ref("m_audioClip", "AudioClip", context.MakeID(kAudioClipClassID)),
                                          Leaf("m_PlayOnAwake", "bool", true).Aligned(),
                                          Leaf("m_Volume", "float", 0.5f),
                                          Leaf("m_Pitch", "float", 1.25f),
                                          Leaf("Loop", "bool", true),
                                          Leaf("Mute", "bool", false),
                                          Leaf("Spatialize", "bool", true).Aligned(),
                                          Leaf("Priority", "int", 64),
                                          Leaf("DopplerLevel", "float", 2),
                                          Leaf("MinDistance", "float", 2),
                                          Leaf("MaxDistance", "float", 40),
                                          Leaf("Pan2D", "float", -0.5f),
                                          Leaf("rolloffMode", "int", 1),
                                          Leaf("BypassEffects", "bool", true),
                                          Leaf("BypassListenerEffects", "bool", false),
                                          Leaf("BypassReverbZones", "bool", true).Aligned(),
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
    // The first Vector3 is the element's shape and carries the name "data"; the three positions
    // after it are the contents and leave their names empty. The style is a struct of four
    // four-byte values, so the flag after it starts on a boundary without any padding.
    return RendererFields(context) +
           std::vector<Field>{
               Array("m_Positions", "vector", Vector3("data", 0, 0, 0), {Vector3("", 0, 0, 0), Vector3("", 10, 0, 0), Vector3("", 10, 5, 0)}),
               Struct("m_Parameters", "LineParameters",
                      {Leaf("startWidth", "float", 0.5f), Leaf("endWidth", "float", 0.25f), Color32("m_StartColor", 0xFF0000FFu), Color32("m_EndColor", 0x00FF00FFu)}),
               Leaf("m_UseWorldSpace", "bool", false),
           };
}

// The behaviour's fields, the script, the name, then the script's own fields
// in declaration order: 1-byte values and strings padded after them, a byte
// array padded inside and after, references typed by the managed class.
std::vector<Field> ScriptComponentFields(Context& context)
{
    // The managed class "Walker" determines the script's own fields, so the list from "steps"
    // onwards has to follow its declarations in name, type and order.
    MonoScript* script = CreateMonoScriptFromScriptingType(ScriptClass("Walker"));
    EXPECT_NE(nullptr, script);
    // The list returned below holds just the script's instance ID, not the object, so the script
    // is handed to the context, which outlives this call.
    context.Keep(script);
    const int32_t target = context.MakeID(kGameObjectClassID);
    // Three bytes are not a multiple of four, so the padding inside the array is put to use.
    Field code = AlignedBytes("code", {7, 1, 5});
    // Marks the field itself as aligned, in addition to the padding within it; the marked field is
    // then copied into the list.
    code.Aligned();
    // The script reference uses the ID of the object created above, which ties the stored fields
    // to their class. "running" is one byte and is aligned by itself, and "label" has ten
    // characters, so padding has work to do after both. "$GameObject" names the managed type,
    // unlike the plain class names in the other references.
    return BehaviourFields(0, true) + std::vector<Field>{
                                          Ref("m_Script", "MonoScript", script->GetInstanceID()),
                                          String("m_Name", ""),
                                          Leaf("steps", "int", 12),
                                          Leaf("speed", "float", 3.5f),
                                          Leaf("running", "UInt8", 1).Aligned(),
                                          String("label", "north gate"),
                                          Vector3("offset", 1, 0, -2),
                                          Leaf("mood", "int", 2),
                                          Ints("waypoints", {4, 8, 15}),
                                          code,
                                          Ref("target", "$GameObject", target),
                                          Color("tint", 1, 0.5f, 0, 1),
                                      };
}

// Looks at the instance and not at the field values: without an instance the script's fields would
// have no place to be read into.
void CheckScriptComponent(Object& object, Context&)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    EXPECT_NE(nullptr, behaviour.GetInstance()) << "the script's instance exists to hold its fields";
}

// A row gives a label, the class ID and the function that builds the fields; a check goes in the
// fifth place, so rows that have one fill the fourth with nullptr. The label need not be the
// class's name, as the last row shows.
const StoredFormClass kSceneLayouts[] = {
    {"GameObject", kGameObjectClassID, GameObjectFields},
    {"Component", kComponentClassID, ComponentLayout},
    {"Transform", kTransformClassID, TransformFields, nullptr, CheckTransform},
    {"RectTransform", kRectTransformClassID, RectTransformFields},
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
// The functions above are local to this file, so a new layout takes part only once it has a row in
// the table passed here or is called by a function that has one.
VEZOD_STORED_FORM_CLASSES(kSceneLayouts);
}  // namespace
