// vezod-meshtool demo: builds meshes through the mesh API and prints what the
// mesh makes of them (vertex layouts before and after bone weights, a strip and
// a quads submesh with their triangles and upload lists, bounds, recalculated
// normals, skin caches and bone boxes, one blend-shape channel at several
// weights) and, at the end, the log: the messages a user of the mesh received
// and the errors the refused edits logged, in order. The text is compared with
// a golden file; no graphics device is involved.
//
// vezod-meshtool geometry: combines two generated grids (one mirrored), then
// prints the vertex cache misses per triangle of their shuffled, optimised and
// worst orders, the vertices after renumbering by first use, and what welding
// at tolerance 0 keeps.
//
// vezod-meshtool dump <object bytes> [swapped]: reads one stored mesh (the
// bytes of the object, in the file's byte order) and prints what was read.
// vezod-meshtool write <object bytes> <out> [swapped]: reads it and writes it
// again in native byte order.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Meshes/Mesh/MeshCombiner.h"
#include "Runtime/Meshes/Mesh/MeshOptimizer.h"
#include "Runtime/Meshes/Vertex/VertexDataWeld.h"
#include "Runtime/Meshes/Skinning/SkinMeshInfo.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TransferInstructionFlags.h"

// Exercises a mesh class from the command line: main picks one of four modes, starts the engine
// services once, runs the mode's function and cleans up with its result as exit status.
// StartRuntime has to come before the first Object::Produce, because it registers the classes and
// installs the message and log handlers. The demo steps share one six-vertex mesh and run in a
// fixed order, since later steps read the submeshes, normals and shapes that earlier ones left on
// it. Results go straight to standard output through Line, while messages and errors gather in
// s_Log and come out after the meshes are gone.
constexpr ClassIDType kMeshToolUserClassID = static_cast<ClassIDType>(302);

// A user of the demo's meshes: it hears the mesh messages.
class MeshToolUser : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(MeshToolUser, EditorExtension)

public:
    // The node is bound to this object for its whole life; RunDemo hands it to the mesh, which
    // then counts this object among its users.
    MeshToolUser(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode), node(this) {}
    UserListNode node;
};

VEZOD_IMPLEMENT_OBJECT_CLASS(MeshToolUser, kObjectClassFlagsNone)

namespace
{
    // One list for both kinds of entry, appended by UserHears and RecordLogEntry, so that messages
    // and errors keep their order relative to each other.
    std::vector<std::string> s_Log;

    // The attribute lets the compiler check the arguments against the format: the format is
    // parameter 1 and the values start at parameter 2.
    void Line(const char* format, ...) __attribute__((format(printf, 1, 2)));
    void Line(const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        vprintf(format, args);
        va_end(args);
        printf("\n");
    }

    std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
    std::string Text(const char* format, ...)
    {
        // vsnprintf cuts longer text to 511 characters and a terminator, so a caller with text of
        // open length should append pieces, as RunDump does for vertices and matrices.
        char buffer[512];
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        return buffer;
    }

    std::string V3(const Vector3f& v) { return Text("(%.4f, %.4f, %.4f)", v.x, v.y, v.z); }

    void UserHears(void* receiver, int messageID, MessageData& data)
    {
        // The payload is read as a mesh only when its type says so; a message that carries
        // something else is logged with "?" for the name.
        const Mesh* mesh = data.type == kMeshClassID ? data.GetPointer<Mesh>() : nullptr;
        s_Log.push_back(Text("message %s from \"%s\"", Vezod::GameObject::GetMessageHandler().MessageIDToName(messageID),
                             mesh != nullptr ? mesh->GetName() : "?"));
        (void)receiver;
    }

    // Errors go to the demo's log instead of the console, without file and line.
    bool RecordLogEntry(LogType type, const char* format, va_list args)
    {
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        std::string text = buffer;
        // Trailing newlines are removed so that an entry takes one line when PrintLog adds its
        // own.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        // Warnings and plain messages are dropped here; the three error kinds share one prefix in
        // the log.
        if (type == LogType_Error || type == LogType_Assert || type == LogType_Exception)
            s_Log.push_back("error " + text);
        return true;
    }
    bool KeepOffTheConsole(LogType, const char*, va_list) { return false; }

    const char* FormatName(uint8_t format)
    {
        // The names stand in the order of the format values, one for each value below
        // kChannelFormatCount. A new format needs a new name here, or the lookup would run past
        // the table.
        static const char* const kNames[] = {"Float", "Float16", "Color", "Byte", "UInt32"};
        return format < kChannelFormatCount ? kNames[format] : "?";
    }

    const char* TopologyName(GfxPrimitiveType topology)
    {
        static const char* const kNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
        // Both ends are checked because the value can come from a stored mesh, where nothing has
        // limited it to the known topologies.
        return topology >= 0 && topology < kPrimitiveTypeCount ? kNames[topology] : "?";
    }

    std::string ChannelList(uint32_t mask)
    {
        std::string names;
        // Bit c of the mask stands for channel c, so a mask of 0x5 lists the names of channels 0
        // and 2 with one space between them.
        for (int c = 0; c < kShaderChannelCount; ++c)
            if (mask & (1u << c))
                names += std::string(names.empty() ? "" : " ") + kShaderChannelNames[c];
        return names.empty() ? "none" : names;
    }

    void PrintLayout(const char* title, const Mesh& mesh)
    {
        const VertexData& data = mesh.GetVertexData();
        Line("== %s", title);
        Line("  %u vertices, %u bytes, channels %s", data.GetVertexCount(), data.GetDataSize(), ChannelList(data.GetChannelMask()).c_str());
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = data.GetStream(s);
            // A stream without channels holds no vertex data, so its offset and stride would tell
            // the reader nothing.
            if (stream.channelMask == 0)
                continue;
            Line("  stream %d: offset %u, stride %u", s, stream.offset, stream.stride);
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                const ChannelInfo& channel = data.GetChannel(static_cast<ShaderChannel>(c));
                // A channel is listed under the stream whose mask contains it, which shows how the
                // channels are interleaved: the offset is within one vertex of that stream, not
                // within the whole buffer.
                if ((stream.channelMask & (1u << c)) != 0)
                    Line("    %-9s offset %2u  %s x %u", kShaderChannelNames[c], channel.offset, FormatName(channel.format), channel.dimension);
            }
        }
    }

    std::string IndexList(const MeshIndexList& indices, bool triangles)
    {
        std::string text;
        for (size_t i = 0; i < indices.size(); ++i)
        {
            // Every third index closes the previous group and opens the next, so 0 1 2 2 1 3
            // becomes "(0 1 2) (2 1 3)". The last bracket is added after the loop, and an empty
            // list gives empty text without brackets.
            if (triangles && i % 3 == 0)
                text += i == 0 ? "(" : ") (";
            else if (i != 0)
                text += " ";
            text += std::to_string(indices[i]);
        }
        return triangles && !indices.empty() ? text + ")" : text;
    }

    // A band of six vertices, two rows of three, with normals, colours and UVs.
    void FillBand(Mesh& mesh)
    {
        // Vertices 2k and 2k + 1 form the column at x = k, the even one at y = 0 and the odd one
        // at y = 1. The top edge rises to z = 0.5 and 1, which gives the bounds a depth and makes
        // the recalculated normals differ from the flat ones below.
        const Vector3f positions[6] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0.5f}, {2, 0, 0}, {2, 1, 1}};
        const Vector3f normals[6] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const ColorRGBA32 colors[6] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
        const Vector2f uvs[6] = {{0, 0}, {0, 1}, {0.5f, 0}, {0.5f, 1}, {1, 0}, {1, 1}};
        // Positions go first because they set the vertex count; the arrays that follow have to
        // bring the same six entries. DemoRefusals shows what a UV array of another length leads
        // to.
        mesh.SetVertices(positions, 6);
        mesh.SetNormals(normals, 6);
        mesh.SetColors(colors, 6);
        mesh.SetUv(0, uvs, 6);
    }

    void DemoSubmeshes(Mesh& mesh)
    {
        Line("== Submeshes: a strip over the band, and its two quads wound the same way");
        // Both submeshes have to exist before SetIndices can address them by number.
        mesh.SetSubMeshCount(2);
        // A strip of n indices makes n - 2 triangles, so these six make four.
        const uint16_t strip[6] = {0, 1, 2, 3, 4, 5};
        // Each group of four walks round one cell: 0, 1, 3, 2 visits (0,0), (0,1), (1,1), (1,0),
        // the same turning direction as the strip's first triangle 0, 1, 2. Two quads split into
        // four triangles, as many as the strip has.
        const uint16_t quads[8] = {0, 1, 3, 2, 2, 3, 5, 4};
        mesh.SetIndices(strip, 6, 0, kPrimitiveTriangleStrip);
        mesh.SetIndices(quads, 8, 1, kPrimitiveQuads);
        for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
        {
            const SubMesh& subMesh = mesh.GetSubMesh(s);
            MeshIndexList list;
            mesh.GetIndices(list, s);
            // The vertex range is printed with its last vertex included, hence the - 1: a first
            // vertex of 0 and a count of 6 print as 0..5.
            Line("  submesh %d: %s, first byte %u, %u indices, vertices %u..%u", s, TopologyName(subMesh.topology), subMesh.firstByte,
                 subMesh.indexCount, subMesh.firstVertex, subMesh.firstVertex + subMesh.vertexCount - 1);
            Line("    indices   %s", IndexList(list, false).c_str());
            mesh.GetTriangles(list, s);
            Line("    triangles %s", IndexList(list, true).c_str());
        }
        // This form of GetTriangles takes no submesh number and gathers the triangles of the whole
        // mesh, here 4 + 4 = 8.
        MeshIndexList all;
        mesh.GetTriangles(all);
        Line("  all triangles: %zu; primitives %u, strip and list triangles %u, topology mask 0x%X", all.size() / 3, mesh.GetPrimitiveCount(),
             mesh.CalculateTriangleCount(), mesh.GetTopologyMask());
        // What an upload sends: the mesh's own indices, then the triangle lists.
        dynamic_array<SubMesh> subMeshes(mesh.GetSharedMeshData().m_SubMeshes);
        // The conversion further down changes the submesh records and the index array it is given.
        // It works on copies, so the mesh keeps its strip and its quads for the steps that follow.
        const dynamic_array<uint8_t>& indexBytes = mesh.GetSharedMeshData().m_IndexBuffer;
        dynamic_array<uint16_t> uploaded(kMemTempAlloc);
        // The buffer is counted in bytes and an index takes two, so the 6 + 8 = 14 indices set
        // above are 28 bytes. The new elements can stay uninitialised because the memcpy fills all
        // of them.
        uploaded.resize_uninitialized(indexBytes.size() / 2);
        memcpy(uploaded.data(), indexBytes.data(), uploaded.size() * 2);
        // Afterwards the array also holds the triangle lists, and triangleFirstByte and
        // triangleIndexCount of each copied submesh tell where its own list lies.
        ConvertSubMeshesToTriangles(subMeshes, uploaded);
        MeshIndexList shown(uploaded.begin(), uploaded.end());
        Line("  uploaded indices (%zu): %s", uploaded.size(), IndexList(shown, false).c_str());
        for (int s = 0; s < 2; ++s)
            Line("  submesh %d draws as triangles from byte %u, %u indices", s, subMeshes[s].triangleFirstByte, subMeshes[s].triangleIndexCount);
    }

    void DemoBoundsAndNormals(Mesh& mesh)
    {
        Line("== Bounds");
        // The band spans x 0..2, y 0..1 and z 0..1, so the centre is (1, 0.5, 0.5). Both submeshes
        // use all six vertices and therefore get the same box as the mesh.
        mesh.RecalculateBounds();
        Line("  mesh centre %s, extent %s", V3(mesh.GetBounds().GetCenter()).c_str(), V3(mesh.GetBounds().GetExtent()).c_str());
        for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
            Line("  submesh %d centre %s, extent %s", s, V3(mesh.GetSubMesh(s).localAABB.GetCenter()).c_str(),
                 V3(mesh.GetSubMesh(s).localAABB.GetExtent()).c_str());
        Line("== Normals, recalculated from the triangles");
        // This replaces the normals from FillBand in the vertex data. The blend-shape step later
        // adds its normal deltas to these recalculated ones, so moving this call would change that
        // output too.
        mesh.RecalculateNormals();
        // ExtractNormalArray gets a bare pointer and no length, so the array must already have
        // room for one normal per vertex.
        std::vector<Vector3f> normals(mesh.GetVertexCount());
        mesh.ExtractNormalArray(normals.data());
        for (size_t v = 0; v < normals.size(); ++v)
            Line("  vertex %zu: %s", v, V3(normals[v]).c_str());
    }

    void DemoSkin(Mesh& mesh)
    {
        Line("== Skin: three bones along x");
        Matrix4x4f poses[3];
        for (int b = 0; b < 3; ++b)
            poses[b].SetTranslate(Vector3f(-float(b), 0, 0));
        mesh.SetBindposes(poses, 3);
        BoneInfluence influences[6];
        // Each row adds up to 1. Row 1 has three bones with a tie for second place, and row 3
        // keeps its weight in the last two slots, so the forms with fewer bones cannot be had by
        // just taking the first slots.
        const float weights[6][4] = {{1, 0, 0, 0}, {0.5f, 0.25f, 0.25f, 0}, {0.6f, 0.4f, 0, 0}, {0, 0, 0.5f, 0.5f}, {0.7f, 0.3f, 0, 0}, {1, 0, 0, 0}};
        // These pair with the weights slot by slot. Slots of weight 0 still name a bone from 0 to
        // 2, so every index here is valid for three bones.
        const int bones[6][4] = {{0, 0, 0, 0}, {0, 1, 2, 0}, {1, 0, 0, 0}, {1, 2, 0, 1}, {2, 1, 0, 0}, {2, 0, 0, 0}};
        for (int v = 0; v < 6; ++v)
        {
            // The sizes are those of the source rows, four floats here and four ints below, and
            // both must match the arrays inside BoneInfluence.
            memcpy(influences[v].weight, weights[v], sizeof(weights[v]));
            memcpy(influences[v].boneIndex, bones[v], sizeof(bones[v]));
        }
        mesh.SetBoneWeights(influences, 6);
        // Printed again because adding bone weights changes how the vertex data is divided into
        // streams; the first print in RunDemo is the one to compare it with.
        PrintLayout("Layout with bone weights (skinned streams)", mesh);
        // GetSkinInfluence returns an untyped pointer whose element type depends on the number
        // asked for: pairs of weights and indices for 2, a single bone index per vertex for 1. The
        // cast has to follow that number.
        const BoneInfluence2* two = static_cast<const BoneInfluence2*>(mesh.GetSkinInfluence(2));
        const int32_t* one = static_cast<const int32_t*>(mesh.GetSkinInfluence(1));
        Line("  vertex  two bones                     one bone");
        for (int v = 0; v < 6; ++v)
            Line("  %d       %d:%.4f %d:%.4f            %d", v, two[v].boneIndex[0], two[v].weight[0], two[v].boneIndex[1], two[v].weight[1], one[v]);
        Line("  three bones per vertex: %s", mesh.GetSkinInfluence(3) == nullptr ? "none" : "some");
        // The highest bone index in use is 2, which is in range for three bones and out of range
        // for two.
        Line("  bone indices verified for 3 bones: %s, for 2 bones: %s", mesh.VerifyBoneIndices(3) ? "yes" : "no",
             mesh.VerifyBoneIndices(2) ? "yes" : "no");
        const dynamic_array<MinMaxAABB>& boxes = mesh.GetCachedBonesBounds();
        for (size_t b = 0; b < boxes.size(); ++b)
            Line("  bone %zu box in bind pose: %s .. %s", b, V3(boxes[b].GetMin()).c_str(), V3(boxes[b].GetMax()).c_str());
    }

    void DemoBlendShapes(Mesh& mesh)
    {
        Line("== Blend shape channel \"raise\": frame 0 lifts vertex 3 by 1 at weight 50, frame 1 by 3 at weight 100");
        BlendShapeData shapes;
        // The delta arrays are dense, one entry per mesh vertex, and zero means that the vertex
        // does not move.
        const std::vector<Vector3f> none(6, Vector3f(0, 0, 0));
        std::vector<Vector3f> first = none, second = none;
        // The deltas of both frames are measured from the base mesh, not from the frame before:
        // vertex 3 ends 3 above its base position at weight 100, not 1 + 3.
        first[3] = Vector3f(0, 0, 1);
        second[3] = Vector3f(0, 0, 3);
        second[5] = Vector3f(0, 0, -1);
        std::vector<Vector3f> normals = none;
        normals[3] = Vector3f(0, 1, -1);
        BlendShape frame;
        // Both frames put their deltas into the one shapes.vertices array. The frame variable is
        // filled anew by each call and copied by push_back, so it can be used twice.
        SetBlendShapeVertices(first, {}, {}, shapes.vertices, frame);
        shapes.shapes.push_back(frame);
        SetBlendShapeVertices(second, normals, {}, shapes.vertices, frame);
        shapes.shapes.push_back(frame);
        // Full weights run parallel to the frames, so they must be pushed in the same order: frame
        // 0 is reached at 50 and frame 1 at 100.
        shapes.fullWeights.push_back(50);
        shapes.fullWeights.push_back(100);
        shapes.channels.resize(1);
        // The channel covers two frames starting at frame 0, so both frames belong to "raise".
        InitializeChannel("raise", 0, 2, shapes.channels[0]);
        mesh.SwapBlendShapeData(shapes);
        Line("  frames: %u and %u deltas (normals: %s, %s); channel \"%s\" hash 0x%08X, found at %d", shapes.shapes[0].vertexCount,
             shapes.shapes[1].vertexCount, shapes.shapes[0].hasNormals ? "yes" : "no", shapes.shapes[1].hasNormals ? "yes" : "no",
             GetChannelName(mesh.GetBlendShapeData(), 0), shapes.channels[0].nameHash, GetChannelIndex(mesh.GetBlendShapeData(), "raise"));
        // The box is computed again now that shapes can move vertices out of the old one: at
        // weight 100 vertex 3 stands at z = 0.5 + 3 = 3.5, while the band itself ends at z = 1.
        mesh.RecalculateBounds();
        Line("  bounds with the shapes: centre %s, extent %s", V3(mesh.GetBounds().GetCenter()).c_str(), V3(mesh.GetBounds().GetExtent()).c_str());
        const VertexData& data = mesh.GetVertexData();
        // Only stream 0 is passed through the blend. The reads below count on the normals lying in
        // that stream and on the position coming first in each vertex.
        const uint32_t stride = data.GetStream(0).stride;
        const uint32_t normalOffset = data.GetChannel(kShaderChannelNormal).offset;
        // Room for the whole of stream 0, since the blended vertices keep the stride of the
        // source. Every pass of the loop uses the same buffer.
        std::vector<uint8_t> out(size_t(stride) * data.GetVertexCount());
        // The weights cover each range of the channel: none, below the first frame, exactly on it,
        // between the frames, on the last and beyond it.
        for (float weight : {0.0f, 25.0f, 50.0f, 75.0f, 100.0f, 150.0f})
        {
            // No bones and room for one blend-shape weight, the one set as blendShapeWeights[0]
            // below. The item is released again at the end of each pass.
            SkinMeshInfo* item = SkinMeshInfo::Allocate(0, 1);
            item->inVertices = data.GetStreamDataPtr(0);
            item->inStride = static_cast<int32_t>(stride);
            item->normalOffset = static_cast<int32_t>(normalOffset);
            item->tangentOffset = data.GetChannel(kShaderChannelTangent).offset;
            item->skinNormals = true;
            item->vertexCount = static_cast<int32_t>(data.GetVertexCount());
            item->blendShapeWeights[0] = weight;
            item->blendShapeCount = 1;
            // The item only points at the mesh's shapes and vertices, so the mesh must stay
            // unchanged until ApplyBlendShapes has returned.
            item->blendShapeData = &mesh.GetBlendShapeData();
            ApplyBlendShapes(*item, out.data());
            SkinMeshInfo::Deallocate(item);
            Vector3f p3, n3, p5;
            // The output is a plain byte buffer, so values are copied out with memcpy instead of
            // being read through a cast pointer, which would break the aliasing rules.
            memcpy(&p3, out.data() + 3 * stride, sizeof(p3));
            memcpy(&n3, out.data() + 3 * stride + normalOffset, sizeof(n3));
            memcpy(&p5, out.data() + 5 * stride, sizeof(p5));
            Line("  weight %5.1f: vertex 3 at %s, normal %s; vertex 5 at %s", weight, V3(p3).c_str(), V3(n3).c_str(), V3(p5).c_str());
        }
    }

    void DemoRefusals(Mesh& mesh)
    {
        Line("== Refused edits (their errors are in the log)");
        // 65536 is one more than the largest value 16 bits can hold.
        std::vector<Vector3f> many(65536, Vector3f(0, 0, 0));
        mesh.SetVertices(many.data(), 65536);
        // Seven indices do not divide into whole triangles.
        const uint16_t seven[7] = {0, 1, 2, 3, 4, 5, 0};
        mesh.SetIndices(seven, 7, 0, kPrimitiveTriangles);
        // 70000 is far beyond the six vertices and does not fit 16 bits either; cut to 16 bits it
        // would turn into 4464.
        const uint32_t far[3] = {0, 1, 70000};
        mesh.SetIndices(far, 3, 1, kPrimitiveTriangles);
        // Two UVs for six vertices.
        const Vector2f uvs[2] = {};
        mesh.SetUv(1, uvs, 2);
        mesh.SetVertexData(nullptr, 12, 1, 0, 4);
        // The edit is made on a copy, so the shapes already in the mesh stay as they are. Valid
        // vertex indices run from 0 to 5, which makes 6 the first one out of range.
        BlendShapeData outside = mesh.GetBlendShapeData();
        outside.vertices[0].index = 6;
        Line("  blend shapes naming vertex 6 of 6: %s", mesh.SwapBlendShapeData(outside) ? "taken" : "refused");
        // An untouched mesh still reports the six vertices from FillBand and the 6 + 8 = 14
        // indices from DemoSubmeshes.
        Line("  the mesh still has %u vertices and %u indices", mesh.GetVertexCount(), mesh.GetTotalIndexCount());
    }

    void StartRuntime()
    {
        // The tool's own class joins the list before the classes are initialised, so that Produce
        // can create it like a built-in one.
        RegisterInitializeClassCallback(kMeshToolUserClassID, &MeshToolUser::RegisterClass, nullptr, nullptr, nullptr);
        RegisterAllClasses();
        Object::InitializeAllClasses();
        // The identifiers are set up before handlers are registered for them, and
        // InitializeMessageHandlers comes last, when the registrations are complete.
        Vezod::GameObject::InitializeMessageIdentifiers();
        // The list holds pointers, so the loop works with the global identifiers themselves and
        // not with copies of them.
        for (const MessageIdentifier* message : {&kDidModifyMesh, &kDidModifyBounds, &kDidDeleteMesh})
            Vezod::GameObject::RegisterMessageHandler(kMeshToolUserClassID, *message, UserHears, message->parameterClassId);
        Vezod::GameObject::InitializeMessageHandlers();
        // The log handlers are installed at the end, so whatever the class start-up above logs
        // does not enter s_Log.
        AddCleanLogEntryHandler(RecordLogEntry);
        SetLogEntryHandler(KeepOffTheConsole);
    }

    void StopRuntime()
    {
        // Takes out both handlers that StartRuntime installed. s_Log keeps its entries, so it can
        // be printed before or after this call.
        SetLogEntryHandler(nullptr);
        RemoveCleanLogEntryHandler(RecordLogEntry);
    }

    void PrintLog()
    {
        // The callers destroy their meshes first, so that messages and errors caused by the
        // destruction are part of the list.
        Line("== Log");
        for (const std::string& entry : s_Log)
            Line("  %s", entry.c_str());
    }

    // The byte order is a template argument because the reader's type depends on it;
    // LoadStoredMesh turns the run-time option into one of the two instances.
    template<bool kSwap>
    bool ReadStoredMesh(Mesh& mesh, const std::vector<uint8_t>& bytes)
    {
        dynamic_array<uint8_t> array(kMemTempAlloc);
        array.assign(bytes.begin(), bytes.end());
        MemoryCacheReader cacher(array);
        StreamedBinaryRead<kSwap> reader;
        // The flag has to agree with the template argument: both say whether values are swapped
        // while they are read.
        reader.Init(kSwap ? kTransferSwapBytes : kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
        mesh.VirtualRedirectTransfer(reader);
        // End has to run before the bounds question. The result is false when the transfer wanted
        // more bytes than the file had, and the mesh then holds whatever was read.
        reader.GetCachedReader().End();
        return !reader.GetCachedReader().IsOutOfBounds();
    }

    // The stored mesh of the file, or null (with a message) when the file cannot be read.
    Mesh* LoadStoredMesh(const char* path, bool swapped, bool& complete)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            fprintf(stderr, "vezod-meshtool: cannot read %s\n", path);
            return nullptr;
        }
        // The extra brackets round the first iterator keep this from being parsed as the
        // declaration of a function.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (mesh == nullptr)
        {
            fprintf(stderr, "vezod-meshtool: the mesh classes are not registered\n");
            return nullptr;
        }
        // Bytes that end early do not make the load fail: the mesh is still returned and only
        // complete turns false. On the null returns above complete is not written, so callers set
        // it beforehand.
        complete = swapped ? ReadStoredMesh<true>(*mesh, bytes) : ReadStoredMesh<false>(*mesh, bytes);
        // The mesh now belongs to the caller, who releases it with DestroySingleObject.
        return mesh;
    }

    std::string ComponentText(const uint8_t* element, uint8_t format, int component)
    {
        // The format decides the width of a component and so its place in the element: four bytes
        // for Float and UInt32, two for Float16, one for the rest. memcpy is used because the
        // element may not be aligned.
        switch (format)
        {
            case kChannelFormatFloat:
            {
                float value;
                memcpy(&value, element + 4 * component, 4);
                return Text("%.7g", value);
            }
            case kChannelFormatFloat16:
            {
                uint16_t value;
                memcpy(&value, element + 2 * component, 2);
                // Half floats are shown as their raw bits with an h in front, so 1.0 appears as
                // h3c00 and no conversion can blur a difference.
                return Text("h%04x", value);
            }
            case kChannelFormatUInt32:
            {
                uint32_t value;
                memcpy(&value, element + 4 * component, 4);
                return Text("%u", value);
            }
            // The remaining formats store one byte per component, printed as 0 to 255. A format
            // value that is not known ends up here as well.
            default: return Text("%u", element[component]);
        }
    }

    int RunDump(const char* path, bool swapped)
    {
        StartRuntime();
        bool complete = false;
        Mesh* mesh = LoadStoredMesh(path, swapped, complete);
        if (mesh == nullptr)
            return 1;
        // A mesh cut short is still dumped, with a note in the title, and the exit status stays 0;
        // RunWrite reports the same case as 1.
        Line("== Mesh '%s'%s", mesh->GetName(), complete ? "" : " (the bytes ended early)");
        Line("  compression %u, readable %d, keep vertices %d, keep indices %d", mesh->GetMeshCompression(), mesh->GetIsReadable(),
             mesh->GetKeepVertices(), mesh->GetKeepIndices());
        PrintLayout("Vertices", *mesh);
        const VertexData& data = mesh->GetVertexData();
        // A mesh can state a vertex count and have no vertex bytes, so the pointer is part of the
        // condition and such a mesh prints no vertices.
        for (uint32_t v = 0; v < data.GetVertexCount() && data.GetDataPtr() != nullptr; ++v)
        {
            std::string text;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                const ShaderChannel channel = static_cast<ShaderChannel>(c);
                if (!data.HasChannel(channel))
                    continue;
                // Channels are interleaved, so the next vertex is one stride further, not one
                // element further: with a stride of 24, vertex 2 starts 48 bytes after the
                // channel's first element.
                const uint8_t* element = data.GetChannelDataPtr(channel) + size_t(v) * data.GetChannelStride(channel);
                text += std::string(text.empty() ? "" : "  ") + kShaderChannelNames[c] + " (";
                for (int k = 0; k < data.GetChannel(channel).dimension; ++k)
                    text += (k == 0 ? "" : ", ") + ComponentText(element, data.GetChannel(channel).format, k);
                text += ")";
            }
            Line("  vertex %u: %s", v, text.c_str());
        }
        Line("== Submeshes");
        for (int s = 0; s < mesh->GetSubMeshCount(); ++s)
        {
            const SubMesh& sub = mesh->GetSubMesh(s);
            MeshIndexList indices;
            mesh->GetIndices(indices, s);
            Line("  %d: %s, byte %u, %u indices, vertices %u+%u: %s", s, TopologyName(sub.topology), sub.firstByte, sub.indexCount, sub.firstVertex,
                 sub.vertexCount, IndexList(indices, false).c_str());
        }
        Line("== Bind poses");
        for (const Matrix4x4f& pose : mesh->GetBindposes())
        {
            std::string text;
            // The sixteen values are printed in the order they are stored in, without being
            // arranged as rows or columns.
            for (int i = 0; i < 16; ++i)
                text += Text(i == 0 ? "%g" : " %g", pose.m_Data[i]);
            Line("  %s", text.c_str());
        }
        Line("== Bone weights");
        for (const BoneInfluence& influence : mesh->GetBoneWeights())
            Line("  %g %g %g %g / %d %d %d %d", influence.weight[0], influence.weight[1], influence.weight[2], influence.weight[3],
                 influence.boneIndex[0], influence.boneIndex[1], influence.boneIndex[2], influence.boneIndex[3]);
        // A reference into the mesh, so it must be used up before the mesh is destroyed below.
        const AABB& bounds = mesh->GetBounds();
        Line("== Bounds: centre (%g, %g, %g), extent (%g, %g, %g)", bounds.GetCenter().x, bounds.GetCenter().y, bounds.GetCenter().z,
             bounds.GetExtent().x, bounds.GetExtent().y, bounds.GetExtent().z);
        DestroySingleObject(mesh);
        PrintLog();
        StopRuntime();
        return 0;
    }

    int RunWrite(const char* path, const char* outPath, bool swapped)
    {
        StartRuntime();
        bool complete = false;
        Mesh* mesh = LoadStoredMesh(path, swapped, complete);
        if (mesh == nullptr)
            return 1;
        dynamic_array<uint8_t> array(kMemTempAlloc);
        MemoryCacheWriter cacher(array);
        StreamedBinaryWrite<false> writer;
        // Nothing is swapped on the way out, whatever the input was: the swapped option concerns
        // reading only.
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
        mesh->VirtualRedirectTransfer(writer);
        // Writing has to be completed before the array's data and size are used for the file.
        writer.GetCachedWriter().CompleteWriting();
        DestroySingleObject(mesh);
        // The output is opened only after the input has been read and closed, and not at all when
        // loading fails, so an existing file survives a bad input path.
        std::ofstream out(outPath, std::ios::binary);
        out.write(reinterpret_cast<const char*>(array.data()), static_cast<std::streamsize>(array.size()));
        const bool written = static_cast<bool>(out);
        // In this mode the log goes to standard error, entry by entry, without the heading that
        // PrintLog prints.
        for (const std::string& entry : s_Log)
            fprintf(stderr, "%s\n", entry.c_str());
        StopRuntime();
        if (!written)
            fprintf(stderr, "vezod-meshtool: cannot write %s\n", outPath);
        // Input that ended early is still written out as far as it was read, but the status is 1
        // so that a script notices.
        return written && complete ? 0 : 1;
    }

    int RunDemo()
    {
        StartRuntime();
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        MeshToolUser* user = static_cast<MeshToolUser*>(Object::Produce(kMeshToolUserClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (mesh == nullptr || user == nullptr)
        {
            fprintf(stderr, "vezod-meshtool: the mesh classes are not registered\n");
            return 1;
        }
        mesh->SetName("Band");
        // The user joins before the first edit, so the log starts with the messages that filling
        // the mesh causes.
        mesh->AddObjectUser(user->node);
        FillBand(*mesh);
        PrintLayout("Layout: positions, normals, colours and one UV set", *mesh);
        DemoSubmeshes(*mesh);
        DemoBoundsAndNormals(*mesh);
        DemoSkin(*mesh);
        DemoBlendShapes(*mesh);
        DemoRefusals(*mesh);
        // The mesh goes first, while its user still exists and can hear about the deletion.
        DestroySingleObject(mesh);
        DestroySingleObject(user);

        PrintLog();
        StopRuntime();
        return 0;
    }
}

namespace
{
    // A flat grid of cells x cells quads in the z = 0 plane, positions only.
    void FillFlatGrid(Mesh& mesh, int cells)
    {
        // A row of n cells has n + 1 vertices: 8 cells give 9 x 9 = 81 vertices and 8 x 8 x 2 =
        // 128 triangles.
        const uint32_t side = static_cast<uint32_t>(cells) + 1;
        std::vector<Vector3f> positions;
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = 0; x < side; ++x)
                positions.push_back(Vector3f(float(x), float(y), 0.0f));
        std::vector<uint32_t> triangles;
        for (uint32_t y = 0; y + 1 < side; ++y)
            for (uint32_t x = 0; x + 1 < side; ++x)
            {
                // a is the cell's corner at (x, y), b its neighbour in x, c the one in y and d the
                // opposite corner. The first cell of an 8-cell grid has 0, 1, 9, 10 and gives (0 9
                // 1) and (1 9 10), both wound the same way.
                const uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        mesh.SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
        mesh.SetIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, kPrimitiveTriangles);
    }

    // Vertices a 16-entry FIFO cache transforms for the triangle list, per triangle.
    double MissesPerTriangle(const std::vector<uint32_t>& indices, uint32_t vertexCount)
    {
        std::vector<uint32_t> fifo;
        // One flag per vertex answers whether it is in the queue without a search. Flags and queue
        // must change together, and every index must be below vertexCount.
        std::vector<bool> cached(vertexCount, false);
        uint32_t misses = 0;
        for (uint32_t index : indices)
        {
            // A hit leaves the queue as it is. That makes it first in, first out: a vertex leaves
            // by the time it entered, however recently it was used.
            if (cached[index])
                continue;
            ++misses;
            // The oldest entry makes room before the new one is added, so the queue never holds
            // more than 16.
            if (fifo.size() == 16)
            {
                cached[fifo.front()] = false;
                fifo.erase(fifo.begin());
            }
            fifo.push_back(index);
            cached[index] = true;
        }
        // For (0 1 2) (2 1 3) there are four misses over two triangles, so 2.0. The worst possible
        // figure is 3.0, with no vertex reused, and an empty list gives 0 instead of dividing by
        // zero.
        return indices.empty() ? 0.0 : misses / (indices.size() / 3.0);
    }

    std::vector<uint32_t> Triangles(const Mesh& mesh)
    {
        MeshIndexList triangles;
        mesh.GetTriangles(triangles);
        return std::vector<uint32_t>(triangles.begin(), triangles.end());
    }

    // Combining, vertex cache orders, renumbering by first use and welding on
    // generated grids: counts and cache misses per triangle.
    int RunGeometry()
    {
        StartRuntime();
        Mesh* left = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Mesh* right = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Mesh* combined = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (left == nullptr || right == nullptr || combined == nullptr)
        {
            fprintf(stderr, "vezod-meshtool: the mesh classes are not registered\n");
            return 1;
        }
        left->SetName("Left");
        right->SetName("Right");
        combined->SetName("Combined");
        FillFlatGrid(*left, 8);
        FillFlatGrid(*right, 8);

        Line("== Combine: two 8 x 8 grids, the second mirrored to x = 8..16, and a null entry");
        // Entry 1 keeps its default state without a mesh; it is the null entry named in the
        // heading.
        CombineInstance instances[3];
        instances[0].mesh = left;
        instances[2].mesh = right;
        Matrix4x4f mirror = Matrix4x4f::identity;
        // Together these map x to 16 - x, so the grid's edge at x = 8 stays at 8, where it meets
        // the left grid, and its edge at 0 moves to 16.
        mirror.Get(0, 0) = -1.0f;
        mirror.Get(0, 3) = 16.0f;
        instances[2].transform = mirror;
        CombineMeshes(instances, 3, *combined, true, true);
        std::vector<uint32_t> triangles = Triangles(*combined);
        Line("  %u vertices, %d submesh, %zu triangles", combined->GetVertexCount(), combined->GetSubMeshCount(), triangles.size() / 3);
        // The left grid contributes 128 x 3 = 384 indices, so index 384 is the first of the
        // mirrored grid. Mirroring turns the winding round, and reversing the order restores it.
        Line("  the first triangle (%u %u %u); the mirrored grid's list comes reversed, from (%u %u %u)", triangles[0], triangles[1], triangles[2],
             triangles[384], triangles[385], triangles[386]);
        const AABB& bounds = combined->GetBounds();
        Line("  bounds centre %s, extent %s", V3(bounds.GetCenter()).c_str(), V3(bounds.GetExtent()).c_str());

        Line("== Vertex cache (16-entry FIFO): misses per triangle");
        Line("  as combined %.4f", MissesPerTriangle(triangles, combined->GetVertexCount()));
        std::vector<uint32_t> shuffled;
        {
            std::vector<std::vector<uint32_t>> list;
            // The list is shuffled in units of three, which changes the order of the triangles but
            // keeps their corners and winding.
            for (size_t t = 0; t < triangles.size(); t += 3)
                list.push_back({triangles[t], triangles[t + 1], triangles[t + 2]});
            // The fixed seed gives the same order on every run with the same standard library.
            std::shuffle(list.begin(), list.end(), std::mt19937(54));
            for (const std::vector<uint32_t>& triangle : list)
                shuffled.insert(shuffled.end(), triangle.begin(), triangle.end());
        }
        // All indices go into submesh 0, which replaces the whole list only because the combined
        // mesh has a single submesh.
        combined->SetIndices(shuffled.data(), static_cast<uint32_t>(shuffled.size()), 0, kPrimitiveTriangles);
        Line("  shuffled    %.4f", MissesPerTriangle(Triangles(*combined), combined->GetVertexCount()));
        OptimizeIndexBuffers(*combined);
        Line("  optimised   %.4f", MissesPerTriangle(Triangles(*combined), combined->GetVertexCount()));
        // The worst order gives the upper end of the scale for the figures above.
        DeOptimizeIndexBuffers(*combined);
        Line("  worst order %.4f", MissesPerTriangle(Triangles(*combined), combined->GetVertexCount()));
        // Optimised once more, so that the renumbering below starts from the good order and not
        // from the worst one.
        OptimizeIndexBuffers(*combined);

        Line("== Renumbering by first use");
        OptimizeReorderVertexBuffer(*combined);
        // Renumbering changes the indices, and the local list still holds the order from just
        // after combining, so it is fetched again.
        triangles = Triangles(*combined);
        Line("  %u vertices; the first indices now %u %u %u %u %u %u", combined->GetVertexCount(), triangles[0], triangles[1], triangles[2],
             triangles[3], triangles[4], triangles[5]);

        Line("== Welding at tolerance 0");
        dynamic_array<uint32_t> noKeys(kMemTempAlloc);
        WeldVerticesOutput welded;
        // The result goes into welded, and the mesh keeps its vertices, so the line below can
        // print both counts. At tolerance 0 only equal vertices merge: the grids have 81 + 81 =
        // 162, and the nine at x = 8 coincide, because 16 - 8 is exact in floating point, which
        // leaves 153.
        WeldVertices(combined->GetVertexData(), noKeys, 0.0f, welded);
        Line("  %u vertices weld into %zu (the grids share the column x = 8)", combined->GetVertexCount(), welded.keptVertices.size());

        DestroySingleObject(left);
        DestroySingleObject(right);
        DestroySingleObject(combined);
        PrintLog();
        StopRuntime();
        return 0;
    }
}

int main(int argc, char** argv)
{
    const bool demo = argc == 2 && strcmp(argv[1], "demo") == 0;
    const bool geometry = argc == 2 && strcmp(argv[1], "geometry") == 0;
    const bool dump = (argc == 3 || argc == 4) && strcmp(argv[1], "dump") == 0;
    const bool write = (argc == 4 || argc == 5) && strcmp(argv[1], "write") == 0;
    // The option can only be the last argument, one place further on for write than for dump. Any
    // other word in that place leads to the usage text and status 2 instead of being ignored.
    const bool hasOption = (dump && argc == 4) || (write && argc == 5);
    const bool swapped = hasOption && strcmp(argv[argc - 1], "swapped") == 0;
    if ((!demo && !geometry && !dump && !write) || (hasOption && !swapped))
    {
        fprintf(stderr, "usage: vezod-meshtool demo | geometry | dump <object bytes> [swapped] | write <object bytes> <out> [swapped]\n");
        return 2;
    }
    // The main thread is named and memory set up before the registered initialisations run, as
    // these may need both.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // The result is kept until the cleanup has run, so a mode that returns 1 is cleaned up after
    // as well.
    const int result = demo ? RunDemo() : geometry ? RunGeometry() : dump ? RunDump(argv[2], swapped) : RunWrite(argv[2], argv[3], swapped);
    RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
    return result;
}
