/*
 * Turns animation curve paths into packed attributes and uses them to read and write a renderer's
 * material slots and material property channels. A path first goes through GenerateBinding, which
 * yields a 32-bit attribute; BindValue then moves it into the bound curve, and the getters and
 * setters decode it on each call. Property names travel as a hash until BindValue swaps in the
 * registered name's index, so values can be read or written only through a bound curve. The two
 * binding objects are stateless and shared, created once at registration and freed at cleanup.
 */
#include "Runtime/Renderers/RendererAnimationBinding.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GraphicsDevice/Properties/MaterialPropertyBlock.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/MaterialServices.h"

using namespace VezodEngine::Animation;

namespace
{
const char kMaterialSlotPrefix[] = "m_Materials.Array.data[";
const char kMaterialPrefix[] = "material.";
const uint32_t kNameBits = 0x0FFFFFFFu;
// Bits 30-31 read as a number give the kind: neither bit set is a vector component, this bit alone
// is 1 (colour), the next alone is 2 (whole float).
const uint32_t kColorBit = 0x40000000u;
const uint32_t kFloatBit = 0x80000000u;

// Both stay null until registration succeeds, and the getters at the end of the file hand them out
// as they are.
RendererAnimationBinding* s_RendererBinding = nullptr;
RendererMaterialAnimationBinding* s_MaterialBinding = nullptr;

// Null for a missing target as well as for an object of another class, so callers cover both with
// one test. The class check has to come before the cast.
Renderer* AsRenderer(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(kRendererClassID) ? static_cast<Renderer*>(object) : nullptr;
}

// The slot index of a curve, or -1 past the renderer's slots. Indices are
// stored unsigned, so one comparison also keeps out anything negative.
int SlotOf(const Renderer& renderer, const BoundCurve& bind)
{
    const uint32_t index = bind.GetCustomAttribute();
    return index < static_cast<uint32_t>(renderer.GetMaterialCount()) ? static_cast<int>(index) : -1;
}

struct MaterialCurve
{
    Rizuzev::FastPropertyName name;
    int component;
    int kind;
};

// Expects an attribute that went through BindValue, since the low 28 bits are taken as a name
// index, not a hash. For the blue channel of a colour the top four bits are 0110: component 2 in
// bits 28-29, kind 1 in bits 30-31.
MaterialCurve Decode(const BoundCurve& bind)
{
    const uint32_t attribute = bind.GetCustomAttribute();
    return {Rizuzev::FastPropertyName(static_cast<int32_t>(attribute & kNameBits)), static_cast<int>((attribute >> 28) & 3),
            static_cast<int>(attribute >> 30)};
}

// The component letters: r g b a for colour channels, x y z w for vector components.
bool ComponentOf(char letter, int& component, bool& color)
{
    const char* colors = "rgba";
    const char* vectors = "xyzw";
    for (int i = 0; i < 4; ++i)
    {
        if (letter == colors[i] || letter == vectors[i])
        {
            component = i;
            color = letter == colors[i];
            return true;
        }
    }
    return false;
}

float Component(const float* values, int component)
{
    return values[component];
}
}

// ---------------------------------------------------------------------------
// Material slots

bool RendererAnimationBinding::GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve, GenericBinding& binding) const
{
    if (!isObjectReferenceCurve || attribute.empty() || attribute.find(']') == std::string::npos ||
        attribute.compare(0, strlen(kMaterialSlotPrefix), kMaterialSlotPrefix) != 0)
        return false;
    // The prefix ends in the bracket, so this points just past it: for
    // "m_Materials.Array.data[12]" the parse starts at "12]" and stops at the closing bracket with
    // index 12.
    const char* digits = attribute.c_str() + attribute.find('[') + 1;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a stale ERANGE would reject a good
    // index.
    errno = 0;
    const long index = strtol(digits, &end, 10);
    // A negative slot would read and write before the renderer's material list.
    if (end == digits || errno == ERANGE || index < 0 || index > INT_MAX)
        return false;
    binding.attribute = static_cast<uint32_t>(index);
    return true;
}

// The slot is not checked against the material count here; SlotOf does that on each access,
// because the count can change after binding. The returned class tells what kind of object the
// curve refers to.
int RendererAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    bound.SetCustomAttribute(binding.attribute);
    return kMaterialClassID;
}

// Returns instance ID 0 when the target is no renderer or the slot is past its materials.
int RendererAnimationBinding::GetPPtrValue(const BoundCurve& bind) const
{
    Renderer* renderer = AsRenderer(bind.targetObject);
    const int slot = renderer != nullptr ? SlotOf(*renderer, bind) : -1;
    return slot >= 0 ? renderer->GetMaterial(slot).GetInstanceID() : 0;
}

// A slot past the end is ignored; animation never grows the material list.
void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bind, int instanceID) const
{
    Renderer* renderer = AsRenderer(bind.targetObject);
    const int slot = renderer != nullptr ? SlotOf(*renderer, bind) : -1;
    if (slot >= 0)
        renderer->SetMaterial(MaterialReference(instanceID), slot);
}

// ---------------------------------------------------------------------------
// Material properties

bool RendererMaterialAnimationBinding::GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve, GenericBinding& binding) const
{
    if (isObjectReferenceCurve || attribute.compare(0, strlen(kMaterialPrefix), kMaterialPrefix) != 0)
        return false;
    const std::string property = attribute.substr(strlen(kMaterialPrefix));
    const size_t dot = property.find('.');
    if (dot == std::string::npos)
    {
        Rizuzev::FastPropertyName name;
        name.Init(property.c_str());
        // The component bits stay 0 for a whole float.
        binding.attribute = Rizuzev::GenerateFastPropertyName28BitHash(property.c_str()) | kFloatBit;
        return true;
    }
    const std::string nameText = property.substr(0, dot);
    int component = 0;
    bool color = false;
    // Exactly one letter may follow the first dot: "_Color.r" has its dot at 6 and size 8, while
    // "_Color.rg" has size 9 and is refused. The size test runs first, so the letter is known to
    // exist when it is read.
    if (property.size() != dot + 2 || !ComponentOf(property[dot + 1], component, color))
        return false;
    Rizuzev::FastPropertyName name;
    name.Init(nameText.c_str());
    binding.attribute = Rizuzev::GenerateFastPropertyName28BitHash(nameText.c_str()) | (uint32_t(component) << 28) | (color ? kColorBit : 0u);
    return true;
}

int RendererMaterialAnimationBinding::BindValue(Object&, const GenericBinding& binding, BoundCurve& bound) const
{
    Rizuzev::FastPropertyName name;
    name.InitBy28BitHash(binding.attribute & kNameBits);
    // The index must fit in 28 bits, or it would spill into the component and kind bits it is
    // combined with below.
    if (!name.IsValid() || (static_cast<uint32_t>(name.index) & ~kNameBits) != 0)
        return kBindFailed;
    bound.SetCustomAttribute(static_cast<uint32_t>(name.index) | (binding.attribute & ~kNameBits));
    return kBindFloatValue;
}

// Looks in the renderer's property block first, where SetFloatValue puts animated values, then
// falls back to the materials. Gives 0 when neither has the property.
float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bind) const
{
    Renderer* renderer = AsRenderer(bind.targetObject);
    if (renderer == nullptr)
        return 0.0f;
    const MaterialCurve curve = Decode(bind);
    if (const MaterialPropertyBlock* block = renderer->GetCustomProperties())
    {
        ColorRGBAf color;
        if (curve.kind == kVectorComponent)
        {
            if (const float* v = block->FindVector(curve.name))
                return Component(v, curve.component);
        }
        else if (curve.kind == kColorComponent)
        {
            if (block->GetColor(curve.name, color))
                return Component(color.GetPtr(), curve.component);
        }
        else if (curve.kind == kFloatProperty)
        {
            if (const float* v = block->FindFloat(curve.name))
                return *v;
        }
    }
    // The first material that has the property decides, in slot order; empty slots and materials
    // without it are passed over.
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Object* material = renderer->GetMaterial(i).Resolve();
        if (material == nullptr || !MaterialHasProperty(*material, curve.name))
            continue;
        if (curve.kind == kFloatProperty)
            return MaterialGetFloat(*material, curve.name);
        if (curve.kind == kVectorComponent || curve.kind == kColorComponent)
        {
            // Vector properties are read through the colour getter too, so x y z w come from the r
            // g b a positions.
            const ColorRGBAf color = MaterialGetColor(*material, curve.name);
            return Component(color.GetPtr(), curve.component);
        }
        return 0.0f;
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    Renderer* renderer = AsRenderer(bind.targetObject);
    if (renderer == nullptr)
        return;
    const MaterialCurve curve = Decode(bind);
    MaterialPropertyBlock& block = renderer->GetPropertyBlockRememberToUpdateHash();
    if (curve.kind == kVectorComponent)
        block.ReplacePartialFloatProperty(curve.name, value, 4, curve.component);
    else if (curve.kind == kColorComponent)
        block.ReplacePartialFloatColorProperty(curve.name, value, 4, curve.component);
    else if (curve.kind == kFloatProperty)
        block.ReplacePropertyFloat(curve.name, value);
    // The getter above leaves the hash to its caller, so it is recomputed after the write.
    block.ComputeHash();
    // The realtime GI hears of a new emission once per colour change: when its
    // blue channel is written, and only for renderers it lights dynamically.
    static Rizuzev::FastPropertyName s_EmissionColor;
    // The name is set up on first use, not during static initialisation.
    if (!s_EmissionColor.IsValid())
        s_EmissionColor.Init("_EmissionColor");
    if (curve.component != 2 || curve.name != s_EmissionColor || renderer->GetLightmapIndexRaw(kDynamicLightmap) >= BaseRenderer::kReservedLightmap)
        return;
    ColorRGBAf emission;
    IEnlighten* enlighten = GetIEnlighten();
    // Sends the whole colour as it now stands in the block, not just the channel written.
    if (enlighten != nullptr && block.GetColor(s_EmissionColor, emission))
        enlighten->FastUpdateEmissive(renderer, emission);
}

// ---------------------------------------------------------------------------
// Registration

void InitializeRendererAnimationBindingInterface()
{
    IAnimation* animation = GetIAnimation();
    // A repeated call stops here, so the bindings are neither allocated nor registered twice.
    if (animation == nullptr || s_RendererBinding != nullptr)
        return;
    s_RendererBinding = VEZOD_NEW(RendererAnimationBinding, kMemAnimation)();
    s_MaterialBinding = VEZOD_NEW(RendererMaterialAnimationBinding, kMemAnimation)();
    animation->RegisterIAnimationBinding(kRendererClassID, RendererAnimationBinding::kCustomBindingType, s_RendererBinding);
    animation->RegisterIAnimationBinding(kRendererClassID, RendererMaterialAnimationBinding::kCustomBindingType, s_MaterialBinding);
}

void CleanupRendererAnimationBindingInterface()
{
    // The pointers are null when there was no animation module to register with.
    if (s_RendererBinding != nullptr)
        VEZOD_DELETE(s_RendererBinding, kMemAnimation);
    if (s_MaterialBinding != nullptr)
        VEZOD_DELETE(s_MaterialBinding, kMemAnimation);
}

const RendererAnimationBinding* GetRendererAnimationBinding()
{
    return s_RendererBinding;
}

const RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding()
{
    return s_MaterialBinding;
}
