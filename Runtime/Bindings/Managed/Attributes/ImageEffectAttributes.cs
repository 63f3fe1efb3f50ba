using System;

namespace VezodEngine
{
    // On OnRenderImage: the filter runs after the opaque objects, before the
    // transparent ones.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectOpaque : Attribute
    {
    }

    // On OnRenderImage: the filter turns an HDR image into an LDR one, so the
    // filters after it get LDR textures.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectTransformsToLDR : Attribute
    {
    }
}
