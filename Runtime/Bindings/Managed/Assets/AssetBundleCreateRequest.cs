namespace VezodEngine
{
    public sealed partial class AssetBundleCreateRequest : AsyncOperation
    {
    }
}
