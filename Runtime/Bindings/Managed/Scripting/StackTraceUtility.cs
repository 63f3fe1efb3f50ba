using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace VezodEngine
{
    // Formats managed exceptions and stack traces for the engine's log. A frame reads
    // "Namespace.Class:Method (ParameterTypes)", followed by " (at path:line)" when
    // the assembly has debug symbols.
    public static class StackTraceUtility
    {
        static string s_ProjectFolder = "";

        // The engine passes the data folder, with a trailing "/"; paths below it are
        // shown relative to it.
        static void SetProjectFolder(string folder)
        {
            s_ProjectFolder = folder != null ? folder.Replace('\\', '/') : "";
        }

        public static string ExtractStackTrace()
        {
            return PostprocessStacktrace(FormatStackTrace(new StackTrace(1, true)), false);
        }

        // message: "Type: Message" of the exception; stackTrace: the frames of the
        // innermost exception first, each outer one introduced by "Rethrow as".
        static void ExtractStringFromExceptionInternal(object exceptionObject, out string message, out string stackTrace)
        {
            if (exceptionObject == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

            message = Describe(exception);
            string trace = FormatStackTrace(new StackTrace(exception, true));
            Exception outer = exception;
            for (Exception inner = exception.InnerException; inner != null; inner = inner.InnerException)
            {
                trace = FormatStackTrace(new StackTrace(inner, true)) + "Rethrow as " + Describe(outer) + "\n" + trace;
                outer = inner;
            }
            stackTrace = trace;
        }

        // Removes the utility's own frames when asked and makes paths below the
        // project folder relative.
        static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return string.Empty;
            string[] lines = oldString.Split('\n');
            StringBuilder result = new StringBuilder(oldString.Length);
            foreach (string rawLine in lines)
            {
                if (rawLine.Length == 0)
                    continue;
                if (stripEngineInternalInformation && IsEngineInternalFrame(rawLine))
                    continue;
                string line = rawLine;
                if (s_ProjectFolder.Length > 0)
                    line = line.Replace("(at " + s_ProjectFolder, "(at ");
                result.Append(line).Append('\n');
            }
            return result.ToString();
        }

        static bool IsEngineInternalFrame(string line)
        {
            return line.StartsWith("VezodEngine.StackTraceUtility:", StringComparison.Ordinal) ||
                   line.StartsWith("VezodEngine.SetupCoroutine:", StringComparison.Ordinal);
        }

        static string Describe(Exception exception)
        {
            string text = exception.GetType().Name;
            if (!string.IsNullOrEmpty(exception.Message))
                text += ": " + exception.Message;
            return text;
        }

        static string FormatStackTrace(StackTrace trace)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < trace.FrameCount; ++i)
            {
                StackFrame frame = trace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type != null)
                    text.Append(type.FullName).Append(':');
                text.Append(method.Name).Append(" (");
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; ++p)
                {
                    if (p > 0)
                        text.Append(", ");
                    text.Append(parameters[p].ParameterType.Name);
                }
                text.Append(')');
                string file = frame.GetFileName();
                if (!string.IsNullOrEmpty(file))
                    text.Append(" (at ").Append(file.Replace('\\', '/')).Append(':').Append(frame.GetFileLineNumber()).Append(')');
                text.Append('\n');
            }
            return text.ToString();
        }
    }
}
