using System;

namespace VezodEngine
{
    // The typed loads scripts call: by name (one asset, or the asset with the
    // objects stored beside it) or the whole bundle (the empty name), at once or
    // in the background, for any engine object or for the type parameter's.
    // A null name or type is refused here: the engine would read a null name as
    // the empty one and load the whole bundle instead.
    public partial class AssetBundle
    {
        static void CheckName(string name)
        {
            if (name == null)
                throw new ArgumentNullException("name");
        }

        static void CheckType(Type type)
        {
            if (type == null)
                throw new ArgumentNullException("type");
        }

        static T[] Typed<T>(Object[] all) where T : Object
        {
            if (all == null)
                return null;
            T[] result = new T[all.Length];
            for (int i = 0; i < all.Length; ++i)
                result[i] = (T)all[i];
            return result;
        }

        public Object LoadAsset(string name)
        {
            return LoadAsset(name, typeof(Object));
        }

        public Object LoadAsset(string name, Type type)
        {
            CheckName(name);
            CheckType(type);
            return LoadAsset_Internal(name, type);
        }

        public T LoadAsset<T>(string name) where T : Object
        {
            return (T)LoadAsset(name, typeof(T));
        }

        public AssetBundleRequest LoadAssetAsync(string name)
        {
            return LoadAssetAsync(name, typeof(Object));
        }

        public AssetBundleRequest LoadAssetAsync(string name, Type type)
        {
            CheckName(name);
            CheckType(type);
            return LoadAssetAsync_Internal(name, type);
        }

        public AssetBundleRequest LoadAssetAsync<T>(string name)
        {
            return LoadAssetAsync(name, typeof(T));
        }

        public Object[] LoadAssetWithSubAssets(string name)
        {
            return LoadAssetWithSubAssets(name, typeof(Object));
        }

        public Object[] LoadAssetWithSubAssets(string name, Type type)
        {
            CheckName(name);
            CheckType(type);
            return LoadAssetWithSubAssets_Internal(name, type);
        }

        public T[] LoadAssetWithSubAssets<T>(string name) where T : Object
        {
            return Typed<T>(LoadAssetWithSubAssets(name, typeof(T)));
        }

        public AssetBundleRequest LoadAssetWithSubAssetsAsync(string name)
        {
            return LoadAssetWithSubAssetsAsync(name, typeof(Object));
        }

        public AssetBundleRequest LoadAssetWithSubAssetsAsync(string name, Type type)
        {
            CheckName(name);
            CheckType(type);
            return LoadAssetWithSubAssetsAsync_Internal(name, type);
        }

        public AssetBundleRequest LoadAssetWithSubAssetsAsync<T>(string name)
        {
            return LoadAssetWithSubAssetsAsync(name, typeof(T));
        }

        public Object[] LoadAllAssets()
        {
            return LoadAllAssets(typeof(Object));
        }

        public Object[] LoadAllAssets(Type type)
        {
            CheckType(type);
            return LoadAssetWithSubAssets_Internal("", type);
        }

        public T[] LoadAllAssets<T>() where T : Object
        {
            return Typed<T>(LoadAllAssets(typeof(T)));
        }

        public AssetBundleRequest LoadAllAssetsAsync()
        {
            return LoadAllAssetsAsync(typeof(Object));
        }

        public AssetBundleRequest LoadAllAssetsAsync(Type type)
        {
            CheckType(type);
            return LoadAssetWithSubAssetsAsync_Internal("", type);
        }

        public AssetBundleRequest LoadAllAssetsAsync<T>()
        {
            return LoadAllAssetsAsync(typeof(T));
        }
    }
}
