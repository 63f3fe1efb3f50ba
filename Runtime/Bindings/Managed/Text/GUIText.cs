namespace VezodEngine
{
    // The screen-space text element: the offset in screen pixels that the
    // element adds to its position when it draws in whole pixels.
    public partial class GUIText
    {
        public Vector2 pixelOffset
        {
            get { Vector2 value; Internal_GetPixelOffset(out value); return value; }
            set { Internal_SetPixelOffset(value); }
        }
    }
}
