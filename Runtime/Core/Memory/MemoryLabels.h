// The fixed memory labels. Generated once from the label list; edit both files together.
#pragma once

#include <cstdint>

// Label numbers; 94 is reserved (nothing allocates under it).
enum MemLabelIdentifier : uint32_t
{
    // Zero is also what a default-constructed MemLabelId holds, so a label that was never set
    // counts as kMemDefault.
    kMemDefaultId = 0,
    // Every number is an index into MemLabelName, the pointer table of InitializeMemoryLabels and
    // the manager's label map. Inserting a value in the middle shifts all later entries of both
    // tables; a label added just before kMemLabelCount, with the count raised by one, leaves the
    // existing numbers alone.
    kMemPermanentId = 1,
    kMemNewDeleteId = 2,
    kMemMallocFreeId = 3,
    kMemThreadId = 4,
    kMemPVSId = 5,
    kMemManagerId = 6,
    kMemDynamicGeometryId = 7,
    kMemVertexDataId = 8,
    kMemImmediateGeometryId = 9,
    kMemGeometryId = 10,
    kMemBatchedGeometryId = 11,
    kMemParticlesId = 12,
    kMemTextureId = 13,
    kMemShaderId = 14,
    kMemTextureCacheId = 15,
    kMemGfxDeviceId = 16,
    kMemGfxThreadId = 17,
    kMemAnimationId = 18,
    kMemAudioId = 19,
    kMemAudioDataId = 20,
    kMemAudioProcessingId = 21,
    kMemAudioTempId = 22,
    kMemFMODId = 23,
    kMemFMODStreamId = 24,
    kMemFMODSampleId = 25,
    kMemFMODExtraDSPId = 26,
    kMemFontId = 27,
    kMemPhysicsId = 28,
    kMemPhysics2DId = 29,
    kMemSerializationId = 30,
    kMemInputId = 31,
    kMemIOId = 32,
    kMemIO2Id = 33,
    kMemThreadStackId = 34,
    kMemJobSchedulerId = 35,
    kMemTextAssetId = 36,
    kMemGarbageCollectorId = 37,
    kMemGLibId = 38,
    kMemGLibImageId = 39,
    kMemMonoId = 40,
    kMemMonoCodeId = 41,
    kMemScriptingNativeRuntimeId = 42,
    kMemBaseObjectId = 43,
    kMemResourceId = 44,
    kMemRendererId = 45,
    kMemTransformId = 46,
    kMemFileId = 47,
    kMemNetworkId = 48,
    kMemWebCamId = 49,
    kMemProfilerId = 50,
    kMemMemoryProfilerId = 51,
    kMemMemoryProfilerStringId = 52,
    kMemCullingId = 53,
    kMemSkinningId = 54,
    kMemTerrainId = 55,
    kMemTerrainPhysicsId = 56,
    kMemShadowId = 57,
    kMemSTLId = 58,
    kMemStringId = 59,
    kMemStaticStringId = 60,
    kMemDynamicArrayId = 61,
    kMemUTF16StringId = 62,
    kMemUtilityId = 63,
    kMemCurlId = 64,
    kMemPoolAllocId = 65,
    kMemAIId = 66,
    kMemAssetServerCacheId = 67,
    kMemTypeTreeId = 68,
    kMemScriptManagerId = 69,
    kMemSubstanceId = 70,
    kMemSpritesId = 71,
    kMemGIId = 72,
    kMemVnetId = 73,
    kMemClusterRendererId = 74,
    kMemClusterInputId = 75,
    kMemDirectorId = 76,
    kMemGPUMemoryId = 77,
    kMemCloudServiceId = 78,
    kMemWebRequestId = 79,
    kMemVRId = 80,
    kMemSceneManagerId = 81,
    kMemEditorGuiId = 82,
    kMemEditorUtilityId = 83,
    kMemVersionControlId = 84,
    kMemUndoBufferId = 85,
    kMemUndoId = 86,
    kMemAssetDatabaseId = 87,
    kMemStreamingManagerId = 88,
    kMemPreviewImageId = 89,
    kMemAssetImporterId = 90,
    kMemFBXImporterId = 91,
    kMemEditorGiId = 92,
    kMemYamlId = 93,
    // Keeps its place in each table: the name there is "Reserved" and the pointer table holds
    // null. The manager still maps the number to an allocator, so looking it up is valid. Dropping
    // it would move the twenty labels from 95 to 114 down by one.
    kMemReserved94Id = 94,
    kMemCADImporterId = 95,
    kMemVezodConnectId = 96,
    // The full allocation and free paths test for this number by name, because only this label
    // retries a failed allocation under kMemDefault.
    kMemTempAllocId = 97,
    kMemWebViewCallbackId = 98,
    // Flagged temporary like 97 and 100. A free under it goes straight to its linear allocator,
    // with no search for another holder, so only blocks of that allocator may be freed with it.
    kMemTempJobAllocId = 99,
    // The only number that is both flagged temporary and served by a dual-thread allocator, which
    // is why the free path treats it apart from the other dual-thread labels.
    kMemTempOverflowId = 100,
    kMemPS3VideoMemoryId = 101,
    kMemPS3RingBuffersId = 102,
    kMemPS3RSXBuffersId = 103,
    kMemPS3DelayedReleaseId = 104,
    kMemPSP2GXMBuffersId = 105,
    kMemPSP2GXMVertexDataId = 106,
    kMemPS4ShaderUcodeId = 107,
    kMemWinRTTLSId = 108,
    kMemXboxOneGpuMemoryId = 109,
    kMemGISId = 110,
    kMemWiiUMP4Id = 111,
    kMemCafeOSDynLoadId = 112,
    kMemInvalidAllocId = 113,
    kMemSketchUpId = 114,
    // Sizes the tables and also marks the first custom number: the custom allocator in slot 3 has
    // label 115 + 3 = 118. Raising the count therefore moves the custom numbers too, so they
    // should not be stored as fixed values.
    kMemLabelCount = 115
};

// A memory label passed by value with every allocation and free. Numbers up to
// 114 are the fixed labels; 115 and above name custom allocators.
struct MemLabelId
{
    // Holds the number and nothing else: a label owns no allocator and does not keep one
    // registered. The value is not checked here; the manager tests the range before it uses it as
    // an index.
    uint32_t identifier;

    // Being constexpr, the constructors let global labels get their value at load time, before any
    // dynamic initialisation runs.
    constexpr MemLabelId() : identifier(0) {}
    // Explicit, because the labelled calls take sizes, alignments and options next to the label,
    // and a plain integer in the wrong position would otherwise turn into a label silently.
    constexpr explicit MemLabelId(uint32_t id) : identifier(id) {}
    // Compares numbers only. Two custom labels are equal when they name the same slot, even if the
    // slot has passed to another allocator in the meantime.
    constexpr bool operator==(MemLabelId o) const { return identifier == o.identifier; }
    constexpr bool operator!=(MemLabelId o) const { return identifier != o.identifier; }
    // False for 114, true from 115 on. This sorts by range alone: a custom number whose slot is
    // free also answers true, though GetAllocator returns null for it.
    constexpr bool IsCustom() const { return identifier >= kMemLabelCount; }
};

// One process-wide constant per label; code passes these, not literal numbers.
extern MemLabelId kMemDefault;
// These are not const because InitializeMemoryLabels writes to them. Other code should only read
// them: assigning to one would redirect every later call that uses it, and blocks already handed
// out would be freed under a different label.
extern MemLabelId kMemPermanent;
extern MemLabelId kMemNewDelete;
extern MemLabelId kMemMallocFree;
extern MemLabelId kMemThread;
extern MemLabelId kMemPVS;
extern MemLabelId kMemManager;
extern MemLabelId kMemDynamicGeometry;
extern MemLabelId kMemVertexData;
extern MemLabelId kMemImmediateGeometry;
extern MemLabelId kMemGeometry;
extern MemLabelId kMemBatchedGeometry;
extern MemLabelId kMemParticles;
extern MemLabelId kMemTexture;
extern MemLabelId kMemShader;
extern MemLabelId kMemTextureCache;
extern MemLabelId kMemGfxDevice;
extern MemLabelId kMemGfxThread;
extern MemLabelId kMemAnimation;
extern MemLabelId kMemAudio;
extern MemLabelId kMemAudioData;
extern MemLabelId kMemAudioProcessing;
extern MemLabelId kMemAudioTemp;
extern MemLabelId kMemFMOD;
extern MemLabelId kMemFMODStream;
extern MemLabelId kMemFMODSample;
extern MemLabelId kMemFMODExtraDSP;
extern MemLabelId kMemFont;
extern MemLabelId kMemPhysics;
extern MemLabelId kMemPhysics2D;
extern MemLabelId kMemSerialization;
extern MemLabelId kMemInput;
extern MemLabelId kMemIO;
extern MemLabelId kMemIO2;
extern MemLabelId kMemThreadStack;
extern MemLabelId kMemJobScheduler;
extern MemLabelId kMemTextAsset;
extern MemLabelId kMemGarbageCollector;
extern MemLabelId kMemGLib;
extern MemLabelId kMemGLibImage;
extern MemLabelId kMemMono;
extern MemLabelId kMemMonoCode;
extern MemLabelId kMemScriptingNativeRuntime;
extern MemLabelId kMemBaseObject;
extern MemLabelId kMemResource;
extern MemLabelId kMemRenderer;
extern MemLabelId kMemTransform;
extern MemLabelId kMemFile;
extern MemLabelId kMemNetwork;
extern MemLabelId kMemWebCam;
extern MemLabelId kMemProfiler;
extern MemLabelId kMemMemoryProfiler;
extern MemLabelId kMemMemoryProfilerString;
extern MemLabelId kMemCulling;
extern MemLabelId kMemSkinning;
extern MemLabelId kMemTerrain;
extern MemLabelId kMemTerrainPhysics;
extern MemLabelId kMemShadow;
extern MemLabelId kMemSTL;
extern MemLabelId kMemString;
extern MemLabelId kMemStaticString;
extern MemLabelId kMemDynamicArray;
extern MemLabelId kMemUTF16String;
extern MemLabelId kMemUtility;
extern MemLabelId kMemCurl;
extern MemLabelId kMemPoolAlloc;
extern MemLabelId kMemAI;
extern MemLabelId kMemAssetServerCache;
extern MemLabelId kMemTypeTree;
extern MemLabelId kMemScriptManager;
extern MemLabelId kMemSubstance;
extern MemLabelId kMemSprites;
extern MemLabelId kMemGI;
extern MemLabelId kMemVnet;
extern MemLabelId kMemClusterRenderer;
extern MemLabelId kMemClusterInput;
extern MemLabelId kMemDirector;
extern MemLabelId kMemGPUMemory;
extern MemLabelId kMemCloudService;
extern MemLabelId kMemWebRequest;
extern MemLabelId kMemVR;
extern MemLabelId kMemSceneManager;
extern MemLabelId kMemEditorGui;
extern MemLabelId kMemEditorUtility;
extern MemLabelId kMemVersionControl;
extern MemLabelId kMemUndoBuffer;
extern MemLabelId kMemUndo;
extern MemLabelId kMemAssetDatabase;
extern MemLabelId kMemStreamingManager;
extern MemLabelId kMemPreviewImage;
extern MemLabelId kMemAssetImporter;
extern MemLabelId kMemFBXImporter;
extern MemLabelId kMemEditorGi;
extern MemLabelId kMemYaml;
extern MemLabelId kMemCADImporter;
extern MemLabelId kMemVezodConnect;
extern MemLabelId kMemTempAlloc;
extern MemLabelId kMemWebViewCallback;
extern MemLabelId kMemTempJobAlloc;
extern MemLabelId kMemTempOverflow;
extern MemLabelId kMemPS3VideoMemory;
extern MemLabelId kMemPS3RingBuffers;
extern MemLabelId kMemPS3RSXBuffers;
extern MemLabelId kMemPS3DelayedRelease;
extern MemLabelId kMemPSP2GXMBuffers;
extern MemLabelId kMemPSP2GXMVertexData;
extern MemLabelId kMemPS4ShaderUcode;
extern MemLabelId kMemWinRTTLS;
extern MemLabelId kMemXboxOneGpuMemory;
extern MemLabelId kMemGIS;
extern MemLabelId kMemWiiUMP4;
extern MemLabelId kMemCafeOSDynLoad;
extern MemLabelId kMemInvalidAlloc;
extern MemLabelId kMemSketchUp;

// Label names, indexed by label number ("Custom" is printed above 114).
extern const char* const MemLabelName[kMemLabelCount];

// Fills the label constants; also done by the first GetMemoryManager call.
void InitializeMemoryLabels();
