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

namespace BindingProbes
{
    // The typed public loads, at once and in the background, and a bundle of scenes.
    public static partial class Calls
    {
        static AssetBundle s_TypedBundle;
        static AssetBundleRequest s_TypedOne;
        static AssetBundleRequest s_TypedAll;

        static string Texts(VezodEngine.Object[] all)
        {
            string joined = all.GetType().GetElementType().Name + ":";
            foreach (VezodEngine.Object found in all)
                joined += " " + ((TextAsset)found).text;
            return joined;
        }

        static string Refused(Action action)
        {
            try
            {
                action();
                return "accepted";
            }
            catch (ArgumentNullException e)
            {
                return e.ParamName;
            }
        }

        public static string BundleTypedLoads(object bytes, object unused)
        {
            AssetBundle bundle = AssetBundle.CreateFromMemoryImmediate((byte[])bytes);
            if (bundle == null)
                return "null";
            s_TypedBundle = bundle;
            TextAsset poem = bundle.LoadAsset<TextAsset>("Assets/Poem.txt");
            VezodEngine.Object readme = bundle.LoadAsset("assets/readme.txt");
            string result = poem.text + "|" + ((TextAsset)readme).text + "|" + (bundle.LoadAsset("assets/poem.txt", typeof(Texture)) == null)
                + "|" + Texts(bundle.LoadAssetWithSubAssets<TextAsset>("assets/poem.txt"))
                + "|" + Texts(bundle.LoadAssetWithSubAssets("assets/poem.txt"))
                + "|" + Texts(bundle.LoadAllAssets<TextAsset>())
                + "|" + Texts(bundle.LoadAllAssets(typeof(Texture)))
                + "|" + Refused(() => bundle.LoadAsset(null)) + "," + Refused(() => bundle.LoadAllAssets(null))
                + "," + Refused(() => bundle.LoadAssetAsync("assets/poem.txt", null));
            s_TypedOne = bundle.LoadAssetAsync<TextAsset>("assets/readme.txt");
            s_TypedAll = bundle.LoadAllAssetsAsync<TextAsset>();
            return result;
        }

        public static string BundleTypedLoadsFinish(object unused, object unused2)
        {
            string result = s_TypedOne.isDone + "," + s_TypedAll.isDone + "|" + ((TextAsset)s_TypedOne.asset).text + "|"
                + Texts(s_TypedAll.allAssets);
            s_TypedBundle.Unload(true);
            s_TypedBundle = null;
            s_TypedOne = null;
            s_TypedAll = null;
            return result;
        }

        public static string BundleScenes(object bytes, object unused)
        {
            AssetBundle bundle = AssetBundle.CreateFromMemoryImmediate((byte[])bytes);
            if (bundle == null)
                return "null";
            string result = string.Join(",", bundle.GetAllScenePaths()) + "|" + bundle.GetAllAssetNames().Length;
            bundle.Unload(true);
            return result;
        }
    }
}
