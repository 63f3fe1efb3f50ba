namespace VezodEngine
{
    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }
}
