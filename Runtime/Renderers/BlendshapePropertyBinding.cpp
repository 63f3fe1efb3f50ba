/*
 * Connects animation curves to blend-shape weights in two stages. GenerateBinding turns an
 * attribute name into a hash without looking at any object; BindValue then finds the channel with
 * that hash in the target's mesh and keeps its index in the bound curve, so the per-frame reads
 * and writes need no name lookup. Two further methods translate between curve attributes and
 * serialized property paths. A single instance in s_Binding serves every curve, since the state of
 * a binding lives in the BoundCurve.
 */
#include "Runtime/Renderers/BlendshapePropertyBinding.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

using namespace VezodEngine::Animation;

namespace
{
const char kBlendShapePrefix[] = "blendShape.";
const char kWeightsPathPrefix[] = "m_BlendShapeWeights.Array.data[";

BlendshapePropertyBinding* s_Binding = nullptr;

SkinnedMeshRenderer* AsSkinnedMeshRenderer(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(kSkinnedMeshRendererClassID) ? static_cast<SkinnedMeshRenderer*>(object) : nullptr;
}

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}
}

float BlendshapePropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    // The custom attribute is the channel index left by BindValue. A missing or differently typed
    // target reads as 0, and SetFloatValue ignores it.
    SkinnedMeshRenderer* renderer = AsSkinnedMeshRenderer(bind.targetObject);
    return renderer != nullptr ? renderer->GetBlendShapeWeight(static_cast<int>(bind.GetCustomAttribute())) : 0.0f;
}

void BlendshapePropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    if (SkinnedMeshRenderer* renderer = AsSkinnedMeshRenderer(bind.targetObject))
        renderer->SetBlendShapeWeight(static_cast<int>(bind.GetCustomAttribute()), value);
}

bool BlendshapePropertyBinding::GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve, GenericBinding& binding) const
{
    if (isObjectReferenceCurve || !StartsWith(attribute.c_str(), kBlendShapePrefix))
        return false;
    // Only the prefix is tested here; whether a channel has this name is settled in BindValue.
    binding.attribute = BlendShapeNameHash(attribute.c_str() + strlen(kBlendShapePrefix));
    return true;
}

int BlendshapePropertyBinding::BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const
{
    SkinnedMeshRenderer* renderer = AsSkinnedMeshRenderer(&target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    if (mesh == nullptr)
        return kBindFailed;
    const int channel = GetChannelIndex(mesh->GetBlendShapeData(), binding.attribute);
    if (channel < 0)
        return kBindFailed;
    // The index belongs to the mesh assigned at bind time, so a mesh with another channel order
    // needs a new bind.
    bound.SetCustomAttribute(static_cast<uint32_t>(channel));
    return kBindFloatValue;
}

std::string BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const
{
    if (propertyPath == nullptr || !StartsWith(propertyPath, kWeightsPathPrefix))
        return std::string();
    const char* digits = propertyPath + strlen(kWeightsPathPrefix);
    char* end = nullptr;
    const long index = strtol(digits, &end, 10);
    SkinnedMeshRenderer* renderer = AsSkinnedMeshRenderer(&target);
    Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
    // When strtol reads no digits it leaves end at digits. For "m_BlendShapeWeights.Array.data[3]"
    // the index is 3, and the result is "blendShape." plus the name of channel 3, provided the
    // mesh has at least four channels.
    if (end == digits || mesh == nullptr || index < 0 || size_t(index) >= mesh->GetBlendShapeData().channels.size())
        return std::string();
    return std::string(kBlendShapePrefix) + GetChannelName(mesh->GetBlendShapeData(), static_cast<int>(index));
}

std::string BlendshapePropertyBinding::CurveAttributeToSerializedPath(const BoundCurve& bound) const
{
    return std::string(kWeightsPathPrefix) + std::to_string(bound.GetCustomAttribute()) + "]";
}

void InitializeBlendShapeAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // A repeated call keeps the instance already registered.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = VEZOD_NEW(BlendshapePropertyBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(kSkinnedMeshRendererClassID, BlendshapePropertyBinding::kCustomBindingType, s_Binding);
}

void CleanupBlendShapeAnimationBindingInterface()
{
    if (s_Binding == nullptr)
        return;
    VEZOD_DELETE(s_Binding, kMemAnimation);
    // Null again, so a later initialization can create a new binding.
    s_Binding = nullptr;
}

const BlendshapePropertyBinding* GetBlendShapeAnimationBinding()
{
    return s_Binding;
}
