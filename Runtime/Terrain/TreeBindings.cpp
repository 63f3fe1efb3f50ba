// The natives of the tree component's internal calls: the "data" property,
// which this player keeps no object for, and whether the tree's wind asset
// exists. Each resolves its tree first: a null or destroyed one raises the
// empty null-reference exception and returns a neutral value.
#include "Runtime/Terrain/Generated/ExportTerrainsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/BindingTypes.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Scripts/MonoBehaviour.h"
#include "Runtime/Terrain/Tree.h"

using Bindings::Resolve;

MonoObject* Tree_Get_Custom_PropData(ReadOnlyScriptingObjectOfType<Tree> self)
{
    const Tree* tree = Resolve(self);
    return tree != nullptr ? Scripting::ScriptingWrapperFor(tree->GetTreeData()) : nullptr;
}

void Tree_Set_Custom_PropData(ReadOnlyScriptingObjectOfType<Tree> self, ReadOnlyScriptingObjectOfType<MonoBehaviour> value)
{
    if (Tree* tree = Resolve(self))
        tree->SetTreeData(value.GetPtr());
}

ScriptingBool Tree_Get_Custom_PropHasSpeedTreeWind(ReadOnlyScriptingObjectOfType<Tree> self)
{
    const Tree* tree = Resolve(self);
    if (tree == nullptr)
        return 0;
    // Dereferencing the reference loads a stored asset that is not in memory
    // yet; an identifier that names nothing loadable reads as no wind.
    const SpeedTreeWindAsset* asset = tree->GetSpeedTreeWindAsset();
    return asset != nullptr ? 1 : 0;
}
