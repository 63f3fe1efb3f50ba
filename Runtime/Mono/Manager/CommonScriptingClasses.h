// The managed classes and methods the engine itself calls, looked up once per
// assembly load. Later uses read this record instead of looking them up by name.
//
// Unless a comment says otherwise an entry is in the namespace "VezodEngine" of
// the engine assembly "VezodEngine.dll". A missing entry never stops the player:
// every user tests its entry first. Which missing entries are reported depends
// only on how each is looked up (CommonScriptingClasses.cpp).
#pragma once

#include "Runtime/Mono/Backend/ScriptingTypes.h"

extern const char* const kEngineAssemblyName;      // "VezodEngine.dll"
extern const char* const kEngineNameSpace;         // "VezodEngine"
extern const char* const kEngineAudioNameSpace;    // "VezodEngine.Audio"
extern const char* const kEngineDirectorNameSpace; // "VezodEngine.Experimental.Director"
extern const char* const kCorLibAssemblyName;      // "mscorlib.dll"
extern const char* const kVNetAssemblyName;        // "VezodEngine.Networking.dll"
extern const char* const kVNetNameSpace;           // "VezodEngine.Networking"

struct CommonScriptingClasses
{
    MonoClass* monoBehaviour;
    MonoClass* component;
    MonoClass* scriptableObject;
    MonoClass* vector2;
    MonoClass* vector3;
    MonoClass* vector4;
    MonoClass* rect;
    MonoClass* rectOffset;
    MonoClass* quaternion;
    MonoClass* matrix4x4;
    MonoClass* bounds;
    MonoClass* resolution;
    MonoClass* particle;
    MonoClass* color;
    MonoClass* color32;
    MonoClass* sphericalHarmonicsL2;  // VezodEngine.Rendering
    MonoClass* raycastHit;
    MonoClass* raycastHit2D;
    MonoClass* animationState;
    MonoClass* collider;
    MonoClass* camera;
    MonoClass* renderTexture;
    MonoClass* layerMask;
    MonoClass* serializeField;
    MonoImage* engineImage;  // the image of the "Object" entry
    MonoClass* enumClass;    // corlib's System.Enum
    // corlib
    MonoClass* iEnumerator;  // System.Collections
    MonoClass* systemObject;
    MonoClass* intPtr;
    MonoClass* uInt16;
    MonoClass* uInt32;
    MonoClass* int16;
    MonoClass* int64;
    MonoClass* boolean;
    MonoClass* multicastDelegate;
    MonoClass* hashtable;    // System.Collections
    MonoClass* arrayList;    // System.Collections
    MonoClass* dateTime;
    MonoClass* iDictionary;  // System.Collections
    MonoClass* iList;        // System.Collections
    MonoClass* byteClass;
    MonoClass* charClass;
    MonoClass* int32;
    MonoClass* stringClass;
    MonoClass* floatSingle;
    MonoClass* floatDouble;
    // engine
    MonoClass* waitForSeconds;
    MonoClass* waitForFixedUpdate;
    MonoClass* waitForEndOfFrame;
    MonoClass* characterInfo;
    ScriptingMethodMono fontInvokeTextureRebuiltInternal;
    MonoClass* assetBundleCreateRequest;
    MonoClass* www;
    MonoClass* mesh;
    MonoClass* lod;
    MonoClass* coroutine;
    MonoClass* collision;
    MonoClass* contactPoint;
    MonoClass* controllerColliderHit;
    MonoClass* collision2D;
    MonoClass* contactPoint2D;
    MonoClass* clothSphereColliderPair;
    MonoClass* event;
    MonoClass* engineObject;  // the root of all engine-object wrappers
    MonoClass* hideInInspector;
    MonoClass* formerlySerializedAsAttribute;  // VezodEngine.Serialization
    MonoClass* serializePrivateVariables;
    MonoClass* iSerializationCallbackReceiver;
    ScriptingMethodMono serializationCallbackReceiverOnBeforeSerialize;
    ScriptingMethodMono serializationCallbackReceiverOnAfterDeserialize;
    MonoClass* rpc;
    MonoClass* hostData;
    MonoClass* bitStream;
    MonoClass* networkPlayer;
    MonoClass* networkViewID;
    MonoClass* networkMessageInfo;
    MonoClass* guiStyle;
    MonoClass* textGenerator;
    MonoClass* animationCurve;
    MonoClass* keyframe;
    MonoClass* boneWeight;
    ScriptingMethodMono setupCoroutineInvokeMember;
    ScriptingMethodMono setupCoroutineInvokeStatic;
    ScriptingMethodMono checkIsEditorScript;
    ScriptingMethodMono extractStackTrace;
    ScriptingMethodMono extractStringFromExceptionInternal;
    ScriptingMethodMono postprocessStacktrace;
    ScriptingMethodMono iEnumeratorMoveNext;    // corlib
    ScriptingMethodMono callLogCallback;
    ScriptingMethodMono iEnumeratorGetCurrent;  // corlib
    ScriptingMethodMono iDisposableDispose;     // corlib
    ScriptingMethodMono getRequiredComponents;
    ScriptingMethodMono getParentTypeDisallowingMultipleInclusion;
    ScriptingMethodMono beginGUI;
    ScriptingMethodMono endGUI;
    ScriptingMethodMono callGUIWindowDelegate;
    MonoClass* terrain;
    MonoClass* detailPrototype;
    MonoClass* treePrototype;
    MonoClass* treeInstance;
    MonoClass* splatPrototype;
    MonoClass* animationEvent;
    MonoClass* assetBundleRequest;
    MonoClass* asyncOperation;
    MonoClass* resourceRequest;
    MonoClass* cacheIndex;
    MonoClass* cachedFile;
    MonoClass* eventSecondEntry;  // the same class as event
    MonoClass* imageEffectOpaque;
    MonoClass* commandBuffer;       // VezodEngine.Rendering
    MonoClass* graphicsDeviceType;  // VezodEngine.Rendering
    MonoClass* imageEffectTransformsToLDR;
    ScriptingMethodMono makeMasterEventCurrent;
    ScriptingMethodMono sendMouseEventsSetMouseMoved;
    ScriptingMethodMono doSendMouseEvents;
    ScriptingMethodMono stackTraceUtilitySetProjectFolder;
    MonoClass* assemblyIsEditorAssembly;
    MonoClass* gradient;
    MonoClass* gradientColorKey;
    MonoClass* gradientAlphaKey;
    MonoClass* proceduralPropertyDescription;
    MonoClass* animator;
    MonoClass* animatorStateInfo;
    MonoClass* animatorTransitionInfo;
    MonoClass* animatorClipInfo;
    MonoClass* floatArray;  // corlib System.Single[]
    MonoClass* skeletonBone;
    MonoClass* humanBone;
    MonoClass* sharedBetweenAnimatorsAttribute;
    MonoClass* stateMachineBehaviour;
    MonoClass* uiVertex;
    MonoClass* uiCharInfo;
    MonoClass* uiLineInfo;
    ScriptingMethodMono networkIdentityVNetStaticUpdate;  // VezodEngine.Networking.dll
    MonoClass* gameCenterPlatform;            // VezodEngine.SocialPlatforms.GameCenter
    MonoClass* gcScoreData;                   // VezodEngine.SocialPlatforms.GameCenter
    MonoClass* gcAchievementData;             // VezodEngine.SocialPlatforms.GameCenter
    MonoClass* gcAchievementDescriptionData;  // VezodEngine.SocialPlatforms.GameCenter
    MonoClass* gcUserProfileData;             // VezodEngine.SocialPlatforms.GameCenter
    MonoClass* webCamDevice;
    MonoClass* display;
    ScriptingMethodMono displayRecreateDisplayList;
    ScriptingMethodMono displayFireDisplaysUpdated;
    ScriptingMethodMono cameraFireOnPreCull;
    ScriptingMethodMono cameraFireOnPreRender;
    ScriptingMethodMono cameraFireOnPostRender;
    ScriptingMethodMono cullingGroupSendEvents;
    MonoClass* playable;                    // VezodEngine.Experimental.Director
    MonoClass* animatorControllerPlayable;  // VezodEngine.Experimental.Director
    MonoClass* frameData;                   // VezodEngine.Experimental.Director
    MonoClass* reflectionProbeBlendInfo;    // VezodEngine.Rendering
    MonoClass* navMeshTriangulation;
};

// Looks every entry up; called after the assemblies are loaded.
void FillCommonScriptingClasses(CommonScriptingClasses& classes);
// Null classes and null methods everywhere.
void ClearCommonScriptingClasses(CommonScriptingClasses& classes);
// The engine-namespace class of the engine assembly, or null after the error
// "Unable to find type [VezodEngine.dll]VezodEngine.<name>".
MonoClass* RequireVezodEngineType(const char* className);
