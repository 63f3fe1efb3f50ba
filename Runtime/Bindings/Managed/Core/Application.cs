using System.Runtime.CompilerServices;

namespace VezodEngine
{
    public sealed partial class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        // Asks the player to quit at the end of the frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();

        // Takes back a quit asked for this frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelQuit();

        static LogCallback s_LogCallbackHandler;
        static LogCallback s_LogCallbackHandlerThreaded;

        // Scripts hear of every log entry through these.
        public static event LogCallback logMessageReceived
        {
            add { s_LogCallbackHandler += value; }
            remove { s_LogCallbackHandler -= value; }
        }

        public static event LogCallback logMessageReceivedThreaded
        {
            add { s_LogCallbackHandlerThreaded += value; }
            remove { s_LogCallbackHandlerThreaded -= value; }
        }

        // Called by the engine for each log entry.
        static void CallLogCallback(string logString, string stackTrace, LogType type, bool invokedOnMainThread)
        {
            if (invokedOnMainThread)
            {
                LogCallback handler = s_LogCallbackHandler;
                if (handler != null)
                    handler(logString, stackTrace, type);
            }
            LogCallback threaded = s_LogCallbackHandlerThreaded;
            if (threaded != null)
                threaded(logString, stackTrace, type);
        }
    }
}
