namespace VezodEngine
{
    // A lens flare asset: the elements a LensFlare or a light draws. It has no
    // members of its own in scripts; they hand it around by reference.
    public sealed class Flare : Object
    {
    }
}
