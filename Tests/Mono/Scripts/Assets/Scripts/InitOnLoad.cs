using System;
using VezodEngine;

namespace Game
{
    public static class InitLog
    {
        public static string s_Log = "";

        public static string Take()
        {
            string log = s_Log;
            s_Log = "";
            return log;
        }
    }

    public class FirstInit
    {
        public static void A()
        {
            InitLog.s_Log += "A;";
        }

        public static void B()
        {
            InitLog.s_Log += "B;";
        }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        public static void Engine()
        {
            InitLog.s_Log += "Engine;";
        }

        public static void Throws()
        {
            throw new InvalidOperationException("initialisation failed");
        }

        public static void WithParameter(int value)
        {
            InitLog.s_Log += "P;";
        }

        public void Instance()
        {
            InitLog.s_Log += "I;";
        }
    }
}
