// The two animation bindings of renderers (class 25, so every renderer kind):
// which material sits in a slot (object-reference curves on
// "m_Materials.Array.data[i]"), and single channels of material properties
// ("material._Color.r", "material._MainTex_ST.w", "material._Glossiness").
// Animated material values never touch the shared material: they go into the
// renderer's own property block, which the render loops apply when drawing.
//
// The curve attribute of a property curve packs the property name's 28-bit
// hash (after binding, the registered name's index) in bits 0-27, the
// component (r/x 0 ... a/w 3) in bits 28-29 and the kind in bits 30-31: 0 a
// vector component, 1 a colour component, 2 a whole float property.
#pragma once

#include "Runtime/Engine/Modules/AnimationBindingInterface.h"

class RendererAnimationBinding : public VezodEngine::Animation::IAnimationBinding
{
public:
    static constexpr int kCustomBindingType = 21;

    float GetFloatValue(const VezodEngine::Animation::BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const VezodEngine::Animation::BoundCurve&, float) const override {}
    void SetPPtrValue(const VezodEngine::Animation::BoundCurve& bind, int instanceID) const override;
    int GetPPtrValue(const VezodEngine::Animation::BoundCurve& bind) const override;
    bool GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve, VezodEngine::Animation::GenericBinding& binding) const override;
    int BindValue(Object& target, const VezodEngine::Animation::GenericBinding& binding, VezodEngine::Animation::BoundCurve& bound) const override;
};

class RendererMaterialAnimationBinding : public VezodEngine::Animation::IAnimationBinding
{
public:
    static constexpr int kCustomBindingType = 22;
    enum Kind
    {
        kVectorComponent = 0,
        kColorComponent = 1,
        kFloatProperty = 2
    };

    float GetFloatValue(const VezodEngine::Animation::BoundCurve& bind) const override;
    void SetFloatValue(const VezodEngine::Animation::BoundCurve& bind, float value) const override;
    void SetPPtrValue(const VezodEngine::Animation::BoundCurve&, int) const override {}
    int GetPPtrValue(const VezodEngine::Animation::BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve, VezodEngine::Animation::GenericBinding& binding) const override;
    int BindValue(Object& target, const VezodEngine::Animation::GenericBinding& binding, VezodEngine::Animation::BoundCurve& bound) const override;
};

// Called from the renderer class's initialisation and cleanup: registers both
// bindings with the animation module (nothing without one) and frees them.
void InitializeRendererAnimationBindingInterface();
void CleanupRendererAnimationBindingInterface();
const RendererAnimationBinding* GetRendererAnimationBinding();
const RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding();
