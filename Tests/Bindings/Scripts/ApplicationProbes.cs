using System;
using System.Collections;
using System.Reflection;
using VezodEngine;

namespace BindingProbes
{
    // Application's level, identity, authorisation and screenshot calls, and the
    // managed Coroutine's release, as scripts reach them.
    public static partial class Calls
    {
        // The engine operation behind the managed one (the field is the engine's own).
        static string PointerOf(AsyncOperation operation)
        {
            if (operation == null)
                return "null";
            FieldInfo field = typeof(AsyncOperation).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            return ((IntPtr)field.GetValue(operation)).ToInt64().ToString("x");
        }

        static int PendingModes()
        {
            MethodInfo method = typeof(Application).GetMethod("GetUserAuthorizationRequestMode_Internal", BindingFlags.NonPublic | BindingFlags.Static);
            return (int)method.Invoke(null, null);
        }

        public static string Identity(object unused, object unused2)
        {
            return Application.version + "|" + Application.bundleIdentifier;
        }

        public static string LoadLevel(object name, object index)
        {
            return PointerOf(Application.LoadLevelAsync((string)name, (int)index, true, true));
        }

        public static string UnloadLevel(object name, object index)
        {
            return Application.UnloadLevel((string)name, (int)index).ToString();
        }

        // Requests the modes, answers with the reply, and reports each step.
        public static string Authorise(object mode, object reply)
        {
            UserAuthorization modes = (UserAuthorization)(int)mode;
            AsyncOperation request = Application.RequestUserAuthorization(modes);
            string pending = PendingModes().ToString();
            bool before = Application.HasUserAuthorization(modes);
            if (reply != null)
                Application.ReplyToUserAuthorizationRequest((bool)reply, false);
            return (request != null) + "," + pending + "," + before + "," + Application.HasUserAuthorization(modes) + "," +
                   PendingModes() + "," + Application.HasUserAuthorization((UserAuthorization)0);
        }

        public static string Screenshot(object name, object superSize)
        {
            Application.CaptureScreenshot((string)name, (int)superSize);
            return "";
        }

        // Starts and stops coroutines whose managed objects nobody keeps, so only
        // their finalizers can let the engine free the records.
        public static string DropCoroutines(Probe probe, object count)
        {
            for (int i = 0; i < (int)count; ++i)
                probe.StartCoroutine(probe.Finishes());
            probe.StopAllCoroutines();
            return "";
        }

        public static string CollectGarbage(object unused, object unused2)
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            return "";
        }
    }
}
