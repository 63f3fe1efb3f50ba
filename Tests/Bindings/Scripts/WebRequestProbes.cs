using System;
using System.Collections.Generic;
using VezodEngine;
using VezodEngine.Experimental.Networking;

namespace BindingProbes
{
    // A script download handler that records the length of every block it is
    // given, and can refuse the first one.
    public class RecordingDownloadHandler : DownloadHandlerScript
    {
        public List<int> lengths = new List<int>();
        public List<byte> bytes = new List<byte>();
        public bool refuse;
        public bool completed;
        public int contentLength = -1;

        public RecordingDownloadHandler(byte[] buffer) : base(buffer) {}
        public RecordingDownloadHandler() : base() {}

        protected override bool ReceiveData(byte[] data, int dataLength)
        {
            lengths.Add(dataLength);
            for (int i = 0; i < dataLength; ++i)
                bytes.Add(data[i]);
            return !refuse;
        }

        protected override void ReceiveContentLength(int length) { contentLength = length; }
        protected override void CompleteContent() { completed = true; }
        protected override float GetProgress() { return 2.0f; }
    }

    // Web requests as scripts reach them: the refusals of a new and a sent request,
    // the handlers, and requests sent to a loopback server and read when done.
    public static partial class Calls
    {
        static VezodWebRequest s_WebRequest;
        static DownloadHandler s_WebHandler;
        static UploadHandlerRaw s_WebUpload;

        static string WebJoin(params object[] parts)
        {
            string[] texts = new string[parts.Length];
            for (int i = 0; i < parts.Length; ++i)
                texts[i] = parts[i] == null ? "null" : parts[i].ToString();
            return string.Join(",", texts);
        }

        public static string WebRequestNew(object unused, object unused2)
        {
            VezodWebRequest request = new VezodWebRequest("http://127.0.0.1/new");
            string state = WebJoin(request.responseCode, request.error, Num(request.downloadProgress), Num(request.uploadProgress), request.redirectLimit,
                request.isModifiable, request.isDone, request.method, request.GetRequestHeader("X-None"), request.GetResponseHeader("X-None"),
                request.GetResponseHeaders() == null);
            request.redirectLimit = 128;
            string limits = WebJoin(request.redirectLimit, Attempt(() => { request.redirectLimit = 129; return "set"; }));
            string headers = WebJoin(
                Attempt(() => { request.SetRequestHeader("Content-Type", "a\nb"); return "set"; }),
                Attempt(() => { request.SetRequestHeader("", "v"); return "set"; }),
                Attempt(() => { request.SetRequestHeader("Content-Length", "1"); return "set"; }),
                Attempt(() => { request.SetRequestHeader("X-Fine", "yes"); return "set"; }),
                request.GetRequestHeader("x-fine"));
            request.method = "patch";
            string method = request.method;
            request.Dispose();
            request.Dispose();
            return state + "|" + limits + "|" + headers + "|" + method + "|" + Attempt(() => request.url);
        }

        public static string WebUploadHandlers(object unused, object unused2)
        {
            UploadHandlerRaw none = new UploadHandlerRaw(null);
            UploadHandlerRaw some = new UploadHandlerRaw(new byte[] { 1, 2, 3 });
            some.contentType = "text/x-test";
            string result = WebJoin(none.data.Length, Num(none.progress), some.data.Length, some.contentType, Num(some.progress),
                Attempt(() => { using (UploadHandlerRaw empty = new UploadHandlerRaw(new byte[0])) return empty.ToString(); }));
            none.Dispose();
            some.Dispose();
            return result + "|" + Attempt(() => some.contentType);
        }

        // kind: 0 buffer, 1 script (4-byte buffer), 2 script refusing, 3 texture, 4 none, 5 post
        public static string WebStart(object url, object kind)
        {
            s_WebRequest = new VezodWebRequest((string)url);
            switch ((int)kind)
            {
            case 0: s_WebHandler = new DownloadHandlerBuffer(); break;
            case 1: s_WebHandler = new RecordingDownloadHandler(new byte[4]); break;
            case 2: s_WebHandler = new RecordingDownloadHandler() { refuse = true }; break;
            case 3: s_WebHandler = new DownloadHandlerTexture(); break;
            case 5:
                s_WebHandler = new DownloadHandlerBuffer();
                s_WebRequest.method = "POST";
                s_WebUpload = new UploadHandlerRaw(new byte[] { 65, 66, 67 });
                s_WebRequest.uploadHandler = s_WebUpload;
                break;
            default: s_WebHandler = null; break;
            }
            s_WebRequest.downloadHandler = s_WebHandler;
            AsyncOperation operation = s_WebRequest.Send();
            string sent = WebJoin(operation != null, s_WebRequest.isModifiable, s_WebRequest.responseCode);
            string refusals = WebJoin(
                Attempt(() => s_WebRequest.Send().ToString()),
                Attempt(() => { s_WebRequest.url = "http://127.0.0.1/other"; return "set"; }),
                Attempt(() => { s_WebRequest.SetRequestHeader("X-Late", "1"); return "set"; }),
                Attempt(() => { s_WebRequest.downloadHandler = null; return "set"; }),
                Attempt(() => { s_WebRequest.uploadHandler = null; return "set"; }),
                Attempt(() => { s_WebRequest.redirectLimit = 3; return "set"; }),
                Attempt(() => { s_WebRequest.method = "PUT"; return "set"; }));
            return sent + "|" + refusals;
        }

        public static string WebIsDone(object unused, object unused2)
        {
            return s_WebRequest.isDone.ToString();
        }

        public static string WebResult(object unused, object unused2)
        {
            string result = WebJoin(s_WebRequest.isDone, s_WebRequest.isError, s_WebRequest.error, s_WebRequest.responseCode, Num(s_WebRequest.downloadProgress),
                s_WebRequest.downloadedBytes, s_WebRequest.GetResponseHeader("x-served"));
            string[] keys = s_WebRequest.InternalGetResponseHeaderKeys();
            result += "|" + (keys == null ? "null" : keys.Length.ToString());
            RecordingDownloadHandler recorder = s_WebHandler as RecordingDownloadHandler;
            if (recorder != null)
                result += "|" + string.Join(" ", recorder.lengths.ConvertAll(l => l.ToString()).ToArray()) + "," + recorder.completed + ","
                    + recorder.contentLength + "," + System.Text.Encoding.ASCII.GetString(recorder.bytes.ToArray());
            DownloadHandlerBuffer buffer = s_WebHandler as DownloadHandlerBuffer;
            if (buffer != null)
                result += "|" + buffer.text + "," + buffer.data.Length + "," + buffer.isDone;
            DownloadHandlerTexture texture = s_WebHandler as DownloadHandlerTexture;
            if (texture != null)
            {
                Texture2D made = texture.texture;
                result += "|" + (made == null ? "null" : made.width + "x" + made.height) + "," + texture.data.Length;
                if (made != null)
                {
                    Color32[] pixels = made.GetPixels32();
                    Color32 corner = pixels[0];
                    Color32 last = pixels[pixels.Length - 1];
                    result += "," + corner.r + " " + corner.g + " " + corner.b + " " + corner.a + "," + last.r + " " + last.g + " " + last.b + " " + last.a;
                }
            }
            return result;
        }

        // The handler's wrapper given up while the request still holds the handler.
        public static string WebDropHandler(object unused, object unused2)
        {
            s_WebHandler.Dispose();
            return WebJoin(Attempt(() => s_WebRequest.downloadHandler.ToString()), s_WebRequest.isDone || !s_WebRequest.isDone);
        }

        public static string WebTextureEarly(object unused, object unused2)
        {
            DownloadHandlerTexture texture = new DownloadHandlerTexture(false);
            string result = Attempt(() => texture.texture == null ? "null" : "texture");
            texture.Dispose();
            return result;
        }

        public static string WebFinish(object unused, object unused2)
        {
            if (s_WebHandler != null)
                s_WebHandler.Dispose();
            if (s_WebUpload != null)
                s_WebUpload.Dispose();
            s_WebUpload = null;
            s_WebRequest.Dispose();
            s_WebRequest = null;
            s_WebHandler = null;
            return "";
        }
    }
}
