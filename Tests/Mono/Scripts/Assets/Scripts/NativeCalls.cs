using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace Game
{
    // Internal calls the tests register, and platform calls into the test plug-in.
    public static class NativeCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Add(int a, int b);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseNull(string message);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaisePendingWithLocals(string message);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseEngineException(string message);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseIfNull(object value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseLong(int length);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string EchoThroughNative(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CrashInNative();

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void CallCrashInNative()
        {
            CrashInNative();
        }

        [DllImport("VezodTestPlugin")]
        public static extern int VezodTestPluginAnswer();

        [DllImport("../Plugins/VezodTestPlugin")]
        public static extern int EscapingPluginAnswer();

        public static string Catch(Action action)
        {
            try
            {
                action();
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ": " + e.Message;
            }
            return "";
        }

        public static string CatchRaiseNull(string message)
        {
            return Catch(() => RaiseNull(message));
        }

        public static string CatchRaisePending(string message)
        {
            return Catch(() => RaisePendingWithLocals(message));
        }

        public static string CatchRaiseEngineException(string message)
        {
            return Catch(() => RaiseEngineException(message));
        }

        public static string CatchRaiseIfNull(object value)
        {
            return Catch(() => RaiseIfNull(value));
        }

        public static int MessageLengthOfRaiseLong(int length)
        {
            try
            {
                RaiseLong(length);
            }
            catch (Exception e)
            {
                return e.Message.Length;
            }
            return -1;
        }

        public static int SumThroughNative(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum = Add(sum, i);
            return sum;
        }

        public static string CallPlugin()
        {
            return Catch(() => VezodTestPluginAnswer().ToString());
        }

        public static int PluginAnswer()
        {
            return VezodTestPluginAnswer();
        }

        public static string CallEscapingPlugin()
        {
            return Catch(() => EscapingPluginAnswer().ToString());
        }
    }
}
