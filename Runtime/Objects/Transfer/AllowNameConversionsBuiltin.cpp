/*
 * Enters the field renames of the built-in classes into the global registry, from a fixed table
 * and from one rename spread over a class family. RegisterBuiltinAllowNameConversions runs the
 * table once per registry and then has RegisterAllowNameConversionInDerivedTypes ask the class
 * registry for descendants. The classes must be registered by then: a name that yields a negative
 * ID is skipped without a message, and the flag on the registry stops a second try.
 */
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"

void RegisterAllowNameConversionInDerivedTypes(const char* className, const char* oldName, const char* newName)
{
    int classID = Object::StringToClassID(className);
    if (classID < 0)
        return;
    dynamic_array<int> derived(kMemTempAlloc);
    Object::FindAllDerivedClasses(classID, derived, true);
    // The class itself, abstract or not: nested requests may use its name.
    RegisterAllowNameConversion(className, oldName, newName);
    // Lookups match the exact type name and do not climb to base classes, so each derived class
    // needs an entry of its own.
    for (int derivedID : derived)
    {
        const char* name = Object::ClassIDToString(derivedID);
        // The class itself was entered above, so it is passed over if the list holds it too. The
        // global registry keeps the name pointer as part of its key and does not copy it.
        if (name != nullptr && strcmp(name, className) != 0)
            RegisterAllowNameConversion(name, oldName, newName);
    }
}

namespace
{
// One row per rename. With "MeshFilter", "m_LodMesh", "m_Mesh", a lookup of m_Mesh under
// MeshFilter yields the old name m_LodMesh. The registry stores these pointers as they are, which
// works because string literals live for the whole run.
struct BuiltinRename
{
    const char* typeName;
    const char* oldName;
    const char* newName;
};

// Fields the player's classes renamed since older files were written.
const BuiltinRename kBuiltinRenames[] = {
    {"Camera", "is ortho graphic", "orthographic"},
    {"Light", "m_IndirectIntensity", "m_BounceIntensity"},
    {"Projector", "m_IsOrthoGraphic", "m_Orthographic"},
    {"Projector", "m_OrthoGraphicSize", "m_OrthographicSize"},
    {"RenderSettings", "m_Ambient", "m_AmbientLight"},
    {"RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity"},
    {"SkinnedMeshRenderer", "m_LodMesh", "m_Mesh"},
    {"SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen"},
    {"MeshFilter", "m_LodMesh", "m_Mesh"},
    {"LineRenderer", "m_WorldSpace", "m_UseWorldSpace"},
    {"RectTransform", "m_Position", "m_AnchoredPosition"},
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
    {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
    {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
    {"PlayerSettings", "firstStreamedLevelWithResources", "firstStreamedSceneWithResources"},
    {"GUISkin", "customStyles", "m_CustomStyles"},
    {"MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier"},
    {"PhysicMaterial", "bouncyness", "bounciness"},
    {"PhysicsManager", "m_BounceTreshold", "m_BounceThreshold"},
    {"PolygonCollider2D", "m_Poly", "m_Points"},
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
    {"AreaEffector2D", "m_ForceDirection", "m_ForceAngle"},
    {"PlatformEffector2D", "m_OneWay", "m_UseOneWay"},
    {"PlatformEffector2D", "m_SideFriction", "m_UseSideFriction"},
    {"PlatformEffector2D", "m_SideBounce", "m_UseSideBounce"},
    {"Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics"},
    {"Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible"},
    {"AnimationClip", "m_UseCompression", "m_Compressed"},
    {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
    {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
    {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
    {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
    {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
    {"StateConstant", "m_ID", "m_PathID"},
    {"TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders"},
};
}

void RegisterBuiltinAllowNameConversions()
{
    AllowNameConversions* global = GetGlobalAllowNameConversions();
    if (global->hasBuiltinRenames)
        return;
    global->hasBuiltinRenames = true;
    // Each row lands in a set under its type and new name, so the order of rows does not matter
    // and one field may have several old names.
    for (const BuiltinRename& rename : kBuiltinRenames)
        RegisterAllowNameConversion(rename.typeName, rename.oldName, rename.newName);
    // Joint2D is abstract: its fields are read inside the roots of its derived
    // joints, so a rename under its own name alone would never apply.
    RegisterAllowNameConversionInDerivedTypes("Joint2D", "m_CollideConnected", "m_EnableCollision");
}
