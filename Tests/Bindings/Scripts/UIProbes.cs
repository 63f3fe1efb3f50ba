using System;
using System.Globalization;
using System.Text;
using VezodEngine;

namespace BindingProbes
{
    // Canvases, groups, renderers and the rect utility as scripts reach them.
    public static partial class Calls
    {
        static string UIColor(Color c)
        {
            return F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a);
        }

        // A canvas's properties through their calls.
        public static string UICanvasProperties(object unused, object unused2)
        {
            GameObject rootObject = new GameObject("root", typeof(RectTransform));
            Canvas root = rootObject.AddComponent<Canvas>();
            root.renderMode = RenderMode.ScreenSpaceOverlay;
            root.scaleFactor = 2;
            root.referencePixelsPerUnit = 50;
            root.planeDistance = 7;
            root.overrideSorting = true;
            root.sortingOrder = 40000;
            root.pixelPerfect = true;
            string result = root.isRootCanvas + " " + F(root.scaleFactor) + " " + F(root.referencePixelsPerUnit) + " " +
                F(root.planeDistance) + " " + root.sortingOrder + " " + (int)root.renderMode + " " + (root.worldCamera == null) + " " +
                root.pixelPerfect + " " + root.overrideSorting;
            VezodEngine.Object.DestroyImmediate(rootObject);
            return result;
        }

        // SetAlpha keeps red, green and blue; clipping, counts and the
        // mask accessors, which never look at the renderer, even once it is gone.
        public static string UICanvasRenderer(object unused, object unused2)
        {
            GameObject go = new GameObject("element", typeof(RectTransform));
            CanvasRenderer renderer = go.AddComponent<CanvasRenderer>();
            StringBuilder b = new StringBuilder();
            renderer.SetColor(new Color(0.25f, 0.5f, 0.75f, 1));
            renderer.SetAlpha(0.5f);
            b.Append(UIColor(renderer.GetColor())).Append(' ').Append(F(renderer.GetAlpha())).Append(' ');
            renderer.EnableRectClipping(new Rect(1, 2, 3, 4));
            b.Append(renderer.hasRectClipping).Append(' ');
            renderer.DisableRectClipping();
            b.Append(renderer.hasRectClipping).Append(' ');
            renderer.materialCount = 2;
            renderer.materialCount = -1;
            b.Append(renderer.materialCount).Append(' ').Append(renderer.GetMaterial(0) == null).Append(' ');
            b.Append(renderer.relativeDepth).Append(' ').Append(renderer.absoluteDepth).Append(' ');
            renderer.cull = true;
            b.Append(renderer.cull).Append(' ');
            VezodEngine.Object.DestroyImmediate(go);
            b.Append(renderer.isMask).Append(' ');
            try
            {
                renderer.GetAlpha();
                b.Append("no exception");
            }
            catch (NullReferenceException e)
            {
                b.Append("NRE:").Append(e.Message);
            }
            return b.ToString();
        }

        public static string UICanvasGroup(object unused, object unused2)
        {
            GameObject go = new GameObject("group", typeof(RectTransform));
            CanvasGroup group = go.AddComponent<CanvasGroup>();
            group.alpha = 0.25f;
            group.interactable = false;
            group.blocksRaycasts = false;
            group.ignoreParentGroups = true;
            string result = F(group.alpha) + " " + group.interactable + " " + group.blocksRaycasts + " " + group.ignoreParentGroups;
            group.alpha = 7;
            result += " " + F(group.alpha);
            VezodEngine.Object.DestroyImmediate(go);
            return result;
        }

        // A null rect transform is the script's error; the adjustments take
        // null and give their input or an empty rectangle back.
        public static string UIRectUtilityNulls(object unused, object unused2)
        {
            StringBuilder b = new StringBuilder();
            try
            {
                RectTransformUtility.RectangleContainsScreenPoint(null, new Vector2(1, 1), null);
                b.Append("no exception");
            }
            catch (NullReferenceException)
            {
                b.Append("NRE");
            }
            Vector2 p = RectTransformUtility.PixelAdjustPoint(new Vector2(1.25f, 2.5f), null, null);
            Rect r = RectTransformUtility.PixelAdjustRect(null, null);
            b.Append(' ').Append(F(p.x)).Append(',').Append(F(p.y)).Append(' ').Append(F(r.width));
            GameObject go = new GameObject("hit", typeof(RectTransform));
            RectTransform rect = (RectTransform)go.transform;
            rect.sizeDelta = new Vector2(20, 10);
            b.Append(' ').Append(RectTransformUtility.RectangleContainsScreenPoint(rect, new Vector2(10, 0)))
                .Append(' ').Append(RectTransformUtility.RectangleContainsScreenPoint(rect, new Vector2(10.5f, 0)));
            VezodEngine.Object.DestroyImmediate(go);
            return b.ToString();
        }

        // The rect transforms the reapply event handed to the subscribed
        // handler, by instance ID; the throwing handler throws after recording.
        static readonly StringBuilder s_Reapplied = new StringBuilder();

        static void RecordReapply(RectTransform driven)
        {
            s_Reapplied.Append(s_Reapplied.Length == 0 ? "" : " ").Append(driven == null ? "null" : driven.GetInstanceID().ToString());
        }

        static void ThrowOnReapply(RectTransform driven)
        {
            RecordReapply(driven);
            throw new InvalidOperationException("driver failed");
        }

        static RectTransform.ReapplyDrivenProperties s_ReapplyHandler;

        // "record" or "throw" subscribes that handler in place of the last one;
        // "none" only takes the last one off.
        public static string UIReapplySubscribe(object mode, object unused)
        {
            if (s_ReapplyHandler != null)
                RectTransform.reapplyDrivenProperties -= s_ReapplyHandler;
            s_ReapplyHandler = null;
            if ((string)mode == "record")
                s_ReapplyHandler = RecordReapply;
            else if ((string)mode == "throw")
                s_ReapplyHandler = ThrowOnReapply;
            if (s_ReapplyHandler != null)
                RectTransform.reapplyDrivenProperties += s_ReapplyHandler;
            s_Reapplied.Length = 0;
            return (string)mode;
        }

        // What the handler saw since the last call.
        public static string UIReapplySeen(object unused, object unused2)
        {
            string seen = s_Reapplied.ToString();
            s_Reapplied.Length = 0;
            return seen;
        }
    }
}
