// Driven by the generated manifest: every built call whose receiver is an
// engine object, called through the runtime on a wrapper whose native object was
// destroyed, raises System.NullReferenceException with an empty message, except
// the calls that define another answer.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Bindings/BindingsTestSupport.h"

namespace
{
// What a call on a destroyed receiver answers when it is not the plain
// null-object exception: "" for no exception.
const std::map<std::string, std::string> kDestroyedReceiverAnswers = {
    // Destruction, survival and the text form accept dead objects silently.
    {"VezodEngine.Object::Destroy", ""},
    {"VezodEngine.Object::DestroyObject", ""},
    {"VezodEngine.Object::DestroyImmediate", ""},
    {"VezodEngine.Object::DontDestroyOnLoad", ""},
    {"VezodEngine.Object::ToString", ""},
    // The constructor binding does nothing.
    {"VezodEngine.MonoBehaviour::.ctor", ""},
    // Cloth self-collision is never on and never looks at the receiver; the
    // collider arrays are checked before it.
    {"VezodEngine.Cloth::get_selfCollision", ""},
    {"VezodEngine.Cloth::set_selfCollision", ""},
    // Canvas renderers are never masks, and the mask accessors never look at
    // the receiver.
    {"VezodEngine.CanvasRenderer::get_isMask", ""},
    {"VezodEngine.CanvasRenderer::set_isMask", ""},
    // The border is checked before the receiver: a null one raises "GetRef".
    {"VezodEngine.GUITexture::set_border", "NullReferenceException:GetRef"},
    {"VezodEngine.Cloth::set_capsuleColliders", "NullReferenceException:capsuleColliders array is null"},
    {"VezodEngine.Cloth::set_sphereColliders", "NullReferenceException:sphereColliders array is null"},
    // The tag is converted before the receiver is checked.
    {"VezodEngine.GameObject::CompareTag", "NullReferenceException:Tag: tag name is null."},
    {"VezodEngine.Component::CompareTag", "NullReferenceException:Tag: tag name is null."},
    // The enumerator, method name or coroutine is checked before the receiver.
    {"VezodEngine.MonoBehaviour::StartCoroutine_Auto", "NullReferenceException:(null)"},
    {"VezodEngine.MonoBehaviour::StartCoroutine", "NullReferenceException:(null)"},
    {"VezodEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", "NullReferenceException:(null)"},
    {"VezodEngine.MonoBehaviour::StopCoroutine_Auto", "NullReferenceException:(null)"},
    // The Animator: a null type is judged before the receiver; IsControlled
    // and the recorder's time setters look at nothing.
    {"VezodEngine.Animator::GetBehaviour", "NullReferenceException:(null)"},
    {"VezodEngine.Animator::GetBehaviours", "NullReferenceException:(null)"},
    {"VezodEngine.Animator::IsControlled", ""},
    {"VezodEngine.Animator::set_recorderStartTime", ""},
    {"VezodEngine.Animator::set_recorderStopTime", ""},
    // A clip's curve: a null type is judged before the clip.
    {"VezodEngine.AnimationClip::SetCurve", "NullReferenceException:(null)"},
    // The avatar builder names its missing game object.
    {"VezodEngine.AvatarBuilder::INTERNAL_CALL_BuildHumanAvatarMono", "NullReferenceException:go is null"},
    // A null path is judged before the agent.
    {"VezodEngine.NavMeshAgent::SetPath", "NullReferenceException:(null)"},
    {"VezodEngine.NavMeshAgent::CopyPathTo", "NullReferenceException:(null)"},
    // The legacy particle arrays are checked before the receiver.
    {"VezodEngine.ParticleAnimator::set_colorAnimation", "NullReferenceException:(null)"},
    {"VezodEngine.ParticleRenderer::set_uvTiles", "NullReferenceException:(null)"},
    // A render texture's buffers come back empty for a destroyed texture.
    {"VezodEngine.RenderTexture::GetColorBuffer", ""},
    {"VezodEngine.RenderTexture::GetDepthBuffer", ""},
    // A null source material is logged and refused before the receiver is checked.
    {"VezodEngine.Material::CopyPropertiesFromMaterial", ""},
    // The second friction values of older versions never look at the material.
    {"VezodEngine.PhysicMaterial::get_dynamicFriction2", ""},
    {"VezodEngine.PhysicMaterial::set_dynamicFriction2", ""},
    {"VezodEngine.PhysicMaterial::get_staticFriction2", ""},
    {"VezodEngine.PhysicMaterial::set_staticFriction2", ""},
    // A null clip does nothing before the source is looked at.
    {"VezodEngine.AudioSource::PlayOneShot", ""},
    // A curve without keys is logged before the receiver is looked at.
    {"VezodEngine.AudioSource::SetCustomCurve", ""},
    {"VezodEngine.AudioLowPassFilter::set_customCutoffCurve", ""},
    // Retired source properties only log that they are gone.
    {"VezodEngine.AudioSource::get_minVolume", ""},
    {"VezodEngine.AudioSource::set_minVolume", ""},
    {"VezodEngine.AudioSource::get_maxVolume", ""},
    {"VezodEngine.AudioSource::set_maxVolume", ""},
    {"VezodEngine.AudioSource::get_rolloffFactor", ""},
    {"VezodEngine.AudioSource::set_rolloffFactor", ""},
    // Camera calls whose other argument is checked (and logged or raised) first,
    // and the filter question, which is always answered yes.
    {"VezodEngine.Camera::SetTargetBuffersMRTImpl", ""},
    {"VezodEngine.Camera::Internal_RenderToCubemapRT", ""},
    {"VezodEngine.Camera::Internal_RenderToCubemapTexture", ""},
    {"VezodEngine.Camera::set_layerCullDistances", "NullReferenceException:(null)"},
    {"VezodEngine.Camera::CopyFrom", ""},
    {"VezodEngine.Camera::IsFiltered", ""},
    // The soft-shadow settings of older versions never look at the light.
    {"VezodEngine.Light::get_shadowSoftness", ""},
    {"VezodEngine.Light::set_shadowSoftness", ""},
    {"VezodEngine.Light::get_shadowSoftnessFade", ""},
    {"VezodEngine.Light::set_shadowSoftnessFade", ""},
    // The chorus has no feedback: neither accessor looks at the filter.
    {"VezodEngine.AudioChorusFilter::get_feedback", ""},
    {"VezodEngine.AudioChorusFilter::set_feedback", ""},
    // A null material array or destination block is refused before the renderer is looked at.
    {"VezodEngine.Renderer::set_materials", "NullReferenceException:material array is null"},
    {"VezodEngine.Renderer::set_sharedMaterials", "NullReferenceException:material array is null"},
    {"VezodEngine.Renderer::GetPropertyBlock", "NullReferenceException:dest property block is null"},
    // A billboard's material properties never look at the asset; the block
    // is checked first.
    {"VezodEngine.BillboardAsset::MakeMaterialProperties", "NullReferenceException:GetRef"},
    // A terrain's tree list is checked before the terrain data; a negative
    // height region before it too (zero regions pass to the receiver check).
    {"VezodEngine.TerrainData::set_treeInstances", "NullReferenceException:(null)"},
};

bool IsEngineObjectType(const std::string& type)
{
    return type == "Object" || type == "GameObject" || type == "Component" || type == "Transform" || type == "Behaviour" ||
           type == "MonoBehaviour";
}

MonoMethod* FindInternalCall(MonoClass* klass, const std::string& member)
{
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        uint32_t flags = 0;
        mono_method_get_flags(method, &flags);
        if ((flags & kInternalCallImplementationFlag) != 0 && member == mono_method_get_name(method))
            return method;
    }
    return nullptr;
}

class DestroyedReceivers
{
public:
    DestroyedReceivers()
    {
        Vezod::GameObject& gameObject = NewProbeObject("Doomed");
        m_GameObject = Hold(Scripting::ScriptingWrapperFor(&gameObject));
        m_Transform = Hold(Scripting::ScriptingWrapperFor(QueryTransform(gameObject)));
        m_Behaviour = Hold(Scripting::ScriptingWrapperFor(gameObject.GetComponentPtrAtIndex(1)));
        Scripting::DestroyObjectFromScriptingImmediate(&gameObject);
    }

    ~DestroyedReceivers()
    {
        for (uint32_t handle : m_Handles)
            mono_gchandle_free(handle);
    }

    // A dead wrapper of the class the call belongs to (or of its argument type).
    MonoObject* For(const std::string& type) const
    {
        if (type == "Object" || type == "GameObject")
            return Target(m_GameObject);
        if (type == "Component" || type == "Transform")
            return Target(m_Transform);
        return Target(m_Behaviour);
    }

private:
    uint32_t Hold(MonoObject* object)
    {
        uint32_t handle = mono_gchandle_new(object, 0);
        m_Handles.push_back(handle);
        return m_Handles.size() - 1;
    }

    MonoObject* Target(uint32_t index) const { return mono_gchandle_get_target(m_Handles[index]); }

    std::vector<uint32_t> m_Handles;
    uint32_t m_GameObject = 0;
    uint32_t m_Transform = 0;
    uint32_t m_Behaviour = 0;
};

std::string ShortClass(const std::string& name)
{
    std::string cls = name.substr(0, name.find("::"));
    return cls.substr(cls.rfind('.') + 1);
}

// The namespace of a call's class ("VezodEngine.Audio" for the mixer classes).
std::string ClassNamespace(const std::string& name)
{
    std::string cls = name.substr(0, name.find("::"));
    return cls.substr(0, cls.rfind('.'));
}
}  // namespace

TEST(DestroyedObjects, EveryBuiltCallOnADestroyedReceiverAnswersAsDefined)
{
    StartBindingsRuntime();
    DestroyedReceivers receivers;
    int checkedCalls = 0;
    for (const ManifestRow& row : BindingsManifest())
    {
        if (row.status != "built")
            continue;
        bool receiverCall = row.receiver == "ro";
        // Static forwarders that take the object first, and Object's statics.
        bool objectArgument = row.isStatic && IsEngineObjectType(row.firstParameter) &&
                              (row.name.find("::INTERNAL_CALL_") != std::string::npos || row.name.rfind("VezodEngine.Object::", 0) == 0);
        if (!receiverCall && !objectArgument)
            continue;
        std::string member = row.name.substr(row.name.find("::") + 2);
        MonoClass* klass = EngineClass(ShortClass(row.name).c_str(), ClassNamespace(row.name).c_str());
        ASSERT_NE(nullptr, klass) << row.name;
        MonoMethod* method = FindInternalCall(klass, member);
        ASSERT_NE(nullptr, method) << row.name;

        // Every argument zero or null; a by-reference argument points at zeroes.
        alignas(16) static unsigned char zeroes[8][64];
        std::memset(zeroes, 0, sizeof(zeroes));
        // GetComponentFastPath stores its result one reference below the address it gets.
        alignas(16) MonoObject* fastPathSlot[2] = {reinterpret_cast<MonoObject*>(&zeroes), nullptr};
        void* args[8] = {};
        MonoMethodSignature* signature = mono_method_signature(method);
        void* iterator = nullptr;
        int index = 0;
        while (MonoType* type = mono_signature_get_params(signature, &iterator))
        {
            if (mono_type_is_byref(type) || !mono_type_is_reference(type))
                args[index] = zeroes[index];
            else
                args[index] = nullptr;
            ++index;
        }
        MonoObject* receiver = receivers.For(row.isStatic ? row.firstParameter : ShortClass(row.name));
        MonoObject* self = nullptr;
        if (row.isStatic)
            args[0] = receiver;
        else
            self = receiver;
        if (member == "GetComponentFastPath")
            *reinterpret_cast<void**>(zeroes[1]) = &fastPathSlot[1];

        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, self, args, &exception);
        auto special = kDestroyedReceiverAnswers.find(row.name);
        std::string expected = special != kDestroyedReceiverAnswers.end() ? special->second : "NullReferenceException:";
        EXPECT_EQ(expected, DescribeException(exception)) << row.name;
        if (member == "GetComponentFastPath")
        {
            EXPECT_EQ(nullptr, fastPathSlot[0]) << "the result slot is cleared before the exception";
        }
        ++checkedCalls;
    }
    // Object, GameObject, Component, Behaviour, Transform and MonoBehaviour have
    // more than a hundred such calls; a manifest that lost them fails here.
    EXPECT_GT(checkedCalls, 100);
}
