using System;
using System.Collections.Generic;

namespace VezodEngine
{
    // The automatic layout: the layout event records an entry per control,
    // the end of the layout event places them, and the events after it read
    // the rectangles back in the same order. Each script and each window has
    // its own cache.
    public sealed partial class GUILayoutUtility
    {
        internal sealed class LayoutCache
        {
            internal GUILayoutGroup topLevel = new GUILayoutGroup();
            internal Stack<GUILayoutGroup> layoutGroups = new Stack<GUILayoutGroup>();
            internal GUILayoutGroup windows = new GUILayoutGroup();

            internal LayoutCache()
            {
                layoutGroups.Push(topLevel);
            }
        }

        static readonly Dictionary<int, LayoutCache> s_StoredLayouts = new Dictionary<int, LayoutCache>();
        static readonly Dictionary<int, LayoutCache> s_StoredWindows = new Dictionary<int, LayoutCache>();
        internal static LayoutCache current = new LayoutCache();
        static readonly Rect kDummyRect = new Rect(0, 0, 1, 1);

        public static GUILayoutOption Width(float width) { return GUILayout.Width(width); }
        public static GUILayoutOption Height(float height) { return GUILayout.Height(height); }

        internal static LayoutCache SelectIDList(int instanceID, bool isWindow)
        {
            Dictionary<int, LayoutCache> store = isWindow ? s_StoredWindows : s_StoredLayouts;
            LayoutCache cache;
            if (!store.TryGetValue(instanceID, out cache))
            {
                cache = new LayoutCache();
                store[instanceID] = cache;
            }
            current.topLevel = cache.topLevel;
            current.layoutGroups = cache.layoutGroups;
            current.windows = cache.windows;
            return cache;
        }

        // A fresh tree at the layout event; the stored tree, read from its
        // start, at every other event.
        static void Restart(LayoutCache cache, GUILayoutGroup fresh)
        {
            if (Event.current.type == EventType.Layout)
            {
                cache.topLevel = fresh;
                cache.layoutGroups.Clear();
                cache.layoutGroups.Push(fresh);
                cache.windows = new GUILayoutGroup();
            }
            else
            {
                cache.layoutGroups.Clear();
                cache.layoutGroups.Push(cache.topLevel);
                cache.topLevel.ResetCursor();
                cache.windows.ResetCursor();
            }
            current.topLevel = cache.topLevel;
            current.layoutGroups = cache.layoutGroups;
            current.windows = cache.windows;
        }

        internal static void Begin(int instanceID)
        {
            Restart(SelectIDList(instanceID, false), new GUILayoutGroup());
        }

        internal static void BeginWindow(int windowID, GUIStyle style, GUILayoutOption[] options)
        {
            GUILayoutGroup fresh = new GUILayoutGroup();
            fresh.style = style ?? GUIStyle.none;
            fresh.windowID = windowID;
            fresh.isWindow = true;
            fresh.resetCoords = true;
            fresh.ApplyOptions(options);
            Restart(SelectIDList(windowID, true), fresh);
        }

        // After an exception the stacks may be left open; the next event
        // starts from the stored roots again.
        internal static void ResetAfterException()
        {
            current.layoutGroups.Clear();
            current.layoutGroups.Push(current.topLevel);
        }

        internal static void Layout()
        {
            GUILayoutGroup top = current.topLevel;
            if (top.windowID == -1)
            {
                float ppp = GUIUtility.pixelsPerPoint > 0 ? GUIUtility.pixelsPerPoint : 1;
                top.CalcWidth();
                top.SetHorizontal(0, Math.Min(Screen.width / ppp, top.maxWidth));
                top.CalcHeight();
                top.SetVertical(0, Math.Min(Screen.height / ppp, top.maxHeight));
            }
            else
            {
                LayoutSingleGroup(top);
            }
            LayoutFreeGroup(current.windows);
        }

        static void LayoutFreeGroup(GUILayoutGroup toplevel)
        {
            foreach (GUILayoutEntry entry in toplevel.entries)
            {
                GUILayoutGroup group = entry as GUILayoutGroup;
                if (group != null)
                    LayoutSingleGroup(group);
            }
            toplevel.ResetCursor();
        }

        static float Clamp(float v, float min, float max)
        {
            return v < min ? min : (v > max ? max : v);
        }

        static void LayoutSingleGroup(GUILayoutGroup group)
        {
            if (!group.isWindow)
            {
                // An area: its rectangle is fixed by the script.
                float x = group.x, y = group.y;
                float w = group.minWidth, h = group.minHeight;
                group.CalcWidth();
                group.SetHorizontal(x, w);
                group.CalcHeight();
                group.SetVertical(y, h);
                return;
            }
            group.CalcWidth();
            Rect windowRect;
            Internal_GetWindowRect(group.windowID, out windowRect);
            group.SetHorizontal(windowRect.x, Clamp(windowRect.width, group.minWidth, group.maxWidth));
            group.CalcHeight();
            group.SetVertical(windowRect.y, Clamp(windowRect.height, group.minHeight, group.maxHeight));
            Internal_MoveWindow(group.windowID, group.rect);
        }

        static GUILayoutGroup Top
        {
            get { return current.layoutGroups.Peek(); }
        }

        internal static GUILayoutGroup BeginLayoutGroup(GUIStyle style, GUILayoutOption[] options, bool isVertical)
        {
            return BeginLayoutGroup(style, options, isVertical, false);
        }

        internal static GUILayoutGroup BeginLayoutGroup(GUIStyle style, GUILayoutOption[] options, bool isVertical, bool scrollView)
        {
            GUILayoutGroup g;
            switch (Event.current.type)
            {
                case EventType.Used:
                case EventType.Layout:
                    g = scrollView ? new GUIScrollGroup() : new GUILayoutGroup();
                    g.isVertical = isVertical;
                    g.style = style ?? GUIStyle.none;
                    g.ApplyOptions(options);
                    if (Event.current.type == EventType.Layout)
                        Top.Add(g);
                    break;
                default:
                    g = Top.GetNext() as GUILayoutGroup;
                    if (g == null)
                        throw new ArgumentException("GUILayout: Mismatched LayoutGroup." + Event.current.type);
                    g.ResetCursor();
                    break;
            }
            current.layoutGroups.Push(g);
            return g;
        }

        internal static void EndLayoutGroup()
        {
            if (current.layoutGroups.Count <= 1)
            {
                Debug.LogError("EndLayoutGroup: BeginLayoutGroup must be called first.");
                return;
            }
            current.layoutGroups.Pop();
        }

        internal static GUILayoutGroup BeginLayoutArea(GUIStyle style, Rect screenRect)
        {
            GUILayoutGroup g;
            switch (Event.current.type)
            {
                case EventType.Used:
                case EventType.Layout:
                    g = new GUILayoutGroup();
                    g.style = style ?? GUIStyle.none;
                    g.resetCoords = true;
                    g.x = screenRect.x;
                    g.y = screenRect.y;
                    g.minWidth = g.maxWidth = screenRect.width;
                    g.minHeight = g.maxHeight = screenRect.height;
                    g.ApplyOptions(new GUILayoutOption[] { GUILayout.Width(screenRect.width), GUILayout.Height(screenRect.height) });
                    if (Event.current.type == EventType.Layout)
                        current.windows.Add(g);
                    break;
                default:
                    g = current.windows.GetNext() as GUILayoutGroup;
                    if (g == null)
                        throw new ArgumentException("GUILayout: Mismatched LayoutGroup." + Event.current.type);
                    g.ResetCursor();
                    break;
            }
            current.layoutGroups.Push(g);
            return g;
        }

        public static Rect GetRect(GUIContent content, GUIStyle style) { return DoGetRect(content, style, null); }
        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options) { return DoGetRect(content, style, options); }

        internal static Rect DoGetRect(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            GUIUtility.CheckOnGUI();
            style = style ?? GUIStyle.none;
            switch (Event.current.type)
            {
                case EventType.Layout:
                    if (style.isHeightDependantOnWidth)
                    {
                        Top.Add(new GUIWordWrapSizer(style, content, options));
                    }
                    else
                    {
                        Vector2 size = style.CalcSize(content);
                        Top.Add(new GUILayoutEntry(size.x, size.x, size.y, size.y, style, options));
                    }
                    return kDummyRect;
                case EventType.Used:
                    return kDummyRect;
                default:
                    return Top.GetNext().rect;
            }
        }

        public static Rect GetRect(float width, float height) { return DoGetRect(width, width, height, height, GUIStyle.none, null); }
        public static Rect GetRect(float width, float height, GUIStyle style) { return DoGetRect(width, width, height, height, style, null); }
        public static Rect GetRect(float width, float height, params GUILayoutOption[] options) { return DoGetRect(width, width, height, height, GUIStyle.none, options); }
        public static Rect GetRect(float width, float height, GUIStyle style, params GUILayoutOption[] options) { return DoGetRect(width, width, height, height, style, options); }

        internal static Rect DoGetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUILayoutOption[] options)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    Top.Add(new GUILayoutEntry(minWidth, maxWidth, minHeight, maxHeight, style, options));
                    return kDummyRect;
                case EventType.Used:
                    return kDummyRect;
                default:
                    return Top.GetNext().rect;
            }
        }

        public static Rect GetLastRect()
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                case EventType.Used:
                    return kDummyRect;
                default:
                    return Top.GetLast();
            }
        }

        // Space and flexible space: entries that take room in the parent's
        // direction only.
        internal static void AddSpace(float pixels, bool flexible)
        {
            if (Event.current.type == EventType.Used)
                return;
            if (Event.current.type != EventType.Layout)
            {
                Top.GetNext();
                return;
            }
            GUILayoutEntry e;
            if (Top.isVertical)
            {
                e = flexible ? new GUILayoutEntry(0, 0, 0, GUILayoutEntry.kUnlimited, GUIStyle.none) : new GUILayoutEntry(0, 0, pixels, pixels, GUIStyle.none);
                if (flexible)
                    e.stretchHeight = 10000;
            }
            else
            {
                e = flexible ? new GUILayoutEntry(0, GUILayoutEntry.kUnlimited, 0, 0, GUIStyle.none) : new GUILayoutEntry(pixels, pixels, 0, 0, GUIStyle.none);
                if (flexible)
                    e.stretchWidth = 10000;
            }
            Top.Add(e);
        }
    }
}
