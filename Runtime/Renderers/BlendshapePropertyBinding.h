// The animation binding of blend-shape weights: a curve attribute
// "blendShape." + channel name binds to that channel of a skinned mesh
// renderer's mesh, found by the CRC-32 of the name, and its values are the
// renderer's weights. Registered with the animation module for class 137 under
// custom binding type 20; without an animation module nothing is registered.
#pragma once

#include "Runtime/Engine/Modules/AnimationBindingInterface.h"

class BlendshapePropertyBinding : public VezodEngine::Animation::IAnimationBinding
{
public:
    static constexpr int kCustomBindingType = 20;

    float GetFloatValue(const VezodEngine::Animation::BoundCurve& bind) const override;
    void SetFloatValue(const VezodEngine::Animation::BoundCurve& bind, float value) const override;
    void SetPPtrValue(const VezodEngine::Animation::BoundCurve&, int) const override {}
    int GetPPtrValue(const VezodEngine::Animation::BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve, VezodEngine::Animation::GenericBinding& binding) const override;
    int BindValue(Object& target, const VezodEngine::Animation::GenericBinding& binding, VezodEngine::Animation::BoundCurve& bound) const override;
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const override;
    std::string CurveAttributeToSerializedPath(const VezodEngine::Animation::BoundCurve& bound) const override;
};

void InitializeBlendShapeAnimationBindingInterface();
void CleanupBlendShapeAnimationBindingInterface();
// The registered binding, or null (no animation module).
const BlendshapePropertyBinding* GetBlendShapeAnimationBinding();
