using VezodEngine.Experimental.Director;

namespace VezodEngine
{
    public sealed partial class Animator : DirectorPlayer
    {
    }
}
