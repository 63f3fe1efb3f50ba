namespace VezodEngine
{
    // A shader asset; the global shader state (keywords and global properties)
    // is reached through its static members.
    public sealed partial class Shader : Object
    {
        public static void SetGlobalColor(string propertyName, Color color) { SetGlobalColor(PropertyToID(propertyName), color); }
        public static void SetGlobalVector(string propertyName, Vector4 vec) { SetGlobalColor(PropertyToID(propertyName), new Color(vec.x, vec.y, vec.z, vec.w)); }
        public static void SetGlobalVector(int nameID, Vector4 vec) { SetGlobalColor(nameID, new Color(vec.x, vec.y, vec.z, vec.w)); }
        public static void SetGlobalFloat(string propertyName, float value) { SetGlobalFloat(PropertyToID(propertyName), value); }
        public static void SetGlobalInt(string propertyName, int value) { SetGlobalFloat(PropertyToID(propertyName), value); }
        public static void SetGlobalInt(int nameID, int value) { SetGlobalFloat(nameID, value); }
        public static void SetGlobalTexture(string propertyName, Texture tex) { SetGlobalTexture(PropertyToID(propertyName), tex); }
        public static void SetGlobalMatrix(string propertyName, Matrix4x4 mat) { SetGlobalMatrix(PropertyToID(propertyName), mat); }
    }
}
