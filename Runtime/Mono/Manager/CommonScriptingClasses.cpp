/*
 * Fills a record of managed classes and methods from one constant table, so that engine code can
 * use the fields without repeating lookups by name. Each table entry pairs a lookup kind and its
 * names with a pointer to the record field that takes the result. FillCommonScriptingClasses walks
 * the table in order and FillEntry does the lookup for the entry's kind, logging a missing
 * required item and carrying on. The runtime must be up and the assemblies loaded before the fill,
 * or the lookups find nothing.
 */
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/MonoIncludes.h"

const char* const kEngineAssemblyName = "VezodEngine.dll";
const char* const kEngineNameSpace = "VezodEngine";
const char* const kEngineAudioNameSpace = "VezodEngine.Audio";
const char* const kEngineDirectorNameSpace = "VezodEngine.Experimental.Director";
const char* const kCorLibAssemblyName = "mscorlib.dll";
const char* const kVNetAssemblyName = "VezodEngine.Networking.dll";
const char* const kVNetNameSpace = "VezodEngine.Networking";

namespace
{
// How an entry is looked up, which decides what a missing one reports:
// R required engine type, T type with an explicit test, O optional type,
// M required method, P optional method, B built-in class of the engine image;
// and the three entries that are no lookup by name.
enum LookupKind
{
    kRequired,
    kTested,
    kOptional,
    kRequiredMethod,
    kOptionalMethod,
    kBuiltin,
    kEngineImageEntry,
    kEnumClassEntry,
    kFloatArrayEntry
};

// Pointers to members name a field without naming a record, so the constant table can fill
// whichever record is passed in. Classes and methods need separate types because their fields
// differ in type.
typedef MonoClass* CommonScriptingClasses::*ClassEntry;
typedef ScriptingMethodMono CommonScriptingClasses::*MethodEntry;

// One row of the table. The kind decides which of the two field pointers is used, and that one
// must not be null when FillEntry runs; the other stays null. The engine image row has neither,
// since its branch names the field directly. The helper functions initialise members by position,
// so reordering them means changing each helper.
struct Entry
{
    LookupKind kind;
    const char* assembly;
    const char* nameSpace;
    const char* className;
    const char* methodName;
    ClassEntry classEntry;
    MethodEntry methodEntry;
};

// These repeat the text of the exported-style constants at the top, such as kEngineAssemblyName
// and kEngineNameSpace. A renamed assembly or namespace has to be changed in both places.
const char kEngine[] = "VezodEngine.dll";
const char kEngineNs[] = "VezodEngine";
const char kCorlib[] = "mscorlib.dll";
const char kRendering[] = "VezodEngine.Rendering";
const char kGameCenter[] = "VezodEngine.SocialPlatforms.GameCenter";
const char kDirector[] = "VezodEngine.Experimental.Director";

// Fixes assembly and namespace to the engine's main ones. A required type from another namespace
// goes through T, which spells out both and reports a miss in the same way.
constexpr Entry R(const char* name, ClassEntry field) { return {kRequired, kEngine, kEngineNs, name, nullptr, field, nullptr}; }
// The namespace comes last so that it can be left out. O("CommandBuffer", &C::commandBuffer,
// kRendering) searches VezodEngine.Rendering, while O("Mesh", &C::mesh) searches VezodEngine.
constexpr Entry O(const char* name, ClassEntry field, const char* ns = kEngineNs) { return {kOptional, kEngine, ns, name, nullptr, field, nullptr}; }
constexpr Entry T(const char* assembly, const char* ns, const char* name, ClassEntry field) { return {kTested, assembly, ns, name, nullptr, field, nullptr}; }
// Built on T, so a missing core library type is reported. Corlib("IList", &C::iList,
// "System.Collections") becomes a kTested row for IList in mscorlib.dll; without the third
// argument the namespace would be System.
constexpr Entry Corlib(const char* name, ClassEntry field, const char* ns = "System") { return T(kCorlib, ns, name, field); }
// The field comes before assembly and namespace, so engine methods need three arguments and only
// core library ones, such as MoveNext of IEnumerator, name all five. The null before the field
// fills the unused class pointer.
constexpr Entry M(const char* className, const char* method, MethodEntry field, const char* assembly = kEngine, const char* ns = kEngineNs)
{
    return {kRequiredMethod, assembly, ns, className, method, nullptr, field};
}
// Same layout as M; only the kind differs, so switching a row between the two letters changes
// nothing but whether a miss is logged.
constexpr Entry P(const char* className, const char* method, MethodEntry field, const char* assembly = kEngine, const char* ns = kEngineNs)
{
    return {kOptionalMethod, assembly, ns, className, method, nullptr, field};
}
// The assembly is filled in for completeness of the row; the kBuiltin branch passes only the class
// name and namespace to its lookup.
constexpr Entry B(const char* name, ClassEntry field, const char* ns = kEngineNs) { return {kBuiltin, kEngine, ns, name, nullptr, field, nullptr}; }
// For rows whose branch knows by itself what to fetch. The names stay null, so such a kind must
// not reach ReportMissingType, which formats all three.
constexpr Entry Special(LookupKind kind, ClassEntry field) { return {kind, nullptr, nullptr, nullptr, nullptr, field, nullptr}; }

typedef CommonScriptingClasses C;

// In record order: lookups that report an error do so in this order.
const Entry kEntries[] = {
    R("MonoBehaviour", &C::monoBehaviour),
    R("Component", &C::component),
    R("ScriptableObject", &C::scriptableObject),
    O("Vector2", &C::vector2),
    R("Vector3", &C::vector3),
    R("Vector4", &C::vector4),
    R("Rect", &C::rect),
    O("RectOffset", &C::rectOffset),
    R("Quaternion", &C::quaternion),
    R("Matrix4x4", &C::matrix4x4),
    R("Bounds", &C::bounds),
    R("Resolution", &C::resolution),
    R("Particle", &C::particle),
    R("Color", &C::color),
    O("Color32", &C::color32),
    T(kEngine, kRendering, "SphericalHarmonicsL2", &C::sphericalHarmonicsL2),
    O("RaycastHit", &C::raycastHit),
    O("RaycastHit2D", &C::raycastHit2D),
    O("AnimationState", &C::animationState),
    O("Collider", &C::collider),
    R("Camera", &C::camera),
    R("RenderTexture", &C::renderTexture),
    R("LayerMask", &C::layerMask),
    R("SerializeField", &C::serializeField),
    {kEngineImageEntry, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    Special(kEnumClassEntry, &C::enumClass),
    Corlib("IEnumerator", &C::iEnumerator, "System.Collections"),
    Corlib("Object", &C::systemObject),
    Corlib("IntPtr", &C::intPtr),
    Corlib("UInt16", &C::uInt16),
    Corlib("UInt32", &C::uInt32),
    Corlib("Int16", &C::int16),
    Corlib("Int64", &C::int64),
    Corlib("Boolean", &C::boolean),
    Corlib("MulticastDelegate", &C::multicastDelegate),
    Corlib("Hashtable", &C::hashtable, "System.Collections"),
    Corlib("ArrayList", &C::arrayList, "System.Collections"),
    Corlib("DateTime", &C::dateTime),
    Corlib("IDictionary", &C::iDictionary, "System.Collections"),
    Corlib("IList", &C::iList, "System.Collections"),
    Corlib("Byte", &C::byteClass),
    Corlib("Char", &C::charClass),
    Corlib("Int32", &C::int32),
    Corlib("String", &C::stringClass),
    Corlib("Single", &C::floatSingle),
    Corlib("Double", &C::floatDouble),
    R("WaitForSeconds", &C::waitForSeconds),
    R("WaitForFixedUpdate", &C::waitForFixedUpdate),
    R("WaitForEndOfFrame", &C::waitForEndOfFrame),
    O("CharacterInfo", &C::characterInfo),
    P("Font", "InvokeTextureRebuilt_Internal", &C::fontInvokeTextureRebuiltInternal),
    R("AssetBundleCreateRequest", &C::assetBundleCreateRequest),
    O("WWW", &C::www),
    O("Mesh", &C::mesh),
    O("LOD", &C::lod),
    R("Coroutine", &C::coroutine),
    O("Collision", &C::collision),
    O("ContactPoint", &C::contactPoint),
    O("ControllerColliderHit", &C::controllerColliderHit),
    O("Collision2D", &C::collision2D),
    O("ContactPoint2D", &C::contactPoint2D),
    O("ClothSphereColliderPair", &C::clothSphereColliderPair),
    O("Event", &C::event),
    R("Object", &C::engineObject),
    B("HideInInspector", &C::hideInInspector),
    B("FormerlySerializedAsAttribute", &C::formerlySerializedAsAttribute, "VezodEngine.Serialization"),
    B("SerializePrivateVariables", &C::serializePrivateVariables),
    R("ISerializationCallbackReceiver", &C::iSerializationCallbackReceiver),
    M("ISerializationCallbackReceiver", "OnBeforeSerialize", &C::serializationCallbackReceiverOnBeforeSerialize),
    M("ISerializationCallbackReceiver", "OnAfterDeserialize", &C::serializationCallbackReceiverOnAfterDeserialize),
    O("RPC", &C::rpc),
    O("HostData", &C::hostData),
    O("BitStream", &C::bitStream),
    O("NetworkPlayer", &C::networkPlayer),
    O("NetworkViewID", &C::networkViewID),
    O("NetworkMessageInfo", &C::networkMessageInfo),
    O("GUIStyle", &C::guiStyle),
    O("TextGenerator", &C::textGenerator),
    R("AnimationCurve", &C::animationCurve),
    R("Keyframe", &C::keyframe),
    R("BoneWeight", &C::boneWeight),
    M("SetupCoroutine", "InvokeMember", &C::setupCoroutineInvokeMember),
    M("SetupCoroutine", "InvokeStatic", &C::setupCoroutineInvokeStatic),
    M("AttributeHelperEngine", "CheckIsEditorScript", &C::checkIsEditorScript),
    M("StackTraceUtility", "ExtractStackTrace", &C::extractStackTrace),
    M("StackTraceUtility", "ExtractStringFromExceptionInternal", &C::extractStringFromExceptionInternal),
    M("StackTraceUtility", "PostprocessStacktrace", &C::postprocessStacktrace),
    M("IEnumerator", "MoveNext", &C::iEnumeratorMoveNext, kCorlib, "System.Collections"),
    M("Application", "CallLogCallback", &C::callLogCallback),
    M("IEnumerator", "get_Current", &C::iEnumeratorGetCurrent, kCorlib, "System.Collections"),
    M("IDisposable", "Dispose", &C::iDisposableDispose, kCorlib, "System"),
    M("AttributeHelperEngine", "GetRequiredComponents", &C::getRequiredComponents),
    M("AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", &C::getParentTypeDisallowingMultipleInclusion),
    P("GUIUtility", "BeginGUI", &C::beginGUI),
    P("GUIUtility", "EndGUI", &C::endGUI),
    P("GUI", "CallWindowDelegate", &C::callGUIWindowDelegate),
    O("Terrain", &C::terrain),
    O("DetailPrototype", &C::detailPrototype),
    O("TreePrototype", &C::treePrototype),
    O("TreeInstance", &C::treeInstance),
    O("SplatPrototype", &C::splatPrototype),
    O("AnimationEvent", &C::animationEvent),
    R("AssetBundleRequest", &C::assetBundleRequest),
    R("AsyncOperation", &C::asyncOperation),
    R("ResourceRequest", &C::resourceRequest),
    R("CacheIndex", &C::cacheIndex),
    O("CachedFile", &C::cachedFile),
    O("Event", &C::eventSecondEntry),
    O("ImageEffectOpaque", &C::imageEffectOpaque),
    O("CommandBuffer", &C::commandBuffer, kRendering),
    O("GraphicsDeviceType", &C::graphicsDeviceType, kRendering),
    O("ImageEffectTransformsToLDR", &C::imageEffectTransformsToLDR),
    P("Event", "Internal_MakeMasterEventCurrent", &C::makeMasterEventCurrent),
    P("SendMouseEvents", "SetMouseMoved", &C::sendMouseEventsSetMouseMoved),
    M("SendMouseEvents", "DoSendMouseEvents", &C::doSendMouseEvents),
    M("StackTraceUtility", "SetProjectFolder", &C::stackTraceUtilitySetProjectFolder),
    R("AssemblyIsEditorAssembly", &C::assemblyIsEditorAssembly),
    R("Gradient", &C::gradient),
    R("GradientColorKey", &C::gradientColorKey),
    R("GradientAlphaKey", &C::gradientAlphaKey),
    O("ProceduralPropertyDescription", &C::proceduralPropertyDescription),
    O("Animator", &C::animator),
    O("AnimatorStateInfo", &C::animatorStateInfo),
    O("AnimatorTransitionInfo", &C::animatorTransitionInfo),
    O("AnimatorClipInfo", &C::animatorClipInfo),
    Special(kFloatArrayEntry, &C::floatArray),
    O("SkeletonBone", &C::skeletonBone),
    O("HumanBone", &C::humanBone),
    R("SharedBetweenAnimatorsAttribute", &C::sharedBetweenAnimatorsAttribute),
    R("StateMachineBehaviour", &C::stateMachineBehaviour),
    O("UIVertex", &C::uiVertex),
    O("UICharInfo", &C::uiCharInfo),
    O("UILineInfo", &C::uiLineInfo),
    P("NetworkIdentity", "VNetStaticUpdate", &C::networkIdentityVNetStaticUpdate, "VezodEngine.Networking.dll", "VezodEngine.Networking"),
    T(kEngine, kGameCenter, "GameCenterPlatform", &C::gameCenterPlatform),
    T(kEngine, kGameCenter, "GcScoreData", &C::gcScoreData),
    T(kEngine, kGameCenter, "GcAchievementData", &C::gcAchievementData),
    T(kEngine, kGameCenter, "GcAchievementDescriptionData", &C::gcAchievementDescriptionData),
    T(kEngine, kGameCenter, "GcUserProfileData", &C::gcUserProfileData),
    R("WebCamDevice", &C::webCamDevice),
    R("Display", &C::display),
    M("Display", "RecreateDisplayList", &C::displayRecreateDisplayList),
    M("Display", "FireDisplaysUpdated", &C::displayFireDisplaysUpdated),
    M("Camera", "FireOnPreCull", &C::cameraFireOnPreCull),
    M("Camera", "FireOnPreRender", &C::cameraFireOnPreRender),
    M("Camera", "FireOnPostRender", &C::cameraFireOnPostRender),
    M("CullingGroup", "SendEvents", &C::cullingGroupSendEvents),
    T(kEngine, kDirector, "Playable", &C::playable),
    O("AnimatorControllerPlayable", &C::animatorControllerPlayable, kDirector),
    T(kEngine, kDirector, "FrameData", &C::frameData),
    T(kEngine, kRendering, "ReflectionProbeBlendInfo", &C::reflectionProbeBlendInfo),
    O("NavMeshTriangulation", &C::navMeshTriangulation),
};

// Prints the assembly in brackets and then the full type name. A missing Playable reads "Unable to
// find type [VezodEngine.dll]VezodEngine.Experimental.Director.Playable".
void ReportMissingType(const Entry& entry)
{
    ErrorString(Format("Unable to find type [%s]%s.%s", entry.assembly, entry.nameSpace, entry.className).c_str());
}

// Looks up one entry and stores the result even when it is null, so a refill cannot leave a stale
// pointer from an earlier run in that field. A miss does not stop the fill. The switch has no
// default, so a new kind without a case would leave its field untouched.
void FillEntry(CommonScriptingClasses& classes, const Entry& entry)
{
    switch (entry.kind)
    {
        case kRequired:
        // Shares the branch above: for the fill, a tested type is a required one that names its
        // own assembly and namespace.
        case kTested:
            classes.*entry.classEntry = scripting_class_from_fullname(entry.assembly, entry.nameSpace, entry.className);
            if (classes.*entry.classEntry == nullptr)
                ReportMissingType(entry);
            break;
        case kOptional:
            // A miss leaves null and logs nothing, so code that uses an optional class has to test
            // the field first.
            classes.*entry.classEntry = scripting_class_from_fullname(entry.assembly, entry.nameSpace, entry.className);
            break;
        case kRequiredMethod:
            classes.*entry.methodEntry = Scripting::GetMethod(entry.assembly, entry.nameSpace, entry.className, entry.methodName);
            // The parentheses are needed because a plain dot binds tighter than the member-pointer
            // operator; without them IsNull would be looked up on the entry's pointer instead of
            // on the method stored in the record.
            if ((classes.*entry.methodEntry).IsNull())
                ErrorString(Format("Unable to find method %s in [%s]%s.%s", entry.methodName, entry.assembly, entry.nameSpace, entry.className).c_str());
            break;
        case kOptionalMethod:
            // The silent counterpart of the case above: a miss stays in the record as a null
            // method, which callers must test with IsNull before they invoke it.
            classes.*entry.methodEntry = Scripting::GetMethod(entry.assembly, entry.nameSpace, entry.className, entry.methodName);
            break;
        case kBuiltin:
            // No report follows here when the result is null, so users of these attribute classes
            // have to allow for an empty field.
            classes.*entry.classEntry = GetBuiltinScriptingClass(entry.className, entry.nameSpace, false);
            break;
        case kEngineImageEntry:
        {
            // The record's image is the engine "Object" class's, which is looked
            // up again here because its own entry comes later.
            MonoClass* engineObject = scripting_class_from_fullname(kEngine, kEngineNs, "Object");
            // Without the class the image stays null and this branch logs nothing; the later
            // required row for "Object" makes the same lookup and reports the miss.
            classes.engineImage = engineObject != nullptr ? mono_class_get_image(engineObject) : nullptr;
            break;
        }
        case kEnumClassEntry:
            // Mono hands out its enum base class directly, so there is no name to search for and
            // no miss to report.
            classes.*entry.classEntry = mono_get_enum_class();
            break;
        case kFloatArrayEntry:
        {
            // Looked up by name instead of read from floatSingle, so this row does not depend on
            // the "Single" row having run before it. That row also reports a missing type, which
            // is why a null is passed over in silence here.
            MonoClass* single = scripting_class_from_fullname(kCorlib, "System", "Single");
            classes.*entry.classEntry = single != nullptr ? scripting_array_class_get(single, 1) : nullptr;
            break;
        }
    }
}
}  // namespace

// Runs the rows strictly in table order, which fixes the order of the logged errors. It can be
// called again on the same record: each row overwrites its field. A field without a row is not
// touched, so a new class or method needs both a member in the record and a row in the table.
void FillCommonScriptingClasses(CommonScriptingClasses& classes)
{
    for (const Entry& entry : kEntries)
        FillEntry(classes, entry);
}

void ClearCommonScriptingClasses(CommonScriptingClasses& classes)
{
    // Assigning a newly constructed record resets all fields at once, including any without a
    // table row, so new fields need no line here. Nothing is freed: the classes and methods belong
    // to the runtime, and the record only points at them.
    classes = CommonScriptingClasses();
}

// Looks up one engine type on demand, outside the record. "Foo" is searched as VezodEngine.Foo in
// VezodEngine.dll; types in nested namespaces are not found this way. A miss is logged and
// answered with null, which the caller still has to handle.
MonoClass* RequireVezodEngineType(const char* className)
{
    // Borrowed only for its assembly, namespace and error text. Its field pointer is null, so it
    // must not be passed to FillEntry, which would write through that pointer; the lookup is
    // therefore made directly.
    Entry entry = R(className, nullptr);
    MonoClass* klass = scripting_class_from_fullname(entry.assembly, entry.nameSpace, className);
    if (klass == nullptr)
        ReportMissingType(entry);
    return klass;
}
