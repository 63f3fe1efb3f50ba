using System;
using System.Reflection;
using VezodEngine;

namespace BindingProbes
{
    // Asset bundles as scripts reach them: opened from bytes, queried, loaded
    // from (the typed loads are internal, so through reflection) and unloaded.
    public static partial class Calls
    {
        static object BundleCall(AssetBundle bundle, string name, params object[] arguments)
        {
            MethodInfo method = typeof(AssetBundle).GetMethod(name, BindingFlags.NonPublic | BindingFlags.Instance);
            return method.Invoke(bundle, arguments);
        }

        public static string BundleFromBytes(object bytes, object unused)
        {
            AssetBundle bundle = AssetBundle.CreateFromMemoryImmediate((byte[])bytes);
            if (bundle == null)
                return "null";
            TextAsset poem = (TextAsset)BundleCall(bundle, "LoadAsset_Internal", "Assets/Poem.txt", typeof(TextAsset));
            VezodEngine.Object[] all = (VezodEngine.Object[])BundleCall(bundle, "LoadAssetWithSubAssets_Internal", "", typeof(TextAsset));
            TextAsset main = bundle.mainAsset as TextAsset;
            string result = string.Join(",", bundle.GetAllAssetNames()) + "|" + bundle.Contains("ASSETS/README.TXT") + "|"
                + (poem != null ? poem.text : "null") + "|" + all.Length + "|" + (main != null ? main.text : "null")
                + "|" + (AssetBundle.CreateFromMemory(null) == null);
            bundle.Unload(true);
            try
            {
                bundle.GetAllAssetNames();
                result += "|no exception";
            }
            catch (NullReferenceException e)
            {
                result += "|" + e.GetType().Name + ":" + e.Message;
            }
            return result;
        }
    }
}
