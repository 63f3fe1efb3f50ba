namespace VezodEngine
{
    public sealed partial class GeometryUtility
    {
        // The six planes (left, right, bottom, top, near, far) of the frustum
        // of a world-to-projection matrix, their normals pointing inwards.
        public static Plane[] CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
        {
            Plane[] planes = new Plane[6];
            Internal_ExtractPlanes(planes, worldToProjectionMatrix);
            return planes;
        }
    }
}
