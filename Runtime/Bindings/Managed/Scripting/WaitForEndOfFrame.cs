namespace VezodEngine
{
    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }
}
