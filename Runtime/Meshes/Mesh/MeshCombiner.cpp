/*
 * Combines submeshes of several meshes into one in two passes, vertices first and 16-bit indices
 * second. CombineMeshes filters the instances, refuses totals that would not fit and runs both
 * passes over the same filtered list, so that the running offset of the index pass lands on the
 * vertices the first pass wrote. The vertex pass sizes the target from the union of the instances'
 * channels, then gathers each channel whole, in list order. Indices must come second, because the
 * target checks them against its current vertex count.
 */
#include "Runtime/Meshes/Mesh/MeshCombiner.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Strings/Format.h"

namespace
{
// Used for UV sets 0 and 3, for which an instance carries no scale and offset.
const Vector4f kNoScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);

// The comparison is exact: (1, 1, 0, 0) alone counts as no change, while (1, 1, 0.5, 0) already
// counts as a scale and offset.
bool IsScaleOffset(const Vector4f& v) { return !(v.x == 1.0f && v.y == 1.0f && v.z == 0.0f && v.w == 0.0f); }

// Relies on the texture coordinate channels being numbered in a row from kShaderChannelTexCoord0.
ShaderChannel TexCoord(int set) { return static_cast<ShaderChannel>(kShaderChannelTexCoord0 + set); }

// A null mesh answers 0, the same as a missing channel, so callers can pass optional streams
// without checking them first.
int ChannelDimension(const Mesh* mesh, ShaderChannel channel) { return mesh == nullptr ? 0 : mesh->GetVertexData().GetChannel(channel).dimension; }

// The mesh an instance takes a channel from: its additional streams when they
// have it.
const Mesh& ChannelSource(const CombineInstance& instance, ShaderChannel channel)
{
    // The choice is made per channel, so one instance can take its positions from its mesh and its
    // colours from the streams.
    if (ChannelDimension(instance.additionalVertexStreams, channel) != 0)
        return *instance.additionalVertexStreams;
    return *instance.mesh;
}

uint32_t InstanceChannels(const CombineInstance& instance)
{
    uint32_t mask = instance.mesh->GetAvailableChannels();
    if (instance.additionalVertexStreams != nullptr)
        mask |= instance.additionalVertexStreams->GetAvailableChannels();
    return mask;
}

// One channel of every valid instance, one after the other: taken from the
// instance's source of the channel and then changed (instance, its values,
// their count) when the source has it, else the default.
template<class T, class Change>
std::vector<T> GatherChannel(const std::vector<const CombineInstance*>& valid, uint32_t total, ShaderChannel channel, void (Mesh::*extract)(T*) const,
                             const T& missing, Change change)
{
    // Filling with the default first means that an instance whose source lacks the channel needs
    // no further work.
    std::vector<T> values(total, missing);
    uint32_t first = 0;
    for (const CombineInstance* instance : valid)
    {
        // The count comes from the mesh even when the values come from the streams.
        // IsValidCombineInstance has made the two counts equal, which matters here because extract
        // gets a bare pointer without a length.
        const uint32_t n = instance->mesh->GetVertexCount();
        const Mesh& source = ChannelSource(*instance, channel);
        if (source.GetAvailableChannels() & (1u << channel))
        {
            (source.*extract)(values.data() + first);
            change(*instance, values.data() + first, n);
        }
        // Advances past instances without the channel too; otherwise later values would slip onto
        // the wrong vertices. With vertex counts 4, 3 and 5 the instances start at 0, 4 and 7 in
        // every channel.
        first += n;
    }
    return values;
}

// How a matrix turns normals or tangents: by its inverse transpose (normals)
// or itself (tangents) renormalised under non-uniform scale, divided by the
// scale under uniform scale, as it is otherwise.
struct DirectionTransform
{
    Matrix3x3f matrix;
    // Set when the length of a turned vector depends on its direction, so that no single factor
    // could restore it.
    bool normalize = false;

    DirectionTransform(const Matrix4x4f& transform, bool forNormals) : matrix(transform)
    {
        // Take a scale of (2, 1, 1), the normal (0.6, 0.8, 0) and the tangent (0.8, -0.6, 0). The
        // inverse transpose turns the normal into (0.3, 0.8, 0) and the matrix turns the tangent
        // into (1.6, -0.6, 0); their dot product is 0.48 - 0.48 = 0, so they stay perpendicular.
        // The matrix itself would give the normal (1.2, 0.8, 0), which is not perpendicular to the
        // surface any more.
        const TransformType type = ComputeTransformType(transform, 0.00001f);
        if (type & kNonUniformScaleTransform)
        {
            // A singular matrix inverts to zeros; its directions then become (0, 0, 0).
            if (forNormals)
                matrix.InvertTranspose();
            // Applies to tangents as well, whose matrix is left as it is under non-uniform scale.
            normalize = true;
        }
        else if (type & kUniformScaleTransform)
            matrix *= 1.0f / ComputeUniformScale(transform);
    }

    Vector3f Apply(const Vector3f& v) const
    {
        const Vector3f turned = matrix.MultiplyVector3(v);
        // Under uniform scale the constructor has already divided the scale out of the matrix, so
        // a vector keeps the length it came with and no square root is spent per vertex.
        if (!normalize)
            return turned;
        const float length = Magnitude(turned);
        // The threshold keeps a vanishing vector from being divided by almost zero, which would
        // give huge or undefined components.
        return length > 0.00001f ? turned / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
};
}  // namespace

bool IsValidCombineInstance(const CombineInstance& instance)
{
    // The null test has to come first, since the later tests all read through the mesh pointer.
    if (instance.mesh == nullptr || !instance.mesh->HasVertexData())
        return false;
    if (instance.subMeshIndex < 0 || instance.subMeshIndex >= instance.mesh->GetSubMeshCount())
        return false;
    // Channels from mesh and streams are written into the same run of target vertices, so
    // differing counts could not be laid side by side.
    return instance.additionalVertexStreams == nullptr || instance.additionalVertexStreams->GetVertexCount() == instance.mesh->GetVertexCount();
}

void CombineMeshVerticesForStaticBatching(const CombineInstance* instances, size_t count, const char* name, Mesh& target, bool useMatrices)
{
    // Holds pointers into the caller's array, in its order. Every channel and the skin walk this
    // one list, which is what keeps their vertex numbering in step.
    std::vector<const CombineInstance*> valid;
    for (size_t i = 0; i < count; ++i)
        if (IsValidCombineInstance(instances[i]))
            valid.push_back(&instances[i]);

    // The union of the channels, UV dimensions, bind poses and whether any skin.
    uint32_t total = 0, bindPoseTotal = 0;
    // Positions are in the mask from the start, so the target has a position channel even when no
    // instance is valid.
    uint32_t mask = kShaderChannelMaskVertex;
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    bool skinned = false;
    for (const CombineInstance* instance : valid)
    {
        total += instance->mesh->GetVertexCount();
        uint32_t channels = InstanceChannels(*instance);
        // Widths are read from the source chosen for each set, so the streams' width counts
        // wherever they provide that set.
        int dimensions[4];
        for (int k = 0; k < 4; ++k)
            dimensions[k] = ChannelDimension(&ChannelSource(*instance, TexCoord(k)), TexCoord(k));
        if (channels & kShaderChannelMaskTexCoord0)
        {
            // Without a second UV set of its own, the instance's lightmap coordinates are to be
            // the first set, scaled and offset. The channel has to be announced here, or the
            // target might have no room for the result. An instance that has the set, or leaves
            // the scale and offset at (1, 1, 0, 0), adds nothing.
            if (!(channels & kShaderChannelMaskTexCoord1) && IsScaleOffset(instance->lightmapScaleOffset))
            {
                channels |= kShaderChannelMaskTexCoord1;
                dimensions[1] = dimensions[0];
            }
            // The same derivation for the third UV set, from the realtime lightmap's scale and
            // offset.
            if (!(channels & kShaderChannelMaskTexCoord2) && IsScaleOffset(instance->realtimeLightmapScaleOffset))
            {
                channels |= kShaderChannelMaskTexCoord2;
                dimensions[2] = dimensions[0];
            }
        }
        mask |= channels;
        for (int k = 0; k < 4; ++k)
        {
            // A reference into the layout: the widest source decides, so an instance with 4
            // components next to one with 2 gives a set of 4.
            uint8_t& dimension = layout.channels[TexCoord(k)].dimension;
            dimension = static_cast<uint8_t>(std::max<int>(dimension, dimensions[k]));
        }
        bindPoseTotal += static_cast<uint32_t>(instance->mesh->GetBindposes().size());
        // One instance with both bone weights and bind poses is enough to give the whole combined
        // mesh a skin; weights or poses alone do not.
        skinned = skinned || (!instance->mesh->GetBoneWeights().empty() && !instance->mesh->GetBindposes().empty());
    }
    // Makes each set at least as wide as the one before it, because a missing set is filled from a
    // lower one below and must not lose components. Widths 3, 2, 0, 2 become 3, 3, 3, 3. Going
    // upwards carries a width through all later sets.
    for (int k = 1; k < 4; ++k)
    {
        uint8_t& dimension = layout.channels[TexCoord(k)].dimension;
        dimension = std::max(dimension, layout.channels[TexCoord(k - 1)].dimension);
    }

    // Everything needed from the instances' layout has been collected by now; from here on the
    // target's old contents are gone, so it must not be one of the sources.
    target.Clear(true);
    target.ResizeVertices(total, mask, mask, layout);
    target.SetName(name);

    // Each channel is gathered whole, then set at once.
    auto unchanged = [](const CombineInstance&, void*, uint32_t) {};
    const std::vector<Vector3f> positions = GatherChannel(valid, total, kShaderChannelVertex, &Mesh::ExtractVertexArray, Vector3f(0.0f, 0.0f, 0.0f),
                                                          [useMatrices](const CombineInstance& instance, Vector3f* values, uint32_t n) {
                                                              // Without matrices the positions are taken over as
                                                              // they are, for instances that already share one
                                                              // space.
                                                              if (useMatrices)
                                                                  for (uint32_t v = 0; v < n; ++v)
                                                                      values[v] = instance.transform.MultiplyPoint3(values[v]);
                                                          });
    target.SetVertices(positions.data(), total);
    if (mask & kShaderChannelMaskNormal)
    {
        const std::vector<Vector3f> normals = GatherChannel(valid, total, kShaderChannelNormal, &Mesh::ExtractNormalArray, Vector3f(0.0f, 1.0f, 0.0f),
                                                            [useMatrices](const CombineInstance& instance, Vector3f* values, uint32_t n) {
                                                                if (!useMatrices)
                                                                    return;
                                                                // Built once per instance, as classifying and
                                                                // inverting the matrix would be wasteful for each
                                                                // vertex.
                                                                const DirectionTransform turn(instance.transform, true);
                                                                for (uint32_t v = 0; v < n; ++v)
                                                                    values[v] = turn.Apply(values[v]);
                                                            });
        target.SetNormals(normals.data(), total);
    }
    if (mask & kShaderChannelMaskTangent)
    {
        const std::vector<Vector4f> tangents = GatherChannel(valid, total, kShaderChannelTangent, &Mesh::ExtractTangentArray, Vector4f(1.0f, 0.0f, 0.0f, 1.0f),
                                                             [useMatrices](const CombineInstance& instance, Vector4f* values, uint32_t n) {
                                                                 if (!useMatrices)
                                                                     return;
                                                                 // Tangents lie in the surface and so follow the
                                                                 // matrix itself, not its inverse transpose. Only x,
                                                                 // y and z are turned; w is carried over.
                                                                 const DirectionTransform turn(instance.transform, false);
                                                                 for (uint32_t v = 0; v < n; ++v)
                                                                     values[v] = Vector4f(turn.Apply(values[v].xyz()), values[v].w);
                                                             });
        target.SetTangents(tangents.data(), total);
    }

    uint32_t first = 0;
    for (int k = 0; k < 4; ++k)
    {
        // A set that no instance has or derives is left out of the target altogether.
        if (!(mask & (1u << TexCoord(k))))
            continue;
        const int dimension = layout.channels[TexCoord(k)].dimension;
        // Zeros remain wherever an instance has no usable UV set, or fewer components than the
        // combined set.
        std::vector<float> uvs(size_t(total) * dimension, 0.0f);
        std::vector<float> own;
        first = 0;
        for (const CombineInstance* instance : valid)
        {
            const uint32_t n = instance->mesh->GetVertexCount();
            // The source is settled for set k first, and the search for a lower set then stays
            // within that one mesh.
            const Mesh& source = ChannelSource(*instance, TexCoord(k));
            // The highest UV set up to k that the source has.
            int set = k;
            while (set > 0 && ChannelDimension(&source, TexCoord(set)) == 0)
                --set;
            // A source with 2 components in a combined set of 4 copies 2 floats to the start of
            // each group of 4 and leaves the other two at 0. The minimum also keeps a copy from
            // running into the next vertex.
            const int stored = std::min(ChannelDimension(&source, TexCoord(set)), dimension);
            if (stored > 0)
            {
                own.resize(size_t(n) * stored);
                source.ExtractUvArray(set, own.data(), stored);
                for (uint32_t v = 0; v < n; ++v)
                    std::copy_n(&own[size_t(v) * stored], stored, &uvs[size_t(first + v) * dimension]);
            }
            // Only sets 1 and 2 have a scale and offset. They apply to a set the instance had
            // already as well as to one filled from a lower set.
            const Vector4f& scaleOffset = k == 1 ? instance->lightmapScaleOffset : (k == 2 ? instance->realtimeLightmapScaleOffset : kNoScaleOffset);
            // The loop steps in pairs of floats, so it runs for two-component sets alone. With
            // (0.5, 0.5, 0.5, 0) the coordinate (1, 1) becomes (1, 0.5), in the right half of the
            // texture.
            if (dimension == 2 && IsScaleOffset(scaleOffset))
                for (uint32_t v = first; v < first + n; ++v)
                {
                    float* uv = &uvs[size_t(v) * 2];
                    uv[0] = uv[0] * scaleOffset.x + scaleOffset.z;
                    uv[1] = uv[1] * scaleOffset.y + scaleOffset.w;
                }
            first += n;
        }
        target.SetUv(k, uvs.data(), dimension, total);
    }

    if (mask & kShaderChannelMaskColor)
    {
        // Names the signature of ExtractColorArray that is meant, the one writing ColorRGBA32
        // values.
        typedef void (Mesh::*ExtractColors)(ColorRGBA32*) const;
        const std::vector<ColorRGBA32> colors = GatherChannel(valid, total, kShaderChannelColor, static_cast<ExtractColors>(&Mesh::ExtractColorArray),
                                                              ColorRGBA32(255, 255, 255, 255), unchanged);
        target.SetColors(colors.data(), total);
        target.SwizzleVertexColorsIfNeeded(true);
    }

    if (skinned)
    {
        // Vertices of instances without weights keep zeroed influences, so they add no weight to
        // any bone.
        std::vector<BoneInfluence> skin(total, BoneInfluence{});
        std::vector<Matrix4x4f> bindPoses(bindPoseTotal);
        std::vector<uint32_t> hashes(bindPoseTotal, 0);
        uint32_t poseOffset = 0;
        first = 0;
        for (const CombineInstance* instance : valid)
        {
            const Mesh& mesh = *instance->mesh;
            const uint32_t n = mesh.GetVertexCount();
            const dynamic_array<BoneInfluence>& weights = mesh.GetBoneWeights();
            // Bounded by both counts, since an unskinned instance has no weights at all and must
            // still fill its place.
            for (uint32_t v = 0; v < n && v < weights.size(); ++v)
            {
                skin[first + v] = weights[v];
                // Bone indices count within their own mesh, so they move up by the bind poses
                // placed before it. If the first mesh has 3 poses, bone 1 of the second becomes
                // bone 4.
                for (int b = 0; b < 4; ++b)
                    skin[first + v].boneIndex[b] += static_cast<int32_t>(poseOffset);
            }
            const dynamic_array<Matrix4x4f>& poses = mesh.GetBindposes();
            std::copy(poses.begin(), poses.end(), bindPoses.begin() + poseOffset);
            // Hashes are taken only when there is one for each pose; otherwise this instance's
            // entries stay 0 and later instances still line up.
            if (mesh.GetBoneNameHashes().size() == poses.size())
                std::copy(mesh.GetBoneNameHashes().begin(), mesh.GetBoneNameHashes().end(), hashes.begin() + poseOffset);
            // Grows for instances with poses but no weights too, matching how bindPoseTotal was
            // summed.
            poseOffset += static_cast<uint32_t>(poses.size());
            first += n;
        }
        target.SetBoneWeights(skin.data(), total);
        target.SetBindposes(bindPoses.data(), bindPoseTotal);
        target.SetBoneNameHashes(hashes.data(), bindPoseTotal);
        // A mesh holds a single root bone hash, and the first valid instance decides it.
        if (!valid.empty())
            target.SetRootBoneNameHash(valid.front()->mesh->GetRootBoneNameHash());
    }
}

uint32_t ExtractMeshIndices(MeshIndexList& scratch, const CombineInstance& instance, bool useGivenOffset, uint32_t& runningOffset,
                            dynamic_array<uint16_t>& output)
{
    scratch.clear();
    const Mesh& mesh = *instance.mesh;
    if (instance.subMeshIndex < 0 || instance.subMeshIndex >= mesh.GetSubMeshCount())
        return 0;
    // The base is read before the running offset moves on, so it is this instance's first vertex
    // and not the next one's.
    const uint32_t base = useGivenOffset ? instance.vertexOffset : runningOffset;
    runningOffset += mesh.GetVertexCount();
    // Strips and quads arrive here already expanded into plain triangles; a submesh of lines or
    // points logs an error and leaves the list empty.
    mesh.GetTriangles(scratch, instance.subMeshIndex);
    const uint32_t count = static_cast<uint32_t>(scratch.size());
    // A mirroring matrix turns every triangle inside out: reverse them back.
    const bool mirrored = Matrix3x3f(instance.transform).GetDeterminant() < 0.0f;
    // Output may already hold earlier instances' triangles, so writing starts behind them.
    const size_t start = output.size();
    output.resize_uninitialized(start + count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Reading the whole list backwards flips each triangle and also reverses their order: (0,
        // 1, 2, 2, 1, 3) becomes (3, 1, 2, 2, 1, 0).
        const uint32_t index = scratch[mirrored ? count - 1 - i : i];
        // The sum has to stay below 65536: 65530 + 10 would wrap to vertex 4. CombineMeshes limits
        // the total for this reason; a caller using the index pass directly must do so itself.
        output[start + i] = static_cast<uint16_t>(base + index);
    }
    return count;
}

void CombineMeshIndicesForStaticBatching(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useGivenOffsets)
{
    MeshIndexList scratch;
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    uint32_t runningOffset = 0;
    // When merging, the indices of all instances collect in one list and are set once, since
    // setting a submesh replaces its run.
    if (mergeSubMeshes)
    {
        target.SetSubMeshCount(1);
        for (size_t i = 0; i < count; ++i)
            if (instances[i].mesh != nullptr)
                ExtractMeshIndices(scratch, instances[i], useGivenOffsets, runningOffset, indices);
        target.SetIndicesComplex(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, Mesh::k16BitIndices);
        return;
    }
    // Null entries count too, so that submesh i keeps belonging to instance i.
    target.SetSubMeshCount(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
    {
        if (instances[i].mesh == nullptr)
            continue;
        // The list starts afresh for each submesh, while runningOffset carries on across all of
        // them.
        indices.clear();
        ExtractMeshIndices(scratch, instances[i], useGivenOffsets, runningOffset, indices);
        target.SetIndicesComplex(indices.data(), static_cast<uint32_t>(indices.size()), static_cast<int>(i), kPrimitiveTriangles, Mesh::k16BitIndices);
    }
}

void CombineMeshes(const CombineInstance* instances, size_t count, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    if (!target.CanAccessFromScript())
    {
        ErrorString(Format("Cannot combine into mesh that does not allow access: %s", target.GetName()).c_str());
        return;
    }
    std::vector<CombineInstance> accepted;
    // Summed in 64 bits so that the total cannot wrap round and slip under the limit.
    uint64_t vertices = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& instance = instances[i];
        if (instance.mesh == nullptr)
        {
            WarningString(Format("Combine mesh instance %zu is null.", i).c_str());
            continue;
        }
        // Ends the call instead of skipping the entry: the vertex pass clears the target before it
        // reads any source, which would destroy this input. The target has not been touched yet.
        if (instance.mesh == &target)
        {
            ErrorString(Format("Cannot combine into a mesh that is also in the CombineInstances input: %s", target.GetName()).c_str());
            return;
        }
        if (instance.subMeshIndex < 0 || instance.subMeshIndex >= instance.mesh->GetSubMeshCount())
        {
            WarningString(Format("Submesh index %d is invalid for mesh %s.", instance.subMeshIndex, instance.mesh->GetName()).c_str());
            continue;
        }
        if (!instance.mesh->CanAccessFromScript())
        {
            WarningString(Format("Cannot combine mesh that does not allow access: %s", instance.mesh->GetName()).c_str());
            continue;
        }
        if (instance.mesh->GetVertexCount() == 0)
            continue;
        // What is left for this test is a mesh without vertex data, or streams with another vertex
        // count.
        if (!IsValidCombineInstance(instance))
        {
            WarningString(Format("Cannot combine mesh: %s", instance.mesh->GetName()).c_str());
            continue;
        }
        // Left-out entries leave no gap: without merging, inputs A, null, B give submesh 0 from A
        // and submesh 1 from B.
        accepted.push_back(instance);
        vertices += instance.mesh->GetVertexCount();
    }
    if (vertices > Mesh::kMaxVertexCount)
    {
        ErrorString(Format("Cannot combine meshes into %s: %llu vertices in all, more than the %u a mesh holds with 16-bit indices.", target.GetName(),
                           static_cast<unsigned long long>(vertices), Mesh::kMaxVertexCount)
                        .c_str());
        return;
    }
    const std::string name = target.GetName();   // the pass renames the target with it
    CombineMeshVerticesForStaticBatching(accepted.data(), accepted.size(), name.c_str(), target, useMatrices);
    // Running offsets match the vertex pass only because every accepted instance is valid and so
    // contributed its vertices there.
    CombineMeshIndicesForStaticBatching(accepted.data(), accepted.size(), target, mergeSubMeshes, false);
    target.RecalculateBounds();
    target.UpdateVertexFormat();
}
