using System;
using System.Collections.Generic;
using VezodEngine.Cloud.Service;

namespace BindingProbes
{
    // Cloud services as scripts drive them: each step's answer or exception is
    // noted in order ("what=result;").
    public static partial class Calls
    {
        static string s_CloudLog = "";
        static CloudService s_Cloud;

        static void CloudNote(string what, Func<object> step)
        {
            try
            {
                object result = step();
                s_CloudLog += what + "=" + (result == null ? "null" : result.ToString()) + ";";
            }
            catch (NullReferenceException e)
            {
                s_CloudLog += what + "!" + e.Message + ";";
            }
        }

        public static string CloudTakeLog(object unused, object unused2)
        {
            string log = s_CloudLog;
            s_CloudLog = "";
            return log;
        }

        // The analytics service against a collector at url, a download from it,
        // files, and the argument checks.
        public static string CloudStart(object url, object unused)
        {
            string collector = (string)url;
            s_Cloud = new CloudService(CloudServiceType.Analytics);
            CloudNote("nullProject", () => s_Cloud.Initialize(null));
            CloudNote("init", () => s_Cloud.Initialize("probe"));
            CloudNote("folder", () => s_Cloud.serviceFolderName);
            CloudNote("stoppedQueue", () => s_Cloud.QueueEvent("{\"early\":1}", CloudEventFlags.None));
            CloudNote("nullSession", () => s_Cloud.StartEventHandler(null, 2, 100));
            CloudNote("start", () => s_Cloud.StartEventHandler("{\"probe\":true}", 2, 100));
            CloudNote("nullConfig", () => s_Cloud.StartEventDispatcher(null, null));
            CloudServiceConfig config = new CloudServiceConfig();
            config.maxNumberOfEventInGroup = 2;
            config.eventsEndPoint = collector + "/collect";
            config.networkFailureRetryTimeoutInSec = new int[] { 5, 30 };
            Dictionary<string, string> headers = new Dictionary<string, string>();
            headers["X-Probe"] = "yes";
            CloudNote("dispatch", () => s_Cloud.StartEventDispatcher(config, headers));
            CloudNote("nullEvent", () => s_Cloud.QueueEvent(null, CloudEventFlags.None));
            CloudNote("queue1", () => s_Cloud.QueueEvent("{\"n\":1}", CloudEventFlags.None));
            CloudNote("queue2", () => s_Cloud.QueueEvent("{\"n\":2}", CloudEventFlags.None));
            CloudNote("save", () => s_Cloud.SaveFile("state.json", "{\"level\":2}"));
            CloudNote("restore", () => s_Cloud.RestoreFile("state.json"));
            CloudNote("emptySave", () => s_Cloud.SaveFile("empty.json", ""));
            CloudNote("emptyRestore", () => s_Cloud.RestoreFile("empty.json"));
            CloudNote("escape", () => s_Cloud.SaveFile("../escape.json", "x"));
            CloudNote("nullData", () => s_Cloud.SaveFile("x.json", null));
            CloudNote("nullUrl", () => s_Cloud.SaveFileFromServer("a.txt", null, null, null));
            CloudNote("nullName", () => s_Cloud.SaveFileFromServer(null, null, null, null));
            CloudNote("download", () => s_Cloud.SaveFileFromServer("remote.txt", collector + "/file", null,
                (name, etag, changed, status) => s_CloudLog += "done:" + name + "," + etag + "," + changed + "," + status + ";"));
            return CloudTakeLog(null, null);
        }

        public static string CloudFinish(object unused, object unused2)
        {
            CloudNote("stop", () => s_Cloud.StopEventHandler());
            s_Cloud.Dispose();
            CloudNote("afterDestroy", () => s_Cloud.Initialize("probe"));
            CloudService unknown = new CloudService(CloudServiceType.Unknown);
            CloudNote("unknown", () => unknown.StopEventDispatcher());
            unknown.Dispose();
            return CloudTakeLog(null, null);
        }
    }
}
