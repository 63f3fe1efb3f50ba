using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace VezodEngine.Cloud.Service
{
    public enum CloudServiceType
    {
        Unknown = 0,
        Analytics = 1,
        EditorAnalytics = 2
    }

    [Flags]
    public enum CloudEventFlags
    {
        None = 0,
        // Closes the event's container at once: it is posted without waiting.
        HighPriority = 1,
        // Writes the event's container to disk at once.
        CacheImmediately = 2
    }

    // How a service posts its events. The engine reads the fields in this order.
    [StructLayout(LayoutKind.Sequential)]
    public class CloudServiceConfig
    {
        public int maxNumberOfEventInGroup = 1;
        public string sessionHeaderName = "header";
        public string eventsHeaderName = "events";
        public string eventsEndPoint;
        public int[] networkFailureRetryTimeoutInSec;
    }

    // One cloud service of a type (one per type in the player): session events
    // archived and posted as JSON blocks, files downloaded from a server into the
    // service's folder, and data saved and restored there. m_Ptr holds the
    // engine's reference to its service.
    [StructLayout(LayoutKind.Sequential)]
    public partial class CloudService : IDisposable
    {
        internal IntPtr m_Ptr;

        public CloudService(CloudServiceType serviceType)
        {
            InternalCreate(serviceType);
        }

        public void Dispose()
        {
            InternalDestroy();
        }

        public bool StartEventDispatcher(CloudServiceConfig serviceConfig, Dictionary<string, string> headers)
        {
            return InternalStartEventDispatcher(serviceConfig, FlattenHeaders(headers));
        }

        // The callback gets the file name, the ETag, whether the file changed
        // and the HTTP status.
        public bool SaveFileFromServer(string fileName, string url, Dictionary<string, string> headers,
                                       Action<string, string, bool, int> callback)
        {
            return InternalSaveFileFromServer(fileName, url, FlattenHeaders(headers), callback, callback == null ? null : "Invoke");
        }

        static string[] FlattenHeaders(Dictionary<string, string> headers)
        {
            if (headers == null)
                return null;
            string[] flat = new string[headers.Count * 2];
            int i = 0;
            foreach (KeyValuePair<string, string> header in headers)
            {
                flat[i++] = header.Key;
                flat[i++] = header.Value;
            }
            return flat;
        }
    }
}
