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

    // A script's hold on a resource: a static field, which the unused-asset
    // collection walks.
    public static class ResourceHolder
    {
        public static Object kept;
    }

    // Resources of the game's data folder, read back as their texts.
    public static partial class Calls
    {
        static ResourceRequest s_Request;
        static AsyncOperation s_Unload;

        static string TextOf(Object found)
        {
            TextAsset text = found as TextAsset;
            return found == null ? "null" : text != null ? text.text : found.GetType().Name;
        }

        public static string ResourcesLoadText(string path, Type type)
        {
            return TextOf(Resources.Load(path, type));
        }

        public static string ResourcesLoadTyped(string path, object unused)
        {
            TextAsset typed = Resources.Load<TextAsset>(path);
            return TextOf(typed) + "," + TextOf(Resources.Load(path));
        }

        public static string ResourcesLoadAllTexts(string path, Type type)
        {
            string joined = "";
            foreach (Object found in Resources.LoadAll(path, type))
                joined += (joined.Length != 0 ? "," : "") + TextOf(found);
            return joined;
        }

        // Started here, finished after the engine has run the load: the request
        // is kept in between.
        public static string ResourcesAsyncStart(string path, object unused)
        {
            s_Request = Resources.LoadAsync(path);
            float progress = s_Request.progress;
            return (progress >= 0.0f && progress <= 1.0f) + "," + s_Request.isDone;
        }

        public static string ResourcesAsyncPoll(object unused, object unused2)
        {
            return s_Request.isDone + "," + s_Request.progress.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }

        public static string ResourcesAsyncFinish(object unused, object unused2)
        {
            string result = s_Request.isDone + "," + s_Request.progress + "," + TextOf(s_Request.asset);
            s_Request = null;
            return result;
        }

        // One resource the script keeps, one it drops at once.
        public static string ResourcesUnloadStart(object unused, object unused2)
        {
            ResourceHolder.kept = Resources.Load("unload/kept");
            string dropped = TextOf(Resources.Load("Unload/Loose"));
            s_Unload = Resources.UnloadUnusedAssets();
            return TextOf(ResourceHolder.kept) + "," + dropped + "," + (s_Unload != null);
        }

        public static string ResourcesUnloadFinish(object unused, object unused2)
        {
            string result = s_Unload.isDone + "," + s_Unload.progress + "," + TextOf(ResourceHolder.kept) + "," + TextOf(Resources.Load("unload/loose"));
            s_Unload = null;
            ResourceHolder.kept = null;
            return result;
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

        public static string CursorImageAfterDestroy(Texture2D texture, object mode)
        {
            Object.DestroyImmediate(texture);
            string state = texture == null ? "destroyed" : "alive";
            return state + "," + CursorImage(texture, mode);
        }
    }
}
