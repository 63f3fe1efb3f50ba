// The natives of the terrain-physics module's two internal calls.
#include "Runtime/Terrain/Generated/ExportTerrainPhysicsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"

using Bindings::Resolve;

// Gives null when self resolves to no collider.
MonoObject* TerrainCollider_Get_Custom_PropTerrainData(ReadOnlyScriptingObjectOfType<TerrainCollider> self)
{
    TerrainCollider* collider = Resolve(self);
    return collider != nullptr ? Scripting::ScriptingWrapperFor(collider->GetTerrainData()) : nullptr;
}

// A self that resolves to no collider is ignored. The value travels as an instance ID, so the
// terrain data is not resolved here, and SetTerrainData rebuilds only if the reference differs.
void TerrainCollider_Set_Custom_PropTerrainData(ReadOnlyScriptingObjectOfType<TerrainCollider> self, ReadOnlyScriptingObjectOfType<TerrainData> value)
{
    if (TerrainCollider* collider = Resolve(self))
        collider->SetTerrainData(PPtr<TerrainData>(Scripting::GetInstanceIDFromScriptingWrapper(value.GetScriptingObject())));
}
