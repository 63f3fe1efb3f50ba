// The class registration list: which classes exist and how they enter the registry.
//
// Every class has a RegisterClass_<Name>() function that records its register
// function and its optional initialise, post-initialise and cleanup callbacks in
// the callback table. RegisterAllClasses() calls those of the engine core and then
// the class-registration list of the statically linked modules; the registry then
// registers each class (base first) in Object::InitializeAllClasses().
#pragma once

#include "Runtime/Objects/ClassIDs.h"

typedef void (*ClassCallbackFunction)();

struct RegisterClassCallbackStruct
{
    ClassCallbackFunction registerClass;
    ClassCallbackFunction initialize;
    ClassCallbackFunction postInitialize;
    ClassCallbackFunction cleanup;
};

// Records the functions in slot classID of the callback table. A slot that
// already holds a function logs "ClassID: %d is already registered. ClassID's have
// to be unique" and is overwritten.
void RegisterInitializeClassCallback(int classID, ClassCallbackFunction registerClass, ClassCallbackFunction initialize,
                                     ClassCallbackFunction postInitialize, ClassCallbackFunction cleanup);
// The slot of a class, or null when the table has none for it.
const RegisterClassCallbackStruct* GetRegisterClassCallbacks(int classID);

// Passed to the modules' class-registration functions.
struct ClassRegistrationContext
{
};
void ValidateRegisteredClassID(ClassRegistrationContext& context, int classID, const char* name);

// Fills the callback table with every class of the player. A class of the table
// whose code is not linked into this player is entered as known but not
// producible: registered with its ID, name, base and flags and no factory.
void RegisterAllClasses();

// How a class of the engine core links its RegisterClass_<Name>() in: its source
// file defines
//   static CoreClassRegistration s_Registration(kGameObjectClassID, RegisterClass_GameObject);
// RegisterAllClasses() then calls it in the place of the class's entry in the core
// list. Module classes come in through their module's class-registration function.
struct CoreClassRegistration
{
    CoreClassRegistration(ClassIDType classID, ClassCallbackFunction registerClassCallbacks);
};
// The linked registration function of a core class, or null.
ClassCallbackFunction GetCoreClassRegistration(int classID);

// The registration functions of the classes the engine core registers; each is
// defined by its class.
void RegisterClass_GameObject();
void RegisterClass_Component();
void RegisterClass_LevelGameManager();
void RegisterClass_Transform();
void RegisterClass_TimeManager();
void RegisterClass_GlobalGameManager();
void RegisterClass_Behaviour();
void RegisterClass_GameManager();
void RegisterClass_InputManager();
void RegisterClass_EditorExtension();
void RegisterClass_Camera();
void RegisterClass_Material();
void RegisterClass_MeshRenderer();
void RegisterClass_Renderer();
void RegisterClass_Texture();
void RegisterClass_Texture2D();
void RegisterClass_GraphicsSettings();
void RegisterClass_MeshFilter();
void RegisterClass_OcclusionPortal();
void RegisterClass_Mesh();
void RegisterClass_Skybox();
void RegisterClass_QualitySettings();
void RegisterClass_Shader();
void RegisterClass_TextAsset();
void RegisterClass_ComputeShader();
void RegisterClass_TagManager();
void RegisterClass_RenderTexture();
void RegisterClass_Cubemap();
void RegisterClass_GUILayer();
void RegisterClass_ScriptMapper();
void RegisterClass_TrailRenderer();
void RegisterClass_DelayedCallManager();
void RegisterClass_RenderSettings();
void RegisterClass_Light();
void RegisterClass_CGProgram();
void RegisterClass_MonoBehaviour();
void RegisterClass_MonoScript();
void RegisterClass_MonoManager();
void RegisterClass_Texture3D();
void RegisterClass_Projector();
void RegisterClass_LineRenderer();
void RegisterClass_Flare();
void RegisterClass_Halo();
void RegisterClass_LensFlare();
void RegisterClass_FlareLayer();
void RegisterClass_HaloLayer();
void RegisterClass_PlayerSettings();
void RegisterClass_NamedObject();
void RegisterClass_GUITexture();
void RegisterClass_GUIElement();
void RegisterClass_SkinnedMeshRenderer();
void RegisterClass_BuildSettings();
void RegisterClass_AssetBundle();
void RegisterClass_ResourceManager();
void RegisterClass_NetworkView();
void RegisterClass_NetworkManager();
void RegisterClass_PreloadData();
void RegisterClass_MasterServerInterface();
void RegisterClass_LightmapSettings();
void RegisterClass_SparseTexture();
void RegisterClass_WindZone();
void RegisterClass_SubstanceArchive();
void RegisterClass_ProceduralMaterial();
void RegisterClass_ProceduralTexture();
void RegisterClass_OcclusionArea();
void RegisterClass_ShaderVariantCollection();
void RegisterClass_LODGroup();
void RegisterClass_SpriteRenderer();
void RegisterClass_Sprite();
void RegisterClass_ReflectionProbe();
void RegisterClass_LightProbeGroup();
void RegisterClass_RectTransform();
void RegisterClass_BillboardAsset();
void RegisterClass_BillboardRenderer();
void RegisterClass_SpeedTreeWindAsset();
void RegisterClass_LightProbes();
void RegisterClass_AssetBundleManifest();
void RegisterClass_RuntimeInitializeOnLoadManager();
void RegisterClass_DirectorPlayer();
