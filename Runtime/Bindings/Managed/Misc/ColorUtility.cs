namespace VezodEngine
{
    public sealed partial class ColorUtility
    {
        // "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or one of the colour names; on
        // failure the colour is opaque white.
        public static bool TryParseHtmlString(string htmlString, out Color color)
        {
            Color32 bytes;
            bool parsed = DoTryParseHtmlColor(htmlString, out bytes);
            color = new Color(bytes.r / 255f, bytes.g / 255f, bytes.b / 255f, bytes.a / 255f);
            return parsed;
        }
    }
}
