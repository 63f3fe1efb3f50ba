using System;
using System.Text;
using VezodEngine;

namespace BindingProbes
{
    // What scripts do with cube, volume and sparse textures.
    public static partial class Calls
    {
        static string TryCreate(Func<Texture> make)
        {
            try
            {
                return make() == null ? "null" : "made";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        // A 4 x 4 x 2 volume with mips: every texel set through SetPixels32 and read
        // back; the element counts of each level; the refusals at creation.
        public static string VolumePixels(object unused, object unused2)
        {
            Texture3D volume = new Texture3D(4, 4, 2, TextureFormat.ARGB32, true);
            Color32[] colors = new Color32[32];
            for (int i = 0; i < colors.Length; ++i)
                colors[i] = new Color32((byte)i, (byte)(2 * i), (byte)(255 - i), (byte)(100 + i));
            volume.SetPixels32(colors, 0);
            volume.Apply(false);
            Color32[] back = volume.GetPixels32(0);
            bool same = back.Length == colors.Length;
            for (int i = 0; same && i < colors.Length; ++i)
                same = back[i].r == colors[i].r && back[i].g == colors[i].g && back[i].b == colors[i].b && back[i].a == colors[i].a;
            StringBuilder text = new StringBuilder();
            text.Append(volume.depth).Append(',').Append(volume.format).Append(',').Append(same);
            for (int level = 0; level < 3; ++level)
                text.Append(',').Append(volume.GetPixels(level).Length);
            Texture3D flat = new Texture3D(4, 4, 1, TextureFormat.Alpha8, true);
            text.Append(',').Append(flat.GetPixels(1).Length);
            text.Append('|').Append(TryCreate(() => new Texture3D(3, 4, 4, TextureFormat.ARGB32, false)));
            text.Append('|').Append(TryCreate(() => new SparseTexture(256, 256, TextureFormat.ARGB32, 1)));
            return text.ToString();
        }

        // A 4-pixel cube: a texel set on one face only, a face filled by
        // SetPixels, the element counts of levels (one beyond the chain of a
        // 256-pixel cube), and the refusals once it is no longer readable.
        public static string CubemapFaces(object unused, object unused2)
        {
            Cubemap cube = new Cubemap(4, TextureFormat.ARGB32, true);
            cube.SetPixel(CubemapFace.PositiveY, 1, 2, new Color(1, 0, 0, 1));
            Color[] blue = new Color[16];
            for (int i = 0; i < blue.Length; ++i)
                blue[i] = new Color(0, 0, 1, 1);
            cube.SetPixels(blue, CubemapFace.NegativeZ, 0);
            cube.Apply(false, false);
            StringBuilder text = new StringBuilder();
            text.Append(cube.mipmapCount).Append(',').Append(cube.format);
            text.Append(',').Append(cube.GetPixel(CubemapFace.PositiveY, 1, 2).r).Append(',').Append(cube.GetPixel(CubemapFace.NegativeY, 1, 2).r);
            text.Append(',').Append(cube.GetPixels(CubemapFace.NegativeZ, 0)[5].b).Append(',').Append(cube.GetPixels(CubemapFace.PositiveX, 0)[5].b);
            text.Append(',').Append(cube.GetPixels(CubemapFace.PositiveX, 0).Length).Append(',').Append(cube.GetPixels(CubemapFace.PositiveX, 2).Length);
            Cubemap large = new Cubemap(256, TextureFormat.ARGB32, true);
            text.Append(',').Append(large.GetPixels(CubemapFace.PositiveX, 9).Length);
            cube.Apply(false, true);
            text.Append('|').Append(Attempt(() => cube.GetPixel(CubemapFace.PositiveX, 0, 0)).Split(':')[0]);
            text.Append('|').Append(TryCreate(() => new Cubemap(3, TextureFormat.ARGB32, false)));
            return text.ToString();
        }
    }
}
