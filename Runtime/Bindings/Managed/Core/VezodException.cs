using System;

namespace VezodEngine
{
    // What the engine throws into scripts for its own errors. The runtime builds it
    // through the parameterless constructor and then sets the message, so that
    // constructor must exist.
    [Serializable]
    public class VezodException : Exception
    {
        public VezodException() : base("A Vezod runtime error occurred!")
        {
        }

        public VezodException(string message) : base(message)
        {
        }

        public VezodException(string message, Exception innerException) : base(message, innerException)
        {
        }
    }
}
