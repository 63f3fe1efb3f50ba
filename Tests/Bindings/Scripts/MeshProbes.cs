using System;
using System.Collections.Generic;
using System.Text;
using VezodEngine;
using Object = VezodEngine.Object;

namespace BindingProbes
{
    // What scripts do with meshes: build one from vertices, triangles, colours
    // and texture coordinates, read it back, edit it through lists, and meet
    // the refusals and range errors.
    public static partial class Calls
    {
        static string MeshNum(float value)
        {
            return value.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }

        static string MeshV3(Vector3 v)
        {
            return MeshNum(v.x) + " " + MeshNum(v.y) + " " + MeshNum(v.z);
        }

        static string MeshAttempt(Func<string> query)
        {
            try
            {
                return query();
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        static Mesh MeshQuad()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(2, 0, 0), new Vector3(2, 1, 0), new Vector3(0, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            mesh.colors32 = new Color32[] { new Color32(255, 0, 0, 255), new Color32(0, 255, 0, 255), new Color32(0, 0, 255, 255), new Color32(10, 20, 30, 40) };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
            return mesh;
        }

        // A mesh built from arrays, read back channel by channel.
        public static string MeshBuildAndReadBack(object unused, object unused2)
        {
            Mesh mesh = MeshQuad();
            StringBuilder text = new StringBuilder();
            text.Append(mesh.vertexCount).Append('|').Append(mesh.subMeshCount).Append('|');
            foreach (Vector3 v in mesh.vertices)
                text.Append(MeshV3(v)).Append(',');
            text.Append('|').Append(string.Join(" ", Array.ConvertAll(mesh.triangles, i => i.ToString()))).Append('|');
            foreach (Color32 c in mesh.colors32)
                text.Append(c.r).Append('/').Append(c.g).Append('/').Append(c.b).Append('/').Append(c.a).Append(',');
            text.Append('|');
            foreach (Vector2 uv in mesh.uv)
                text.Append(MeshNum(uv.x)).Append(' ').Append(MeshNum(uv.y)).Append(',');
            Bounds bounds = mesh.bounds;
            text.Append('|').Append(MeshV3(bounds.center)).Append('/').Append(MeshV3(bounds.extents));
            // Channels the mesh lacks come back empty.
            text.Append('|').Append(mesh.normals.Length).Append(' ').Append(mesh.uv2.Length).Append(' ').Append(mesh.tangents.Length);
            mesh.RecalculateNormals();
            text.Append('|').Append(MeshV3(mesh.normals[0]));
            text.Append('|').Append(mesh.GetTopology(0));
            return text.ToString();
        }

        // Two meshes stitched into one by hand from lists: the second's
        // vertices shifted and its triangles renumbered, as a second submesh.
        public static string MeshFromLists(object unused, object unused2)
        {
            Mesh first = MeshQuad();
            Mesh second = MeshQuad();
            List<Vector3> vertices = new List<Vector3>(first.vertices);
            foreach (Vector3 v in second.vertices)
                vertices.Add(v + new Vector3(5, 0, 0));
            List<int> upper = new List<int>();
            foreach (int i in second.triangles)
                upper.Add(i + 4);
            Mesh both = new Mesh();
            both.SetVertices(vertices);
            both.subMeshCount = 2;
            both.SetTriangles(new List<int>(first.triangles), 0);
            both.SetTriangles(upper, 1);
            List<Vector2> uvs = new List<Vector2>(first.uv);
            uvs.AddRange(second.uv);
            both.SetUVs(0, uvs);
            both.RecalculateBounds();
            StringBuilder text = new StringBuilder();
            text.Append(both.vertexCount).Append('|').Append(both.subMeshCount).Append('|');
            text.Append(string.Join(" ", Array.ConvertAll(both.GetTriangles(1), i => i.ToString()))).Append('|');
            text.Append(MeshV3(both.bounds.center)).Append('|').Append(both.uv.Length);
            // A null list empties submesh 1; set_triangles leaves one submesh.
            both.SetTriangles((List<int>)null, 1);
            text.Append('|').Append(both.GetTriangles(1).Length);
            both.triangles = new int[] { 0, 1, 2 };
            text.Append('|').Append(both.subMeshCount).Append(' ').Append(both.triangles.Length);
            return text.ToString();
        }

        static CombineInstance MeshPart(Mesh mesh, float x)
        {
            CombineInstance part = new CombineInstance();
            part.mesh = mesh;
            part.subMeshIndex = 0;
            part.transform = Matrix4x4.TRS(new Vector3(x, 0, 0), Quaternion.identity, Vector3.one);
            return part;
        }

        // Two quads combined into one, merged and as submeshes; an element
        // naming no mesh is left out.
        public static string MeshCombine(object unused, object unused2)
        {
            Mesh quad = MeshQuad();
            Mesh merged = new Mesh();
            merged.CombineMeshes(new CombineInstance[] { MeshPart(quad, 0), MeshPart(quad, 10) });
            Mesh split = new Mesh();
            split.CombineMeshes(new CombineInstance[] { MeshPart(quad, 0), MeshPart(quad, 10) }, false);
            Mesh withGap = new Mesh();
            withGap.CombineMeshes(new CombineInstance[] { MeshPart(quad, 0), new CombineInstance() });
            return merged.vertexCount + " " + merged.subMeshCount + " " + merged.triangles.Length + " " + MeshV3(merged.bounds.center) + "|" +
                   split.vertexCount + " " + split.subMeshCount + " " + string.Join(" ", Array.ConvertAll(split.GetTriangles(1), i => i.ToString())) + "|" +
                   withGap.vertexCount + " " + withGap.subMeshCount + " " + (new CombineInstance().mesh == null);
        }

        // What the range and argument checks answer.
        public static string MeshErrors(object unused, object unused2)
        {
            Mesh mesh = MeshQuad();
            string[] results =
            {
                MeshAttempt(() => mesh.GetTopology(3).ToString()),
                MeshAttempt(() => { mesh.subMeshCount = -1; return mesh.subMeshCount.ToString(); }),
                MeshAttempt(() => mesh.GetBlendShapeName(-1)),
                MeshAttempt(() => mesh.GetBlendShapeName(0)),
                MeshAttempt(() => { mesh.SetTriangles(new int[] { 0, 1, 9 }, 0); return mesh.GetTriangles(0).Length.ToString(); }),
                MeshAttempt(() => { mesh.vertices = new Vector3[2]; return mesh.vertexCount.ToString(); }),
            };
            Object.DestroyImmediate(mesh);
            string[] destroyed =
            {
                MeshAttempt(() => mesh.vertices.Length.ToString()),
                MeshAttempt(() => { mesh.subMeshCount = -1; return "set"; }),
                MeshAttempt(() => mesh.GetBlendShapeName(-1)),
            };
            return string.Join("|", results) + "||" + string.Join("|", destroyed);
        }

        // Every data call on a mesh scripts may not touch.
        public static string MeshUnreadableCalls(Mesh mesh, object unused)
        {
            string[] results =
            {
                MeshAttempt(() => mesh.vertices.Length.ToString()),
                MeshAttempt(() => { mesh.vertices = new Vector3[4]; return "set"; }),
                MeshAttempt(() => mesh.uv.Length.ToString()),
                MeshAttempt(() => mesh.colors.Length.ToString()),
                MeshAttempt(() => mesh.triangles.Length.ToString()),
                MeshAttempt(() => mesh.GetIndices(0).Length.ToString()),
                MeshAttempt(() => { mesh.RecalculateBounds(); return "done"; }),
                MeshAttempt(() => mesh.boneWeights.Length.ToString()),
                MeshAttempt(() => mesh.isReadable.ToString()),
            };
            return string.Join("|", results);
        }

        // A filter's shared mesh and its private copy.
        public static string MeshFilterMeshes(MeshFilter filter, object unused)
        {
            Mesh shared = MeshQuad();
            filter.sharedMesh = shared;
            bool same = filter.sharedMesh == shared;
            Mesh copy = filter.mesh;
            bool distinct = copy != shared;
            bool stable = filter.mesh == copy;
            bool sharedNowCopy = filter.sharedMesh == copy;
            filter.sharedMesh = null;
            return same + " " + distinct + " " + stable + " " + sharedNowCopy + " " + (filter.sharedMesh == null) + " " + copy.vertexCount;
        }

        // A renderer's shared material: none before it has a slot, then the very
        // material set (the setter makes the first slot), then none again.
        public static string RendererSharedMaterial(Renderer renderer, Material material)
        {
            bool noneAtFirst = renderer.sharedMaterial == null;
            renderer.sharedMaterial = material;
            Material read = renderer.sharedMaterial;
            bool same = read == material && (object)read == (object)material;
            string name = read != null ? read.name : "-";
            renderer.sharedMaterial = null;
            return noneAtFirst + " " + same + " " + name + " " + (renderer.sharedMaterial == null);
        }

        // The material a renderer already holds, as scripts read it.
        public static string RendererHeldMaterial(Renderer renderer, object unused)
        {
            Material read = renderer.sharedMaterial;
            return read != null ? read.name + " " + read.GetInstanceID() : "-";
        }

        public static string MeshVerticesRoundTrip(Mesh mesh, object unused)
        {
            Vector3[] vertices = mesh.vertices;
            mesh.vertices = vertices;
            return vertices.Length.ToString();
        }
    }
}
