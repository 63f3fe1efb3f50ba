namespace VezodEngine.Experimental.Director
{
    public partial class DirectorPlayer : Behaviour
    {
    }
}
