namespace VezodEngine.SocialPlatforms.GameCenter
{
    // The social platform of the desktop player. The engine reports it unavailable.
    public partial class GameCenterPlatform
    {
    }
}
