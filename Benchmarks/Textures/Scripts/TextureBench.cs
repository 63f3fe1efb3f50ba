using VezodEngine;

namespace Bench
{
    // GetPixels32 of a whole texture, many times per runtime invoke.
    public static class Textures
    {
        public static int GetPixels32Calls(Texture2D texture, int count)
        {
            int length = 0;
            for (int i = 0; i < count; ++i)
                length += texture.GetPixels32().Length;
            return length;
        }
    }
}
