// One value layout for all the clips of a controller (or of a clip list):
// the distinct GenericBindings of every clip, classified (transform, float,
// object reference, muscle), with transform bindings whose value is the same
// constant in every clip detected, ordered and numbered, and the runtime's
// AnimationSet with each clip's map from value slots to its own curves. The
// binding lists stay with the result, for each Animator to bind to its own
// objects. Built once per controller asset or clip list and shared by every
// Animator that plays them; immutable once built. The clips must outlive it.
#pragma once

#include <cstdint>

#include "Runtime/AnimationClips/GenericBinding.h"
#include "Runtime/AnimationRuntime/Animation/AnimationSet.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
namespace kinetra
{
struct ValueArrayConstant;
namespace animation
{
struct ControllerConstant;
}
}

namespace VezodEngine
{
namespace Animation
{
struct TransformBinding
{
    uint32_t path;
    int attribute;
};

struct AnimationSetBindings
{
    int genericBindingsCount = 0;
    GenericBinding* genericBindings = nullptr;   // float values, in value order
    int genericPPtrBindingsCount = 0;
    GenericBinding* genericPPtrBindings = nullptr;   // integer values, in value order
    // Varying transform bindings first, then the constant ones.
    int transformBindingsNonConstantCount = 0;
    int transformBindingsCount = 0;
    TransformBinding* transformBindings = nullptr;
    // The constant bindings' values in their order: 3 floats per position or
    // scale, 4 per rotation.
    int constantCurveValueCount = 0;
    float* constantCurveValues = nullptr;
    kinetra::animation::AnimationSet* animationSet = nullptr;
};

// The builder: layerCount layers, parameters may be null.
AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips, int layerCount,
                                                 const kinetra::ValueArrayConstant* parameters, kinetra::memory::Allocator& alloc);
// A controller's clips: its layers and parameters, then the layer value
// masks. Null for a null controller.
AnimationSetBindings* CreateAnimationSetBindings(const kinetra::animation::ControllerConstant* controller, const dynamic_array<AnimationClip*>& clips,
                                                 kinetra::memory::Allocator& alloc);
AnimationSetBindings* CreateAnimationSetBindings(const kinetra::animation::ControllerConstant* controller,
                                                 const dynamic_array<PPtr<AnimationClip> >& clips, kinetra::memory::Allocator& alloc);
// A clip list played directly: one layer, no parameters, no layer masks.
AnimationSetBindings* CreateAnimationSetBindings(const dynamic_array<AnimationClip*>& clips, kinetra::memory::Allocator& alloc);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, kinetra::memory::Allocator& alloc);
}  // namespace Animation
}  // namespace VezodEngine
