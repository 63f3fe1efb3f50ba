using System;
using System.Text;
using VezodEngine;
using Object = VezodEngine.Object;

namespace BindingProbes
{
    // What scripts do with 2D textures: pixels in and out, files, sizes, and
    // the calls that must refuse.
    public static partial class Calls
    {
        // Texel (x, y) of the 4 x 2 pattern: red x, green y, blue the two, alpha 255 but at (3, 1).
        static Color32 Pattern(int x, int y)
        {
            return new Color32((byte)(60 * x), (byte)(100 * y + 20), (byte)(10 * x + 30 * y), (byte)(x == 3 && y == 1 ? 128 : 255));
        }

        static Texture2D PatternTexture()
        {
            Texture2D texture = new Texture2D(4, 2, TextureFormat.ARGB32, false);
            Color32[] colors = new Color32[8];
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x)
                    colors[y * 4 + x] = Pattern(x, y);
            texture.SetPixels32(colors);
            texture.Apply();
            return texture;
        }

        static string Describe(Color32[] colors)
        {
            if (colors == null)
                return "null";
            StringBuilder text = new StringBuilder();
            foreach (Color32 c in colors)
                text.Append(c.r).Append('/').Append(c.g).Append('/').Append(c.b).Append('/').Append(c.a).Append(' ');
            return text.ToString().TrimEnd();
        }

        static string FirstTexel(Texture2D texture)
        {
            Color32 first = texture.GetPixels32()[0];
            return first.r + "/" + first.g + "/" + first.b;
        }

        static string Attempt(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        // The pattern as a PNG file.
        public static byte[] TexturePatternPng(object unused, object unused2)
        {
            Texture2D texture = PatternTexture();
            byte[] png = texture.EncodeToPNG();
            Object.DestroyImmediate(texture);
            return png;
        }

        // The file loaded into a new texture: its size, format and whether every texel matches the pattern.
        public static string TextureLoadPattern(byte[] file, object unused)
        {
            Texture2D texture = new Texture2D(2, 2);
            bool loaded = texture.LoadImage(file);
            Color32[] colors = texture.GetPixels32();
            bool same = colors.Length == 8;
            for (int i = 0; same && i < 8; ++i)
            {
                Color32 expected = Pattern(i % 4, i / 4);
                same = colors[i].r == expected.r && colors[i].g == expected.g && colors[i].b == expected.b && colors[i].a == expected.a;
            }
            string result = loaded + "," + texture.width + "x" + texture.height + "," + texture.format + "," + same;
            Object.DestroyImmediate(texture);
            return result;
        }

        // A DXT5 texture loading a picture stays DXT5 (compressed on load).
        public static string TextureLoadIntoCompressed(byte[] file, object unused)
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.DXT5, false);
            bool loaded = texture.LoadImage(file);
            string result = loaded + "," + texture.width + "x" + texture.height + "," + texture.format;
            Object.DestroyImmediate(texture);
            return result;
        }

        // Every pixel call on a texture scripts may not read.
        public static string TextureUnreadableCalls(Texture2D texture, object unused)
        {
            string[] results =
            {
                Attempt(() => texture.GetPixel(0, 0)),
                Attempt(() => texture.SetPixel(0, 0, new Color(1, 0, 0, 1))),
                Attempt(() => texture.GetPixels32()),
                Attempt(() => texture.SetPixels32(new Color32[16])),
                Attempt(() => texture.GetPixels()),
                Attempt(() => texture.EncodeToPNG()),
                Attempt(() => texture.Apply()),
            };
            return string.Join("|", results);
        }

        // SetPixels32 with a mip level the texture does not have, then with
        // too few and just enough colours for a block; the texel (0, 0) after each.
        public static string TextureSetPixels32Checks(object unused, object unused2)
        {
            Texture2D texture = new Texture2D(10, 10, TextureFormat.ARGB32, false);
            Color32[] full = new Color32[100];
            for (int i = 0; i < full.Length; ++i)
                full[i] = new Color32(7, 8, 9, 255);
            StringBuilder text = new StringBuilder();
            texture.SetPixels32(full, -1);
            text.Append(FirstTexel(texture)).Append(',');
            texture.SetPixels32(full, 1);
            text.Append(FirstTexel(texture)).Append(',');
            texture.SetPixels32(0, 0, 10, 10, new Color32[99]);
            text.Append(FirstTexel(texture)).Append(',');
            texture.SetPixels32(0, 0, 10, 10, full);
            text.Append(FirstTexel(texture));
            Object.DestroyImmediate(texture);
            return text.ToString();
        }

        // The colours GetPixels32 hands out per mip level of a 16 x 16 texture of the format.
        public static string TextureGetPixels32Levels(object format, object unused)
        {
            Texture2D texture = new Texture2D(16, 16, (TextureFormat)(int)format, true);
            StringBuilder text = new StringBuilder();
            for (int level = -1; level <= 5; ++level)
            {
                Color32[] colors = texture.GetPixels32(level);
                text.Append(colors == null ? "null" : colors.Length.ToString()).Append(level < 5 ? "," : "");
            }
            Object.DestroyImmediate(texture);
            return text.ToString();
        }

        // GetPixels with blocks no texture holds.
        public static string TextureGetPixelsBlocks(object unused, object unused2)
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            Color[] negative = texture.GetPixels(0, 0, -1, 4);
            Color[] huge = texture.GetPixels(0, 0, 65536, 65536);
            Color[] outside = texture.GetPixels(2, 2, 4, 4);
            Object.DestroyImmediate(texture);
            return (negative == null ? "null" : negative.Length.ToString()) + "," + (huge == null ? "null" : huge.Length.ToString()) + "," +
                   (outside == null ? "null" : outside.Length.ToString());
        }

        // JPEG files at qualities out of range are the files at the nearest quality in range.
        public static string TextureJpegQualities(object unused, object unused2)
        {
            Texture2D texture = PatternTexture();
            byte[] over = texture.EncodeToJPG(150), top = texture.EncodeToJPG(100);
            byte[] under = texture.EncodeToJPG(-5), bottom = texture.EncodeToJPG(0);
            byte[] usual = texture.EncodeToJPG();
            Object.DestroyImmediate(texture);
            return (over[0] == 0xFF && over[1] == 0xD8) + "," + Convert.ToBase64String(over).Equals(Convert.ToBase64String(top)) + "," +
                   Convert.ToBase64String(under).Equals(Convert.ToBase64String(bottom)) + "," + (usual.Length < top.Length);
        }

        // One image's bytes out (ARGB32, bottom row first) and in: too few bytes
        // throw and change nothing, a whole image replaces the pixels; resizing
        // keeps the format; the master texture limit reads back as set.
        public static string TextureRawData(object unused, object unused2)
        {
            Texture2D texture = PatternTexture();
            byte[] raw = texture.GetRawTextureData();
            string rawText = raw.Length + "," + raw[0] + "/" + raw[1] + "/" + raw[2] + "/" + raw[3];
            string shortLoad = Attempt(() => texture.LoadRawTextureData(new byte[raw.Length - 1]));
            string afterShort = FirstTexel(texture);
            byte[] sevens = new byte[raw.Length];
            for (int i = 0; i < sevens.Length; ++i)
                sevens[i] = 7;
            texture.LoadRawTextureData(sevens);
            string afterWhole = FirstTexel(texture);
            bool resized = texture.Resize(8, 4);
            string size = texture.width + "x" + texture.height + " " + texture.format;
            Object.DestroyImmediate(texture);
            int before = Texture.masterTextureLimit;
            Texture.masterTextureLimit = 1;
            int limit = Texture.masterTextureLimit;
            Texture.masterTextureLimit = before;
            return rawText + "," + shortLoad + "," + afterShort + "," + afterWhole + "," + resized + "," + size + "," + limit;
        }

        // The engine's built-in white and black textures as scripts see them:
        // name, size, first texel, and the same object on every read.
        public static string TextureBuiltinWhiteAndBlack(object unused, object unused2)
        {
            Texture2D white = Texture2D.whiteTexture, black = Texture2D.blackTexture;
            if (white == null || black == null)
                return "missing:" + (white == null) + "," + (black == null);
            return white.name + " " + white.width + "x" + white.height + " " + FirstTexel(white) + "; " + black.name + " " + black.width + "x" +
                   black.height + " " + FirstTexel(black) + "; " + ReferenceEquals(white, Texture2D.whiteTexture);
        }

        // The global anisotropy mode forced, with limits of the script's.
        public static string TextureAnisoForced(object unused, object unused2)
        {
            Texture.anisotropicFiltering = AnisotropicFiltering.ForceEnable;
            Texture.SetGlobalAnisotropicFilteringLimits(4, 12);
            return Texture.anisotropicFiltering.ToString();
        }

        // Compression from a script: DXT5 for a picture with alpha, DXT1 without.
        public static string TextureCompressed(object unused, object unused2)
        {
            Texture2D withAlpha = PatternTexture();
            Texture2D opaque = new Texture2D(4, 4, TextureFormat.RGB24, false);
            withAlpha.Compress(false);
            opaque.Compress(true);
            string result = withAlpha.format + "," + opaque.format;
            Object.DestroyImmediate(withAlpha);
            Object.DestroyImmediate(opaque);
            return result;
        }

        // A script-made texture of the size: the exception when it cannot be made.
        public static string TextureCreate(object width, object height)
        {
            Texture2D made = null;
            string result = Attempt(() => made = new Texture2D((int)width, (int)height));
            if (made != null)
                Object.DestroyImmediate(made);
            return result;
        }

        // The format of the texture (a texture without pixels answers ARGB32) and its size.
        public static string TextureFormatOf(Texture2D texture, object unused)
        {
            return texture.format + "," + texture.width + "x" + texture.height + "," + texture.mipmapCount;
        }

        // Packs the pattern with the texture (which may be unreadable) and a null: the rectangles.
        public static string TexturePackWith(Texture2D other, object unused)
        {
            Texture2D pattern = PatternTexture();
            Texture2D atlas = new Texture2D(1, 1);
            Rect[] rects = atlas.PackTextures(new Texture2D[] { pattern, other, null }, 0, 64);
            StringBuilder text = new StringBuilder(atlas.width + "x" + atlas.height + ":");
            foreach (Rect r in rects)
                text.Append(r.x).Append('/').Append(r.y).Append('/').Append(r.width).Append('/').Append(r.height).Append(' ');
            Object.DestroyImmediate(pattern);
            Object.DestroyImmediate(atlas);
            return text.ToString().TrimEnd();
        }

        // ReadPixels into a new texture.
        public static string TextureReadPixels(object unused, object unused2)
        {
            Texture2D texture = new Texture2D(4, 4);
            string result = Attempt(() => texture.ReadPixels(new Rect(0, 0, 4, 4), 0, 0));
            Object.DestroyImmediate(texture);
            return result;
        }

        // The sampling settings as scripts set and read them.
        public static string TextureSettings(Texture2D texture, object unused)
        {
            texture.filterMode = FilterMode.Trilinear;
            texture.wrapMode = TextureWrapMode.Clamp;
            texture.anisoLevel = 3;
            texture.mipMapBias = -0.5f;
            return texture.filterMode + "," + texture.wrapMode + "," + texture.anisoLevel + "," + texture.mipMapBias + "," + texture.texelSize.x;
        }
    }
}
