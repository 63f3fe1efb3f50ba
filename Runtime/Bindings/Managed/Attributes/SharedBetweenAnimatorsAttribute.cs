using System;

namespace VezodEngine
{
    // One instance of the state machine behaviour serves every animator.
    [AttributeUsage(AttributeTargets.Class)]
    public sealed class SharedBetweenAnimatorsAttribute : Attribute
    {
    }
}
