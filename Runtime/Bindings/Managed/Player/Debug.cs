using System;

namespace VezodEngine
{
    // Script log entries: level 0 log, 1 warning, 2 error, anything else an assertion.
    public sealed partial class Debug
    {
        const int kLog = 0;
        const int kWarning = 1;
        const int kError = 2;
        const int kAssertion = 3;

        static string Text(object message)
        {
            return message != null ? message.ToString() : "Null";
        }

        public static void Log(object message) { Internal_Log(kLog, Text(message), null); }
        public static void Log(object message, Object context) { Internal_Log(kLog, Text(message), context); }
        public static void LogFormat(string format, params object[] args) { Internal_Log(kLog, String.Format(format, args), null); }
        public static void LogWarning(object message) { Internal_Log(kWarning, Text(message), null); }
        public static void LogWarning(object message, Object context) { Internal_Log(kWarning, Text(message), context); }
        public static void LogWarningFormat(string format, params object[] args) { Internal_Log(kWarning, String.Format(format, args), null); }
        public static void LogError(object message) { Internal_Log(kError, Text(message), null); }
        public static void LogError(object message, Object context) { Internal_Log(kError, Text(message), context); }
        public static void LogErrorFormat(string format, params object[] args) { Internal_Log(kError, String.Format(format, args), null); }
        public static void LogAssertion(object message) { Internal_Log(kAssertion, Text(message), null); }
        public static void LogAssertion(object message, Object context) { Internal_Log(kAssertion, Text(message), context); }
        public static void LogException(Exception exception) { Internal_LogException(exception, null); }
        public static void LogException(Exception exception, Object context) { Internal_LogException(exception, context); }

        public static void DrawLine(Vector3 start, Vector3 end)
        {
            DrawLine(start, end, Color.white, 0.0f, true);
        }
    }
}
