// Engine-provided shader values by their fixed names: per-object matrices, built-in
// matrices, vectors and textures. Program reflection classifies each uniform it
// finds with the lookups here; devices and render loops write the current values
// into the BuiltinShaderParamValues every device carries.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Shaders/TexEnv.h"

enum BuiltinShaderInstanceMatrixParam : int32_t
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV = 1,
    kShaderInstanceMatM = 2,
    kShaderInstanceMatInvM = 3,
    kShaderInstanceMatTransMV = 4,
    kShaderInstanceMatInvTransMV = 5,
    kShaderInstanceMatCount = 6
};

enum BuiltinShaderMatrixParam : int32_t
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
    kShaderMatWorldToCamera = 3,
    kShaderMatCameraToWorld = 4,
    kShaderMatWorldToShadow = 5,   // 5..8: the four cascades
    kShaderMatLightmapMatrix = 9,
    kShaderMatProjector = 10,
    kShaderMatProjectorDistance = 11,
    kShaderMatProjectorClip = 12,
    kShaderMatGUIClip = 13,
    kShaderMatLight = 14,
    kShaderMatCameraProjection = 15,
    kShaderMatCameraInvProjection = 16,
    kShaderMatCount = 17
};

// The vectors whose index the device layer itself uses; the full list of 116 is
// in the name table.
enum BuiltinShaderVectorParam : int32_t
{
    kShaderVecLightPosition0 = 8,     // 8..15: x starts at 1
    kShaderVecProjectionParams = 38,
    kShaderVecLODFade = 60,
    kShaderVecCount = 116
};

enum BuiltinShaderTexEnvParam : int32_t
{
    kShaderTexEnvCount = 24
};

// Builds the four name lookups once; later calls do nothing. Cleanup frees them.
void InitializeBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// True and the index when the name equals an entry of that lookup (synonyms give
// their target index); false leaves the index untouched. The lookups are built on
// first use when InitializeBuiltinShaderParamNames has not run.
bool IsShaderInstanceMatrixParam(const char* name, int* index = nullptr);
bool IsVectorBuiltinParam(const char* name, int* index = nullptr);
bool IsMatrixBuiltinParam(const char* name, int* index = nullptr);
bool IsTexEnvBuiltinParam(const char* name, int* index = nullptr);
// Equals one of the seven array base names ("vezod_LightColor", ...).
bool IsBuiltinArrayName(const char* name);

// The table names; null for an index outside the table.
const char* GetShaderInstanceMatrixParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);

// The current built-in values every device carries.
class BuiltinShaderParamValues
{
public:
    // Every vector and matrix zero, except x = 1 for the eight light positions;
    // every texture record the default one (dimension 0, required dimension any).
    BuiltinShaderParamValues();

    const Vector4f& GetVectorParam(BuiltinShaderVectorParam param) const { return m_Vectors[param]; }
    Vector4f& GetWritableVectorParam(BuiltinShaderVectorParam param) { return m_Vectors[param]; }
    void SetVectorParam(BuiltinShaderVectorParam param, const Vector4f& value) { m_Vectors[param] = value; }
    const Matrix4x4f& GetMatrixParam(BuiltinShaderMatrixParam param) const { return m_Matrices[param]; }
    Matrix4x4f& GetWritableMatrixParam(BuiltinShaderMatrixParam param) { return m_Matrices[param]; }
    void SetMatrixParam(BuiltinShaderMatrixParam param, const Matrix4x4f& value) { m_Matrices[param] = value; }
    const Rizuzev::TexEnv& GetTexEnvParam(int index) const { return m_TexEnvs[index]; }
    Rizuzev::TexEnv& GetWritableTexEnvParam(int index) { return m_TexEnvs[index]; }

private:
    Vector4f m_Vectors[kShaderVecCount];
    Matrix4x4f m_Matrices[kShaderMatCount];
    Rizuzev::TexEnv m_TexEnvs[kShaderTexEnvCount];
};

// Where one GPU program expects each of the six per-object matrices.
struct BuiltinShaderParamIndices
{
    struct MatrixParamData
    {
        int32_t gpuIndex = -1;       // -1 when the program does not use it
        uint16_t rows = 0;
        uint16_t cols = 0;
        int32_t cbID = 0;            // constant-buffer identifier
    };

    MatrixParamData mat[kShaderInstanceMatCount];

    // When the name is an instance matrix, stores the four values in its entry.
    bool CheckMatrixParam(const char* name, int gpuIndex, int rows, int cols, int cbID);
};
