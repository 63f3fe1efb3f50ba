namespace VezodEngine
{
    // The mesh a sprite is made with: a quad over its rectangle, or a tight
    // mesh that follows the texture's alpha.
    public enum SpriteMeshType
    {
        FullRect = 0,
        Tight = 1
    }

    public enum SpritePackingMode
    {
        Tight = 0,
        Rectangle = 1
    }

    public enum SpritePackingRotation
    {
        None = 0,
        Any = 15
    }

    public partial class Sprite
    {
        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot)
        {
            return Create(texture, rect, pivot, 100.0f, 0, SpriteMeshType.Tight, new Vector4(0, 0, 0, 0));
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, 0, SpriteMeshType.Tight, new Vector4(0, 0, 0, 0));
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint extrude)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, extrude, SpriteMeshType.Tight, new Vector4(0, 0, 0, 0));
        }

        public static Sprite Create(Texture2D texture, Rect rect, Vector2 pivot, float pixelsPerUnit, uint extrude, SpriteMeshType meshType)
        {
            return Create(texture, rect, pivot, pixelsPerUnit, extrude, meshType, new Vector4(0, 0, 0, 0));
        }

        // The pivot in pixels from the rectangle's bottom-left corner.
        public Vector2 pivot
        {
            get { Vector2 value; Internal_GetPivot(out value); return value; }
        }

        public Vector2 textureRectOffset
        {
            get { Vector2 value; Internal_GetTextureRectOffset(out value); return value; }
        }
    }

    public partial class SpriteRenderer
    {
        public Sprite sprite
        {
            get { return GetSprite_INTERNAL(); }
            set { SetSprite_INTERNAL(value); }
        }
    }
}

namespace VezodEngine.Sprites
{
    public sealed partial class DataUtility
    {
        public static Vector2 GetMinSize(Sprite sprite)
        {
            Vector2 value;
            Internal_GetMinSize(sprite, out value);
            return value;
        }
    }
}
