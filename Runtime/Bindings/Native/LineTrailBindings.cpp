// The natives of VezodEngine.TrailRenderer and VezodEngine.LineRenderer: the
// trail's time, widths and self-destruction flag, and the line's widths,
// colours, positions and space.
#include "Runtime/Bindings/Generated/BindingPrototypes.h"
#include "Runtime/Bindings/Native/BindingHelpers.h"
#include "Runtime/Sprites/LineRenderer.h"
#include "Runtime/Sprites/TrailRenderer.h"

namespace
{
uint8_t ToColorByte(float value)
{
    // NaN counts as 0 as a negative value does.
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

ColorRGBA32 ToColor32(const ColorRGBAf& c)
{
    return ColorRGBA32(ToColorByte(c.r), ToColorByte(c.g), ToColorByte(c.b), ToColorByte(c.a));
}
}  // namespace

float TrailRenderer_Get_Custom_PropTime(ReadOnlyScriptingObjectOfType<TrailRenderer> self)
{
    TrailRenderer* trail = Bindings::Resolve(self);
    return trail != nullptr ? trail->GetTime() : 0.0f;
}

void TrailRenderer_Set_Custom_PropTime(ReadOnlyScriptingObjectOfType<TrailRenderer> self, float value)
{
    if (TrailRenderer* trail = Bindings::Resolve(self))
        trail->SetTime(value);
}

float TrailRenderer_Get_Custom_PropStartWidth(ReadOnlyScriptingObjectOfType<TrailRenderer> self)
{
    TrailRenderer* trail = Bindings::Resolve(self);
    return trail != nullptr ? trail->GetStartWidth() : 0.0f;
}

void TrailRenderer_Set_Custom_PropStartWidth(ReadOnlyScriptingObjectOfType<TrailRenderer> self, float value)
{
    if (TrailRenderer* trail = Bindings::Resolve(self))
        trail->SetStartWidth(value);
}

float TrailRenderer_Get_Custom_PropEndWidth(ReadOnlyScriptingObjectOfType<TrailRenderer> self)
{
    TrailRenderer* trail = Bindings::Resolve(self);
    return trail != nullptr ? trail->GetEndWidth() : 0.0f;
}

void TrailRenderer_Set_Custom_PropEndWidth(ReadOnlyScriptingObjectOfType<TrailRenderer> self, float value)
{
    if (TrailRenderer* trail = Bindings::Resolve(self))
        trail->SetEndWidth(value);
}

ScriptingBool TrailRenderer_Get_Custom_PropAutodestruct(ReadOnlyScriptingObjectOfType<TrailRenderer> self)
{
    TrailRenderer* trail = Bindings::Resolve(self);
    return trail != nullptr && trail->GetAutodestruct();
}

void TrailRenderer_Set_Custom_PropAutodestruct(ReadOnlyScriptingObjectOfType<TrailRenderer> self, ScriptingBool value)
{
    if (TrailRenderer* trail = Bindings::Resolve(self))
        trail->SetAutodestruct(value != 0);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetColors(ReadOnlyScriptingObjectOfType<LineRenderer> self, ColorRGBAf& start, ColorRGBAf& end)
{
    if (LineRenderer* line = Bindings::Resolve(self))
        line->SetColors(ToColor32(start), ToColor32(end));
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetWidth(ReadOnlyScriptingObjectOfType<LineRenderer> self, float start, float end)
{
    if (LineRenderer* line = Bindings::Resolve(self))
        line->SetWidth(start, end);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetVertexCount(ReadOnlyScriptingObjectOfType<LineRenderer> self, int count)
{
    if (LineRenderer* line = Bindings::Resolve(self))
        line->SetVertexCount(count);
}

void LineRenderer_CUSTOM_INTERNAL_CALL_SetPosition(ReadOnlyScriptingObjectOfType<LineRenderer> self, int index, Vector3f& position)
{
    if (LineRenderer* line = Bindings::Resolve(self))
        line->SetPosition(index, position);
}

ScriptingBool LineRenderer_Get_Custom_PropUseWorldSpace(ReadOnlyScriptingObjectOfType<LineRenderer> self)
{
    LineRenderer* line = Bindings::Resolve(self);
    return line != nullptr && line->GetUseWorldSpace();
}

void LineRenderer_Set_Custom_PropUseWorldSpace(ReadOnlyScriptingObjectOfType<LineRenderer> self, ScriptingBool value)
{
    if (LineRenderer* line = Bindings::Resolve(self))
        line->SetUseWorldSpace(value != 0);
}
