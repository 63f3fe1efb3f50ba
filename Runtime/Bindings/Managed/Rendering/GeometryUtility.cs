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

        // The frustum planes of what the camera sees: its projection after its
        // world-to-camera matrix, both as the camera has them now (a script's
        // own projection included).
        public static Plane[] CalculateFrustumPlanes(Camera camera)
        {
            if (camera == null)
                throw new System.ArgumentNullException("camera");
            return CalculateFrustumPlanes(Product(camera.projectionMatrix, camera.worldToCameraMatrix));
        }

        // a × b. Elements are held column by column: (row r, column c) at c * 4 + r.
        static Matrix4x4 Product(Matrix4x4 a, Matrix4x4 b)
        {
            float[] x = Elements(a), y = Elements(b), p = new float[16];
            for (int column = 0; column < 4; ++column)
                for (int row = 0; row < 4; ++row)
                {
                    float sum = 0f;
                    for (int k = 0; k < 4; ++k)
                        sum += x[k * 4 + row] * y[column * 4 + k];
                    p[column * 4 + row] = sum;
                }
            Matrix4x4 m;
            m.m00 = p[0]; m.m10 = p[1]; m.m20 = p[2]; m.m30 = p[3];
            m.m01 = p[4]; m.m11 = p[5]; m.m21 = p[6]; m.m31 = p[7];
            m.m02 = p[8]; m.m12 = p[9]; m.m22 = p[10]; m.m32 = p[11];
            m.m03 = p[12]; m.m13 = p[13]; m.m23 = p[14]; m.m33 = p[15];
            return m;
        }

        static float[] Elements(Matrix4x4 m)
        {
            return new float[] { m.m00, m.m10, m.m20, m.m30, m.m01, m.m11, m.m21, m.m31,
                                 m.m02, m.m12, m.m22, m.m32, m.m03, m.m13, m.m23, m.m33 };
        }
    }
}
