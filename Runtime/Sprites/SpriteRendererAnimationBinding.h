// The animation binding of sprite renderers: object-reference curves on
// "m_Sprite" swap the renderer's sprite.
#pragma once

#include "Runtime/Engine/Modules/AnimationBindingInterface.h"

class SpriteRendererAnimationBinding : public VezodEngine::Animation::IAnimationBinding
{
public:
    static constexpr int kCustomBindingType = 23;

    float GetFloatValue(const VezodEngine::Animation::BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const VezodEngine::Animation::BoundCurve&, float) const override {}
    void SetPPtrValue(const VezodEngine::Animation::BoundCurve& bind, int instanceID) const override;
    int GetPPtrValue(const VezodEngine::Animation::BoundCurve& bind) const override;
    bool GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve, VezodEngine::Animation::GenericBinding& binding) const override;
    int BindValue(Object& target, const VezodEngine::Animation::GenericBinding& binding, VezodEngine::Animation::BoundCurve& bound) const override;
};

// Registers the binding for class 212 with the animation module (nothing
// without one) and frees it again.
void InitializeSpriteRendererAnimationBindingInterface();
void CleanupSpriteRendererAnimationBindingInterface();
const SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding();
