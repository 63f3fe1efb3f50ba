using System;
using System.Text;
using VezodEngine;

namespace BindingProbes
{
    // A GUITexture's screen rectangle, hit test, inset, colour and borders as
    // scripts reach them.
    public static partial class Calls
    {
        // A 40 x 20 element centred at (0.5, 0.5) of the screen (scale 0, the
        // inset giving the size): its rectangle, the left edge in, the right out,
        // the rectangle after a new inset, the colour read back.
        public static string GUITextureRectAndHits(object unused, object unused2)
        {
            GameObject go = new GameObject("gui texture");
            go.transform.position = new Vector3(0.5f, 0.5f, 0);
            go.transform.localScale = new Vector3(0, 0, 1);
            GUITexture texture = go.AddComponent<GUITexture>();
            texture.pixelInset = new Rect(-20, -10, 40, 20);
            Rect r = texture.GetScreenRect();
            StringBuilder b = new StringBuilder();
            b.Append(R(r)).Append(' ')
                .Append(texture.HitTest(new Vector3(r.x, r.y + 5, 0))).Append(' ')
                .Append(texture.HitTest(new Vector3(r.x + r.width, r.y + 5, 0))).Append(' ')
                .Append(texture.HitTest(new Vector3(r.x + 5, r.y + r.height, 0))).Append(' ');
            texture.pixelInset = new Rect(0, 0, 10, 10);
            b.Append(R(texture.GetScreenRect())).Append(' ');
            texture.color = new Color(1, 0.5f, 0.25f, 1);
            b.Append(UIColor(texture.color));
            VezodEngine.Object.DestroyImmediate(go);
            return b.ToString();
        }

        // Two reads give two offsets of equal values; changing one leaves the
        // texture until it is assigned back; a null border raises "GetRef".
        public static string GUITextureBorders(object unused, object unused2)
        {
            GameObject go = new GameObject("bordered");
            GUITexture texture = go.AddComponent<GUITexture>();
            texture.border = new RectOffset(1, 2, 3, 4);
            RectOffset a = texture.border;
            RectOffset b = texture.border;
            StringBuilder s = new StringBuilder();
            s.Append(ReferenceEquals(a, b)).Append(' ').Append(a.left == b.left && a.bottom == b.bottom).Append(' ');
            a.left = 9;
            s.Append(texture.border.left).Append(' ');
            texture.border = a;
            s.Append(texture.border.left).Append(' ').Append(texture.border.bottom).Append(' ');
            try
            {
                texture.border = null;
                s.Append("no exception");
            }
            catch (NullReferenceException e)
            {
                s.Append(e.Message);
            }
            VezodEngine.Object.DestroyImmediate(go);
            return s.ToString();
        }
    }
}

namespace BindingProbes
{
    // Logs the mouse messages it gets.
    public class MouseProbe : MonoBehaviour
    {
        public static string log = "";

        void OnMouseDown() { log += "OnMouseDown "; }
        void OnMouseUp() { log += "OnMouseUp "; }
        void OnMouseUpAsButton() { log += "OnMouseUpAsButton "; }
        void OnMouseEnter() { log += "OnMouseEnter "; }
        void OnMouseOver() { log += "OnMouseOver "; }
        void OnMouseExit() { log += "OnMouseExit "; }
    }

    public static partial class Calls
    {
        public static string MouseProbeLog(object unused, object unused2)
        {
            string result = MouseProbe.log.Trim();
            MouseProbe.log = "";
            return result;
        }
    }
}
