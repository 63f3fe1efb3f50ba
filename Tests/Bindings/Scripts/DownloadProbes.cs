using System;
using System.Collections.Generic;
using VezodEngine;

namespace BindingProbes
{
    // Downloads as scripts reach them: requests made with and without post
    // data and headers, results read, and the download given up twice.
    public static partial class Calls
    {
        public static string DownloadRequest(object url, object kind)
        {
            WWW www;
            switch ((int)kind)
            {
            case 0: www = new WWW((string)url); break;
            case 1: www = new WWW((string)url, new byte[0]); break;
            case 2: www = new WWW((string)url, new byte[] { 1, 2, 3 }, new Dictionary<string, string> { { "Name", "value" } }); break;
            default:
                www = new WWW((string)url);
                www.Dispose();
                www.InitWWW((string)url, null, (int)kind == 3 ? new string[] { "A", "1", "B" } : new string[] { "A", "1", "A", "2" });
                break;
            }
            string state = www.url + "," + www.isDone;
            www.Dispose();
            return state;
        }

        public static string DownloadResults(object url, object unused)
        {
            WWW www = new WWW((string)url);
            byte[] bytes = www.bytes;
            string result = www.isDone + "," + www.size + "," + (bytes == null ? "null" : bytes.Length.ToString()) + "," + (www.error ?? "none") + ","
                + www.bytesDownloaded + "," + Num(www.progress);
            www.Dispose();
            www.Dispose();
            return result + "|" + Attempt(() => www.isDone.ToString()) + "," + Attempt(() => www.size.ToString());
        }

        // The caches whose names start with the prefix, in index order, as
        // "name:bytes:expires" pieces joined by ";".
        public static string CachingIndex(object prefix, object unused)
        {
            List<string> pieces = new List<string>();
            foreach (CacheIndex cache in Caching.index)
            {
                if (cache.name != null && cache.name.StartsWith((string)prefix))
                    pieces.Add(cache.name + ":" + cache.bytesUsed + ":" + cache.expires);
            }
            return string.Join(";", pieces.ToArray());
        }

        public static string CachingState(object unused, object unused2)
        {
            Caching.expirationDelay = 12960001;
            return Caching.DeleteFromCache("http://127.0.0.1/a") + "," + Caching.GetVersionFromCache("http://127.0.0.1/a") + ","
                + Caching.CleanNamedCache("../..") + "," + Caching.enabled;
        }
    }
}
