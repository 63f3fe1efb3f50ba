namespace VezodEngine
{
    // An empty font of a name, or a dynamic font over installed fonts (the
    // first of the names found); the glyph queries at the font's own size (0)
    // and the normal style.
    public partial class Font
    {
        public Font()
        {
            Internal_CreateFont(this, null);
        }

        public Font(string name)
        {
            Internal_CreateFont(this, name);
        }

        Font(string[] names, int size)
        {
            Internal_CreateDynamicFont(this, names, size);
        }

        public static Font CreateDynamicFontFromOSFont(string fontname, int size)
        {
            return new Font(new string[] { fontname }, size);
        }

        public static Font CreateDynamicFontFromOSFont(string[] fontnames, int size)
        {
            return new Font(fontnames, size);
        }

        public void RequestCharactersInTexture(string characters)
        {
            RequestCharactersInTexture(characters, 0, FontStyle.Normal);
        }

        public void RequestCharactersInTexture(string characters, int size)
        {
            RequestCharactersInTexture(characters, size, FontStyle.Normal);
        }

        public bool GetCharacterInfo(char ch, out CharacterInfo info)
        {
            return GetCharacterInfo(ch, out info, 0, FontStyle.Normal);
        }

        public bool GetCharacterInfo(char ch, out CharacterInfo info, int size)
        {
            return GetCharacterInfo(ch, out info, size, FontStyle.Normal);
        }

        // Raised after a dynamic font's glyph texture was rebuilt: every glyph
        // moved, so vertices a script keeps sample old places until it lays
        // its text out again.
        public static event System.Action<Font> textureRebuilt;

        // Called by the engine with the font whose texture was rebuilt.
        static void InvokeTextureRebuilt_Internal(Font font)
        {
            System.Action<Font> handlers = textureRebuilt;
            if (handlers != null)
                handlers(font);
        }
    }
}
