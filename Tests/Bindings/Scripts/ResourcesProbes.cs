using System;
using VezodEngine;
using Object = VezodEngine.Object;

namespace BindingProbes
{
    // Resources lookups as scripts make them: what an object is, by class and ID.
    public static partial class Calls
    {
        static string ResourceText(Object found)
        {
            return found == null ? "null" : found.GetType().Name + ":" + found.GetInstanceID();
        }

        public static string ResourcesLoad(string path, Type type)
        {
            return ResourceText(Resources.Load(path, type));
        }

        public static string ResourcesLoadAll(string path, Type type)
        {
            Object[] all = Resources.LoadAll(path, type);
            string text = all.GetType().GetElementType().Name + "[" + all.Length + "]";
            foreach (Object found in all)
                text += " " + ResourceText(found);
            return text;
        }

        // The request's own fields, which the engine fills by name.
        public static string ResourcesLoadAsync(string path, Type type)
        {
            ResourceRequest request = Resources.LoadAsync(path, type);
            System.Reflection.BindingFlags flags = System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance;
            object storedPath = typeof(ResourceRequest).GetField("m_Path", flags).GetValue(request);
            object storedType = typeof(ResourceRequest).GetField("m_Type", flags).GetValue(request);
            return storedPath + "," + ((Type)storedType).Name + "," + request.isDone;
        }

        public static string ResourcesBuiltinNullType(object unused, object unused2)
        {
            return ResourceText(Resources.GetBuiltinResource(null, "any"));
        }

        public static string ResourcesUnloadNull(object unused, object unused2)
        {
            Resources.UnloadAsset(null);
            return "unloaded";
        }
    }
}

namespace BindingProbes
{
    // The cursor state as a script sets and reads it back.
    public static partial class Calls
    {
        public static string CursorState(object visible, object lockState)
        {
            Cursor.visible = (bool)visible;
            Cursor.lockState = (CursorLockMode)(int)lockState;
            return Cursor.visible + "," + Cursor.lockState;
        }

        public static string CursorImage(Texture2D texture, object mode)
        {
            Cursor.SetCursor(texture, new Vector2(3, 4.5f), (CursorMode)(int)mode);
            return "set";
        }
    }
}
