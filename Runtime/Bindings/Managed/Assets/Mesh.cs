using System.Collections.Generic;

namespace VezodEngine
{
    public sealed partial class Mesh : Object
    {
        public Mesh()
        {
            Internal_Create(this);
        }

        // The list forms pass the list itself; the engine reads its items and count.
        public void SetVertices(List<Vector3> inVertices) { SetVerticesInternal(inVertices); }
        public void SetNormals(List<Vector3> inNormals) { SetNormalsInternal(inNormals); }
        public void SetTangents(List<Vector4> inTangents) { SetTangentsInternal(inTangents); }
        public void SetColors(List<Color> inColors) { SetColorsInternal(inColors); }
        public void SetColors(List<Color32> inColors) { SetColors32Internal(inColors); }
        public void SetUVs(int channel, List<Vector2> uvs) { SetUVInternal(uvs, channel, 2); }
        public void SetUVs(int channel, List<Vector3> uvs) { SetUVInternal(uvs, channel, 3); }
        public void SetUVs(int channel, List<Vector4> uvs) { SetUVInternal(uvs, channel, 4); }
        public void SetTriangles(List<int> triangles, int submesh) { SetTrianglesInternal(triangles, submesh); }

        public void CombineMeshes(CombineInstance[] combine)
        {
            CombineMeshes(combine, true, true);
        }

        public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes)
        {
            CombineMeshes(combine, mergeSubMeshes, true);
        }

        public void Clear()
        {
            Clear(true);
        }
    }
}
