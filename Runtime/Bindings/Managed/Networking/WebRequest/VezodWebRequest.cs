using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace VezodEngine.Experimental.Networking
{
    // An HTTP request built by a script: configured while new, sent once with
    // Send, then observed until isDone. m_Ptr is the engine's request, of which
    // this object owns one reference until Dispose.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class VezodWebRequest : IDisposable
    {
        internal IntPtr m_Ptr;

        public const string kHttpVerbGET = "GET";
        public const string kHttpVerbHEAD = "HEAD";
        public const string kHttpVerbPOST = "POST";
        public const string kHttpVerbPUT = "PUT";

        public VezodWebRequest()
        {
            InternalCreate();
        }

        public VezodWebRequest(string url) : this()
        {
            this.url = url;
        }

        public VezodWebRequest(string url, string method) : this(url)
        {
            this.method = method;
        }

        public VezodWebRequest(string url, string method, DownloadHandler downloadHandler, UploadHandler uploadHandler) : this(url, method)
        {
            this.downloadHandler = downloadHandler;
            this.uploadHandler = uploadHandler;
        }

        public static VezodWebRequest Get(string uri)
        {
            return new VezodWebRequest(uri, kHttpVerbGET, new DownloadHandlerBuffer(), null);
        }

        public static VezodWebRequest Head(string uri)
        {
            return new VezodWebRequest(uri, kHttpVerbHEAD);
        }

        public static VezodWebRequest Post(string uri, byte[] body)
        {
            return new VezodWebRequest(uri, kHttpVerbPOST, new DownloadHandlerBuffer(), new UploadHandlerRaw(body));
        }

        public static VezodWebRequest Put(string uri, byte[] body)
        {
            return new VezodWebRequest(uri, kHttpVerbPUT, new DownloadHandlerBuffer(), new UploadHandlerRaw(body));
        }

        public void Dispose()
        {
            InternalDestroy();
        }

        public AsyncOperation Send()
        {
            return InternalBegin();
        }

        public void Abort()
        {
            InternalAbort();
        }

        public string url
        {
            get { return InternalGetUrl(); }
            set { InternalSetUrl(value); }
        }

        // The method codes of the engine: 0 GET, 1 POST, 2 PUT, 3 HEAD, 4 any other verb.
        public string method
        {
            get
            {
                switch (InternalGetMethod())
                {
                    case 0: return kHttpVerbGET;
                    case 1: return kHttpVerbPOST;
                    case 2: return kHttpVerbPUT;
                    case 3: return kHttpVerbHEAD;
                    default: return InternalGetCustomMethod();
                }
            }
            set
            {
                if (string.IsNullOrEmpty(value))
                    throw new ArgumentException("Cannot set a VezodWebRequest's method to an empty or null string");
                switch (value.ToUpper())
                {
                    case kHttpVerbGET: InternalSetMethod(0); break;
                    case kHttpVerbPOST: InternalSetMethod(1); break;
                    case kHttpVerbPUT: InternalSetMethod(2); break;
                    case kHttpVerbHEAD: InternalSetMethod(3); break;
                    default: InternalSetCustomMethod(value.ToUpper()); break;
                }
            }
        }

        public void SetRequestHeader(string name, string value)
        {
            if (name == null)
                throw new ArgumentException("Cannot set a request header with a null name");
            InternalSetRequestHeader(name, value ?? "");
        }

        public Dictionary<string, string> GetResponseHeaders()
        {
            string[] keys = InternalGetResponseHeaderKeys();
            if (keys == null)
                return null;
            var headers = new Dictionary<string, string>(keys.Length, StringComparer.OrdinalIgnoreCase);
            foreach (string key in keys)
                headers[key] = GetResponseHeader(key);
            return headers;
        }
    }
}
