/*
 * Defines one label constant for each usable number in MemLabelIdentifier, the table of printable
 * names, and the routine that writes the numbers into the constants again. Three lists must agree
 * on order: the enum, MemLabelName and the pointer table in InitializeMemoryLabels, where position
 * i stands for label i. The memory manager indexes its label map with the same numbers, so the
 * number alone decides which allocator serves a label. Running InitializeMemoryLabels more than
 * once does no harm, because it stores the values the constants already hold.
 */
#include "Runtime/Core/Memory/MemoryLabels.h"

// Constant-initialised, so the labels are valid even for allocations made by
// static constructors that run before InitializeMemoryLabels.
MemLabelId kMemDefault(kMemDefaultId);
// Each definition takes its number from the enum by name, so the order of the definitions carries
// no meaning; the order of the two tables further down does.
MemLabelId kMemPermanent(kMemPermanentId);
MemLabelId kMemNewDelete(kMemNewDeleteId);
MemLabelId kMemMallocFree(kMemMallocFreeId);
// Routed straight to the shared heap inside "ALLOC_DEFAULT", so its blocks use neither the bucket
// allocator nor the main-thread heap, whichever thread asks.
MemLabelId kMemThread(kMemThreadId);
MemLabelId kMemPVS(kMemPVSId);
MemLabelId kMemManager(kMemManagerId);
// This label and the next four, together with kMemTexture, use "ALLOC_GFX" once the main thread
// has built the allocator set. Before that, and after the set is torn down, they lead to the
// fallback heap like all the others.
MemLabelId kMemDynamicGeometry(kMemDynamicGeometryId);
MemLabelId kMemVertexData(kMemVertexDataId);
MemLabelId kMemImmediateGeometry(kMemImmediateGeometryId);
MemLabelId kMemGeometry(kMemGeometryId);
MemLabelId kMemBatchedGeometry(kMemBatchedGeometryId);
MemLabelId kMemParticles(kMemParticlesId);
MemLabelId kMemTexture(kMemTextureId);
MemLabelId kMemShader(kMemShaderId);
// Shares "ALLOC_CACHEOBJECTS" with kMemSerialization and kMemFile, so the figures reported for
// that allocator cover all three labels.
MemLabelId kMemTextureCache(kMemTextureCacheId);
MemLabelId kMemGfxDevice(kMemGfxDeviceId);
// Leads directly to the shared heap that belongs to "ALLOC_GFX", not to the dual-thread allocator
// around it.
MemLabelId kMemGfxThread(kMemGfxThreadId);
MemLabelId kMemAnimation(kMemAnimationId);
MemLabelId kMemAudio(kMemAudioId);
MemLabelId kMemAudioData(kMemAudioDataId);
MemLabelId kMemAudioProcessing(kMemAudioProcessingId);
MemLabelId kMemAudioTemp(kMemAudioTempId);
MemLabelId kMemFMOD(kMemFMODId);
MemLabelId kMemFMODStream(kMemFMODStreamId);
MemLabelId kMemFMODSample(kMemFMODSampleId);
MemLabelId kMemFMODExtraDSP(kMemFMODExtraDSPId);
MemLabelId kMemFont(kMemFontId);
MemLabelId kMemPhysics(kMemPhysicsId);
MemLabelId kMemPhysics2D(kMemPhysics2DId);
MemLabelId kMemSerialization(kMemSerializationId);
MemLabelId kMemInput(kMemInputId);
MemLabelId kMemIO(kMemIOId);
MemLabelId kMemIO2(kMemIO2Id);
MemLabelId kMemThreadStack(kMemThreadStackId);
MemLabelId kMemJobScheduler(kMemJobSchedulerId);
MemLabelId kMemTextAsset(kMemTextAssetId);
MemLabelId kMemGarbageCollector(kMemGarbageCollectorId);
MemLabelId kMemGLib(kMemGLibId);
MemLabelId kMemGLibImage(kMemGLibImageId);
MemLabelId kMemMono(kMemMonoId);
MemLabelId kMemMonoCode(kMemMonoCodeId);
MemLabelId kMemScriptingNativeRuntime(kMemScriptingNativeRuntimeId);
MemLabelId kMemBaseObject(kMemBaseObjectId);
MemLabelId kMemResource(kMemResourceId);
MemLabelId kMemRenderer(kMemRendererId);
MemLabelId kMemTransform(kMemTransformId);
MemLabelId kMemFile(kMemFileId);
MemLabelId kMemNetwork(kMemNetworkId);
MemLabelId kMemWebCam(kMemWebCamId);
// This label and the next two share "ALLOC_PROFILER". GetTotalProfilerMemory looks up the
// allocator through this one and therefore counts the blocks of all three.
MemLabelId kMemProfiler(kMemProfilerId);
MemLabelId kMemMemoryProfiler(kMemMemoryProfilerId);
MemLabelId kMemMemoryProfilerString(kMemMemoryProfilerStringId);
MemLabelId kMemCulling(kMemCullingId);
MemLabelId kMemSkinning(kMemSkinningId);
MemLabelId kMemTerrain(kMemTerrainId);
MemLabelId kMemTerrainPhysics(kMemTerrainPhysicsId);
MemLabelId kMemShadow(kMemShadowId);
MemLabelId kMemSTL(kMemSTLId);
MemLabelId kMemString(kMemStringId);
MemLabelId kMemStaticString(kMemStaticStringId);
MemLabelId kMemDynamicArray(kMemDynamicArrayId);
MemLabelId kMemUTF16String(kMemUTF16StringId);
MemLabelId kMemUtility(kMemUtilityId);
MemLabelId kMemCurl(kMemCurlId);
MemLabelId kMemPoolAlloc(kMemPoolAllocId);
MemLabelId kMemAI(kMemAIId);
MemLabelId kMemAssetServerCache(kMemAssetServerCacheId);
// The one label routed to "ALLOC_TYPETREE".
MemLabelId kMemTypeTree(kMemTypeTreeId);
MemLabelId kMemScriptManager(kMemScriptManagerId);
MemLabelId kMemSubstance(kMemSubstanceId);
MemLabelId kMemSprites(kMemSpritesId);
MemLabelId kMemGI(kMemGIId);
MemLabelId kMemVnet(kMemVnetId);
MemLabelId kMemClusterRenderer(kMemClusterRendererId);
MemLabelId kMemClusterInput(kMemClusterInputId);
MemLabelId kMemDirector(kMemDirectorId);
MemLabelId kMemGPUMemory(kMemGPUMemoryId);
MemLabelId kMemCloudService(kMemCloudServiceId);
MemLabelId kMemWebRequest(kMemWebRequestId);
MemLabelId kMemVR(kMemVRId);
MemLabelId kMemSceneManager(kMemSceneManagerId);
MemLabelId kMemEditorGui(kMemEditorGuiId);
MemLabelId kMemEditorUtility(kMemEditorUtilityId);
MemLabelId kMemVersionControl(kMemVersionControlId);
MemLabelId kMemUndoBuffer(kMemUndoBufferId);
MemLabelId kMemUndo(kMemUndoId);
MemLabelId kMemAssetDatabase(kMemAssetDatabaseId);
MemLabelId kMemStreamingManager(kMemStreamingManagerId);
MemLabelId kMemPreviewImage(kMemPreviewImageId);
MemLabelId kMemAssetImporter(kMemAssetImporterId);
MemLabelId kMemFBXImporter(kMemFBXImporterId);
MemLabelId kMemEditorGi(kMemEditorGiId);
MemLabelId kMemYaml(kMemYamlId);
// Number 95, although the definition before it is 93: the reserved number between them has no
// constant.
MemLabelId kMemCADImporter(kMemCADImporterId);
MemLabelId kMemVezodConnect(kMemVezodConnectId);
// Served by the temp allocator that each initialised thread gives a stack. When that has no room
// the block is taken under kMemDefault instead, and a free under this label copes with both cases.
MemLabelId kMemTempAlloc(kMemTempAllocId);
MemLabelId kMemWebViewCallback(kMemWebViewCallbackId);
// Has a linear allocator of its own, which also sits in the manager's allocator list, unlike the
// temp allocator behind kMemTempAlloc.
MemLabelId kMemTempJobAlloc(kMemTempJobAllocId);
// Stays on "ALLOC_DEFAULT" but carries the temporary flag, so IsTemporaryLabel answers true for it
// while the set exists.
MemLabelId kMemTempOverflow(kMemTempOverflowId);
MemLabelId kMemPS3VideoMemory(kMemPS3VideoMemoryId);
MemLabelId kMemPS3RingBuffers(kMemPS3RingBuffersId);
MemLabelId kMemPS3RSXBuffers(kMemPS3RSXBuffersId);
MemLabelId kMemPS3DelayedRelease(kMemPS3DelayedReleaseId);
MemLabelId kMemPSP2GXMBuffers(kMemPSP2GXMBuffersId);
MemLabelId kMemPSP2GXMVertexData(kMemPSP2GXMVertexDataId);
MemLabelId kMemPS4ShaderUcode(kMemPS4ShaderUcodeId);
MemLabelId kMemWinRTTLS(kMemWinRTTLSId);
MemLabelId kMemXboxOneGpuMemory(kMemXboxOneGpuMemoryId);
MemLabelId kMemGIS(kMemGISId);
MemLabelId kMemWiiUMP4(kMemWiiUMP4Id);
MemLabelId kMemCafeOSDynLoad(kMemCafeOSDynLoadId);
MemLabelId kMemInvalidAlloc(kMemInvalidAllocId);
// The highest fixed number, 114; the next one up already belongs to the first custom allocator.
MemLabelId kMemSketchUp(kMemSketchUpId);

// Read by number in GetMemcatName, so each string must stand at its label's position: "Default" at
// 0, "Yaml" at 93, "Reserved" at 94, "CADImporter" at 95. A string too many does not compile, but
// one too few does and leaves a null at the end, so count the entries after an edit. The header's
// extern declaration gives this const array external linkage.
const char* const MemLabelName[kMemLabelCount] = {
    "Default",
    "Permanent",
    "NewDelete",
    "MallocFree",
    "Thread",
    "PVS",
    "Manager",
    "DynamicGeometry",
    "VertexData",
    "ImmediateGeometry",
    "Geometry",
    "BatchedGeometry",
    "Particles",
    "Texture",
    "Shader",
    "TextureCache",
    "GfxDevice",
    "GfxThread",
    "Animation",
    "Audio",
    "AudioData",
    "AudioProcessing",
    "AudioTemp",
    "FMOD",
    "FMODStream",
    "FMODSample",
    "FMODExtraDSP",
    "Font",
    "Physics",
    "Physics2D",
    "Serialization",
    "Input",
    "IO",
    "IO2",
    "ThreadStack",
    "JobScheduler",
    "TextAsset",
    "GarbageCollector",
    "GLib",
    "GLibImage",
    "Mono",
    "MonoCode",
    "ScriptingNativeRuntime",
    "BaseObject",
    "Resource",
    "Renderer",
    "Transform",
    "File",
    "Network",
    "WebCam",
    "Profiler",
    "MemoryProfiler",
    "MemoryProfilerString",
    "Culling",
    "Skinning",
    "Terrain",
    "TerrainPhysics",
    "Shadow",
    "STL",
    "String",
    "StaticString",
    "DynamicArray",
    "UTF16String",
    "Utility",
    "Curl",
    "PoolAlloc",
    "AI",
    "AssetServerCache",
    "TypeTree",
    "ScriptManager",
    "Substance",
    "Sprites",
    "GI",
    "Vnet",
    "ClusterRenderer",
    "ClusterInput",
    "Director",
    "GPUMemory",
    "CloudService",
    "WebRequest",
    "VR",
    "SceneManager",
    "EditorGui",
    "EditorUtility",
    "VersionControl",
    "UndoBuffer",
    "Undo",
    "AssetDatabase",
    "StreamingManager",
    "PreviewImage",
    "AssetImporter",
    "FBXImporter",
    "EditorGi",
    "Yaml",
    "Reserved",
    "CADImporter",
    "VezodConnect",
    "TempAlloc",
    "WebViewCallback",
    "TempJobAlloc",
    "TempOverflow",
    "PS3VideoMemory",
    "PS3RingBuffers",
    "PS3RSXBuffers",
    "PS3DelayedRelease",
    "PSP2GXMBuffers",
    "PSP2GXMVertexData",
    "PS4ShaderUcode",
    "WinRTTLS",
    "XboxOneGpuMemory",
    "GIS",
    "WiiUMP4",
    "CafeOSDynLoad",
    "InvalidAlloc",
    "SketchUp",
};

// Walks a table of pointers to the constants and assigns each one its own index. Both
// InitializeMemory and the creation of the manager call it, so it can run twice. It allocates
// nothing, which lets it run before there is a manager.
void InitializeMemoryLabels()
{
    // The size is left to the compiler so that the check after the table can compare it with
    // kMemLabelCount. Position 94 holds nullptr: it keeps the later entries on their numbers, with
    // kMemCADImporter at 95.
    MemLabelId* const labels[] = {
        &kMemDefault,
        &kMemPermanent,
        &kMemNewDelete,
        &kMemMallocFree,
        &kMemThread,
        &kMemPVS,
        &kMemManager,
        &kMemDynamicGeometry,
        &kMemVertexData,
        &kMemImmediateGeometry,
        &kMemGeometry,
        &kMemBatchedGeometry,
        &kMemParticles,
        &kMemTexture,
        &kMemShader,
        &kMemTextureCache,
        &kMemGfxDevice,
        &kMemGfxThread,
        &kMemAnimation,
        &kMemAudio,
        &kMemAudioData,
        &kMemAudioProcessing,
        &kMemAudioTemp,
        &kMemFMOD,
        &kMemFMODStream,
        &kMemFMODSample,
        &kMemFMODExtraDSP,
        &kMemFont,
        &kMemPhysics,
        &kMemPhysics2D,
        &kMemSerialization,
        &kMemInput,
        &kMemIO,
        &kMemIO2,
        &kMemThreadStack,
        &kMemJobScheduler,
        &kMemTextAsset,
        &kMemGarbageCollector,
        &kMemGLib,
        &kMemGLibImage,
        &kMemMono,
        &kMemMonoCode,
        &kMemScriptingNativeRuntime,
        &kMemBaseObject,
        &kMemResource,
        &kMemRenderer,
        &kMemTransform,
        &kMemFile,
        &kMemNetwork,
        &kMemWebCam,
        &kMemProfiler,
        &kMemMemoryProfiler,
        &kMemMemoryProfilerString,
        &kMemCulling,
        &kMemSkinning,
        &kMemTerrain,
        &kMemTerrainPhysics,
        &kMemShadow,
        &kMemSTL,
        &kMemString,
        &kMemStaticString,
        &kMemDynamicArray,
        &kMemUTF16String,
        &kMemUtility,
        &kMemCurl,
        &kMemPoolAlloc,
        &kMemAI,
        &kMemAssetServerCache,
        &kMemTypeTree,
        &kMemScriptManager,
        &kMemSubstance,
        &kMemSprites,
        &kMemGI,
        &kMemVnet,
        &kMemClusterRenderer,
        &kMemClusterInput,
        &kMemDirector,
        &kMemGPUMemory,
        &kMemCloudService,
        &kMemWebRequest,
        &kMemVR,
        &kMemSceneManager,
        &kMemEditorGui,
        &kMemEditorUtility,
        &kMemVersionControl,
        &kMemUndoBuffer,
        &kMemUndo,
        &kMemAssetDatabase,
        &kMemStreamingManager,
        &kMemPreviewImage,
        &kMemAssetImporter,
        &kMemFBXImporter,
        &kMemEditorGi,
        &kMemYaml,
        nullptr,
        &kMemCADImporter,
        &kMemVezodConnect,
        &kMemTempAlloc,
        &kMemWebViewCallback,
        &kMemTempJobAlloc,
        &kMemTempOverflow,
        &kMemPS3VideoMemory,
        &kMemPS3RingBuffers,
        &kMemPS3RSXBuffers,
        &kMemPS3DelayedRelease,
        &kMemPSP2GXMBuffers,
        &kMemPSP2GXMVertexData,
        &kMemPS4ShaderUcode,
        &kMemWinRTTLS,
        &kMemXboxOneGpuMemory,
        &kMemGIS,
        &kMemWiiUMP4,
        &kMemCafeOSDynLoad,
        &kMemInvalidAlloc,
        &kMemSketchUp,
    };
    // Catches a label added to the enum but not here, or the reverse. It compares only the count,
    // so two swapped entries would still compile and exchange their numbers at run time.
    static_assert(sizeof(labels) / sizeof(labels[0]) == kMemLabelCount, "one entry per label");
    // The index becomes the label number, as when i is 13 and kMemTexture receives 13. The null
    // test skips the reserved position.
    for (uint32_t i = 0; i < kMemLabelCount; ++i)
        if (labels[i])
            *labels[i] = MemLabelId(i);
}
