namespace VezodEngine
{
    // The kinds of log entries, in the engine's numbering.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4
    }
}
