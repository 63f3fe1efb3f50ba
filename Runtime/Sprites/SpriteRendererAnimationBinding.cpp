/*
 * Lets animation curves switch the sprite a renderer shows. GenerateBinding accepts the sprite
 * attribute, and the value methods then read or write it as an instance ID on the bound object.
 * One binding object serves all curves; it is created at class startup and deleted at cleanup.
 */
#include "Runtime/Sprites/SpriteRendererAnimationBinding.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"

using namespace VezodEngine::Animation;

namespace
{
SpriteRendererAnimationBinding* s_Binding = nullptr;

// Returns null for a missing or foreign target, so setting does nothing and getting yields 0.
SpriteRenderer* TargetOf(const BoundCurve& bind)
{
    Object* target = bind.targetObject;
    return target != nullptr && target->IsDerivedFrom(kSpriteRendererClassID) ? static_cast<SpriteRenderer*>(target) : nullptr;
}
}  // namespace

bool SpriteRendererAnimationBinding::GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve, GenericBinding& binding) const
{
    if (!isObjectReferenceCurve || attribute != "m_Sprite")
        return false;
    // With a single supported attribute, 0 is enough to identify it.
    binding.attribute = 0;
    return true;
}

int SpriteRendererAnimationBinding::BindValue(Object&, const GenericBinding&, BoundCurve&) const
{
    // Reports the class of the referenced object, the sprite, and not that of the renderer.
    return kSpriteClassID;
}

void SpriteRendererAnimationBinding::SetPPtrValue(const BoundCurve& bind, int instanceID) const
{
    if (SpriteRenderer* renderer = TargetOf(bind))
        renderer->SetSprite(PPtr<Sprite>(instanceID));
}

int SpriteRendererAnimationBinding::GetPPtrValue(const BoundCurve& bind) const
{
    SpriteRenderer* renderer = TargetOf(bind);
    return renderer != nullptr ? renderer->GetSprite().GetInstanceID() : 0;
}

void InitializeSpriteRendererAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // Without an animation module nothing is created, and a repeated call keeps the first binding.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = VEZOD_NEW(SpriteRendererAnimationBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(kSpriteRendererClassID, SpriteRendererAnimationBinding::kCustomBindingType, s_Binding);
}

void CleanupSpriteRendererAnimationBindingInterface()
{
    if (s_Binding != nullptr)
        VEZOD_DELETE(s_Binding, kMemAnimation);
    // Cleared so that a later initialisation can create and register a new binding.
    s_Binding = nullptr;
}

const SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding()
{
    return s_Binding;
}
