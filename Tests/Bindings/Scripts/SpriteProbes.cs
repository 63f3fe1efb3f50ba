using System;
using System.Collections.Generic;
using VezodEngine;
using VezodEngine.Sprites;

namespace BindingProbes
{
    // What scripts do with sprites: create them and meet the refusals, read
    // their rectangles, mesh and UVs, replace the geometry where allowed, set a
    // renderer's sprite and colour, and the nine-slice helpers.
    public static partial class Calls
    {
        static string SpriteNum(float value)
        {
            return value.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
        }

        static string SpriteAttempt(Func<string> query)
        {
            try
            {
                return query();
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        public static string SpriteCalls(object rendererObject, object unused)
        {
            SpriteRenderer renderer = (SpriteRenderer)rendererObject;
            var r = new List<string>();
            Texture2D texture = new Texture2D(64, 64, TextureFormat.ARGB32, false);
            Sprite sprite = Sprite.Create(texture, new Rect(0, 0, 64, 64), new Vector2(0.5f, 0.5f), 100.0f, 0, SpriteMeshType.FullRect, new Vector4(2, 3, 4, 5));
            r.Add(SpriteNum(sprite.rect.width) + " x " + SpriteNum(sprite.rect.height) + " at " + SpriteNum(sprite.pixelsPerUnit) + ", " +
                  sprite.vertices.Length + " vertices, " + sprite.triangles.Length + " indices");
            r.Add(SpriteAttempt(() => Sprite.Create(texture, new Rect(0, 0, 65, 64), new Vector2(0.5f, 0.5f)) == null ? "null" : "made"));
            r.Add(SpriteAttempt(() => Sprite.Create(null, new Rect(0, 0, 1, 1), new Vector2(0, 0)) == null ? "null" : "made"));
            r.Add(SpriteAttempt(() => sprite.packingMode.ToString()));
            r.Add(sprite.packed.ToString());
            Vector2[] first = sprite.uv, second = sprite.uv;
            r.Add(first.Length + ":" + SpriteNum(first[1].x) + "," + SpriteNum(first[1].y) + ":" + (first[1].x == second[1].x && first[2].y == second[2].y));
            Vector2 minSize = DataUtility.GetMinSize(sprite);
            r.Add(SpriteNum(minSize.x) + "," + SpriteNum(minSize.y));
            sprite.OverrideGeometry(new Vector2[] { new Vector2(0, 0), new Vector2(64, 0), new Vector2(64, 64) }, new ushort[] { 0, 1, 2 });
            r.Add(sprite.vertices.Length.ToString());
            Sprite small = Sprite.Create(texture, new Rect(0, 0, 16, 16), new Vector2(0.5f, 0.5f), 16.0f, 1, SpriteMeshType.Tight);
            small.OverrideGeometry(new Vector2[] { new Vector2(0, 0), new Vector2(16, 0), new Vector2(16, 16) }, new ushort[] { 0, 1, 2 });
            r.Add(small.vertices.Length + "," + small.triangles.Length + "," + SpriteNum(small.vertices[1].x) + "," + SpriteNum(small.vertices[1].y));
            Bounds bounds = sprite.bounds;
            r.Add(SpriteNum(bounds.extents.x) + "," + SpriteNum(bounds.extents.y) + "," + SpriteNum(bounds.extents.z));
            r.Add(SpriteNum(sprite.pivot.x) + "," + SpriteNum(sprite.pivot.y) + "," + SpriteNum(sprite.border.w) + "," + SpriteNum(sprite.textureRect.width));
            renderer.sprite = sprite;
            r.Add((renderer.sprite == sprite).ToString());
            renderer.color = new Color(1, 0.5f, 0.25f, 1);
            r.Add(SpriteNum(renderer.color.g) + "," + SpriteNum(renderer.color.b));
            renderer.sprite = null;
            r.Add((renderer.sprite == null).ToString());
            Vector4 inner;
            DataUtility.GetInnerUV(sprite, out inner);
            r.Add(SpriteNum(inner.x) + "," + SpriteNum(inner.y) + "," + SpriteNum(inner.z) + "," + SpriteNum(inner.w));
            r.Add(SpriteAttempt(() => { Vector4 v; DataUtility.GetPadding(null, out v); return "none"; }));
            r.Add(SpriteAttempt(() => Sprite.Create(texture, new Rect(0, 0, 8, 8), new Vector2(0.5f, 0.5f), 0.0f) == null ? "null" : "made"));
            return string.Join("|", r.ToArray());
        }
    }
}
