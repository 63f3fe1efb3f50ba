using System;

namespace VezodEngine
{
    public enum RenderMode
    {
        ScreenSpaceOverlay = 0,
        ScreenSpaceCamera = 1,
        WorldSpace = 2
    }

    public partial class CanvasRenderer
    {
        public Color GetColor()
        {
            Color color;
            GetColor(out color);
            return color;
        }
    }

    public sealed partial class RectTransformUtility
    {
        public static bool RectangleContainsScreenPoint(RectTransform rect, Vector2 screenPoint)
        {
            return RectangleContainsScreenPoint(rect, screenPoint, null);
        }

        public static Vector2 PixelAdjustPoint(Vector2 point, Transform elementTransform, Canvas canvas)
        {
            Vector2 output;
            PixelAdjustPoint(point, elementTransform, canvas, out output);
            return output;
        }

        public static Rect PixelAdjustRect(RectTransform rectTransform, Canvas canvas)
        {
            Rect value;
            PixelAdjustRect(rectTransform, canvas, out value);
            return value;
        }
    }
}

namespace VezodEngine
{
    public partial class GUIElement
    {
        public bool HitTest(Vector3 screenPosition)
        {
            return HitTest(screenPosition, null);
        }

        public Rect GetScreenRect()
        {
            return GetScreenRect(null);
        }

        public Rect GetScreenRect(Camera camera)
        {
            Rect rect;
            GetScreenRect(camera, out rect);
            return rect;
        }
    }
}
