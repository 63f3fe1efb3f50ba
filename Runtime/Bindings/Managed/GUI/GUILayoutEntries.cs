using System;
using System.Collections.Generic;

namespace VezodEngine
{
    // A layout request: a width, a height, an expansion flag or a group
    // setting, applied to the entry of the control it is given to.
    public sealed class GUILayoutOption
    {
        internal enum Type
        {
            fixedWidth, fixedHeight, minWidth, maxWidth, minHeight, maxHeight, stretchWidth, stretchHeight, spacing
        }

        internal readonly Type type;
        internal readonly float value;

        internal GUILayoutOption(Type type, float value)
        {
            this.type = type;
            this.value = value;
        }
    }

    // One control's place in the automatic layout: its size limits, recorded
    // at the layout event, and the rectangle the layout gave it, read back by
    // the events after it.
    internal class GUILayoutEntry
    {
        // Larger than any screen, small enough to add without overflow.
        internal const float kUnlimited = 100000f;

        public float minWidth, maxWidth, minHeight, maxHeight;
        public float x, y, width, height;
        public int stretchWidth, stretchHeight;
        public int marginLeft, marginRight, marginTop, marginBottom;
        GUIStyle m_Style = GUIStyle.none;

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            this.minWidth = minWidth;
            this.maxWidth = maxWidth;
            this.minHeight = minHeight;
            this.maxHeight = maxHeight;
            this.style = style ?? GUIStyle.none;
        }

        public GUILayoutEntry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style, GUILayoutOption[] options)
            : this(minWidth, maxWidth, minHeight, maxHeight, style)
        {
            ApplyOptions(options);
        }

        public GUIStyle style
        {
            get { return m_Style; }
            set
            {
                m_Style = value;
                ApplyStyleSettings(value);
            }
        }

        public Rect rect { get { return new Rect(x, y, width, height); } }

        protected virtual void ApplyStyleSettings(GUIStyle s)
        {
            stretchWidth = s.fixedWidth == 0 && s.stretchWidth ? 1 : 0;
            stretchHeight = s.fixedHeight == 0 && s.stretchHeight ? 1 : 0;
            RectOffset m = s.margin;
            marginLeft = m.left;
            marginRight = m.right;
            marginTop = m.top;
            marginBottom = m.bottom;
        }

        public virtual void CalcWidth() {}
        public virtual void CalcHeight() {}

        public virtual void SetHorizontal(float x, float width)
        {
            this.x = x;
            this.width = width;
        }

        public virtual void SetVertical(float y, float height)
        {
            this.y = y;
            this.height = height;
        }

        public virtual void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUILayoutOption.Type.fixedWidth: minWidth = maxWidth = option.value; stretchWidth = 0; break;
                    case GUILayoutOption.Type.fixedHeight: minHeight = maxHeight = option.value; stretchHeight = 0; break;
                    case GUILayoutOption.Type.minWidth: minWidth = option.value; if (maxWidth < minWidth) maxWidth = minWidth; break;
                    case GUILayoutOption.Type.maxWidth: maxWidth = option.value; if (minWidth > maxWidth) minWidth = maxWidth; stretchWidth = 0; break;
                    case GUILayoutOption.Type.minHeight: minHeight = option.value; if (maxHeight < minHeight) maxHeight = minHeight; break;
                    case GUILayoutOption.Type.maxHeight: maxHeight = option.value; if (minHeight > maxHeight) minHeight = maxHeight; stretchHeight = 0; break;
                    case GUILayoutOption.Type.stretchWidth: stretchWidth = (int)option.value; break;
                    case GUILayoutOption.Type.stretchHeight: stretchHeight = (int)option.value; break;
                }
            }
            if (maxWidth != 0 && maxWidth < minWidth)
                maxWidth = minWidth;
            if (maxHeight != 0 && maxHeight < minHeight)
                maxHeight = minHeight;
        }
    }

    // A word-wrapped control: its height follows from the width the layout
    // gives it.
    internal sealed class GUIWordWrapSizer : GUILayoutEntry
    {
        readonly GUIContent m_Content;
        readonly float m_ForcedMinHeight, m_ForcedMaxHeight;

        public GUIWordWrapSizer(GUIStyle style, GUIContent content, GUILayoutOption[] options)
            : base(0, 0, 0, 0, style)
        {
            m_Content = new GUIContent(content);
            ApplyOptions(options);
            m_ForcedMinHeight = minHeight;
            m_ForcedMaxHeight = maxHeight;
        }

        public override void CalcWidth()
        {
            if (minWidth == 0 || maxWidth == 0)
            {
                float min, max;
                style.CalcMinMaxWidth(m_Content, out min, out max);
                if (minWidth == 0)
                    minWidth = min;
                if (maxWidth == 0)
                    maxWidth = max;
            }
        }

        public override void CalcHeight()
        {
            if (m_ForcedMinHeight == 0 || m_ForcedMaxHeight == 0)
            {
                float h = style.CalcHeight(m_Content, width);
                minHeight = m_ForcedMinHeight == 0 ? h : m_ForcedMinHeight;
                maxHeight = m_ForcedMaxHeight == 0 ? h : m_ForcedMaxHeight;
            }
        }
    }

    // A vertical or horizontal run of entries. A group that resets its
    // coordinates (an area or a window) places its children from (0, 0):
    // they draw inside the clip its owner pushes.
    internal class GUILayoutGroup : GUILayoutEntry
    {
        public readonly List<GUILayoutEntry> entries = new List<GUILayoutEntry>();
        public bool isVertical = true;
        public bool resetCoords;
        public float spacing;
        public bool isWindow;
        public int windowID = -1;
        int m_Cursor;
        internal bool m_UserWidth, m_UserHeight;
        float m_UserMinWidth, m_UserMaxWidth, m_UserMinHeight, m_UserMaxHeight;
        int m_PadLeft, m_PadRight, m_PadTop, m_PadBottom;

        public GUILayoutGroup() : base(0, 0, 0, 0, GUIStyle.none) {}

        protected override void ApplyStyleSettings(GUIStyle s)
        {
            base.ApplyStyleSettings(s);
            RectOffset p = s.padding;
            m_PadLeft = p.left;
            m_PadRight = p.right;
            m_PadTop = p.top;
            m_PadBottom = p.bottom;
        }

        public override void ApplyOptions(GUILayoutOption[] options)
        {
            if (options == null)
                return;
            base.ApplyOptions(options);
            foreach (GUILayoutOption option in options)
            {
                switch (option.type)
                {
                    case GUILayoutOption.Type.fixedWidth:
                    case GUILayoutOption.Type.minWidth:
                    case GUILayoutOption.Type.maxWidth:
                        m_UserWidth = true;
                        break;
                    case GUILayoutOption.Type.fixedHeight:
                    case GUILayoutOption.Type.minHeight:
                    case GUILayoutOption.Type.maxHeight:
                        m_UserHeight = true;
                        break;
                    case GUILayoutOption.Type.spacing:
                        spacing = option.value;
                        break;
                }
            }
            m_UserMinWidth = minWidth;
            m_UserMaxWidth = maxWidth;
            m_UserMinHeight = minHeight;
            m_UserMaxHeight = maxHeight;
        }

        public void Add(GUILayoutEntry entry)
        {
            entries.Add(entry);
        }

        public void ResetCursor()
        {
            m_Cursor = 0;
        }

        public GUILayoutEntry GetNext()
        {
            if (m_Cursor < entries.Count)
                return entries[m_Cursor++];
            throw new ArgumentException("Getting control " + m_Cursor + "'s position in a group with only " + entries.Count +
                                        " controls when doing " + Event.current.rawType + "\nAborting");
        }

        public Rect GetLast()
        {
            if (m_Cursor == 0)
            {
                Debug.LogError("You cannot call GetLast immediately after beginning a group.");
                return new Rect(0, 0, 1, 1);
            }
            if (m_Cursor <= entries.Count)
                return entries[m_Cursor - 1].rect;
            Debug.LogError("Getting control " + m_Cursor + "'s position in a group with only " + entries.Count + " controls when doing " + Event.current.type);
            return new Rect(0, 0, 1, 1);
        }

        // The gap between neighbours is the larger of their facing margins.
        float Gap(int leadingMargin, int trailingMargin)
        {
            return spacing != 0 ? spacing : Math.Max(leadingMargin, trailingMargin);
        }

        public override void CalcWidth()
        {
            float minSum = 0, maxSum = 0;
            int stretch = 0;
            if (isVertical)
            {
                foreach (GUILayoutEntry e in entries)
                {
                    e.CalcWidth();
                    minSum = Math.Max(minSum, e.minWidth + e.marginLeft + e.marginRight);
                    maxSum = Math.Max(maxSum, e.maxWidth + e.marginLeft + e.marginRight);
                    stretch += e.stretchWidth;
                }
            }
            else
            {
                for (int i = 0; i < entries.Count; i++)
                {
                    GUILayoutEntry e = entries[i];
                    e.CalcWidth();
                    float gap = i == 0 ? e.marginLeft : Gap(entries[i - 1].marginRight, e.marginLeft);
                    minSum += e.minWidth + gap;
                    maxSum += e.maxWidth + gap;
                    stretch += e.stretchWidth;
                }
                if (entries.Count > 0)
                {
                    minSum += entries[entries.Count - 1].marginRight;
                    maxSum += entries[entries.Count - 1].marginRight;
                }
            }
            float padding = m_PadLeft + m_PadRight;
            if (m_UserWidth)
            {
                minWidth = m_UserMinWidth != 0 ? m_UserMinWidth : minSum + padding;
                maxWidth = m_UserMaxWidth != 0 ? m_UserMaxWidth : Math.Max(minWidth, maxSum + padding);
            }
            else
            {
                minWidth = minSum + padding;
                maxWidth = maxSum + padding;
                if (stretch > 0 && style.fixedWidth == 0)
                    stretchWidth = 1;
            }
            if (style.fixedWidth != 0)
                minWidth = maxWidth = style.fixedWidth;
            if (maxWidth < minWidth)
                maxWidth = minWidth;
        }

        public override void CalcHeight()
        {
            float minSum = 0, maxSum = 0;
            int stretch = 0;
            if (!isVertical)
            {
                foreach (GUILayoutEntry e in entries)
                {
                    e.CalcHeight();
                    minSum = Math.Max(minSum, e.minHeight + e.marginTop + e.marginBottom);
                    maxSum = Math.Max(maxSum, e.maxHeight + e.marginTop + e.marginBottom);
                    stretch += e.stretchHeight;
                }
            }
            else
            {
                for (int i = 0; i < entries.Count; i++)
                {
                    GUILayoutEntry e = entries[i];
                    e.CalcHeight();
                    float gap = i == 0 ? e.marginTop : Gap(entries[i - 1].marginBottom, e.marginTop);
                    minSum += e.minHeight + gap;
                    maxSum += e.maxHeight + gap;
                    stretch += e.stretchHeight;
                }
                if (entries.Count > 0)
                {
                    minSum += entries[entries.Count - 1].marginBottom;
                    maxSum += entries[entries.Count - 1].marginBottom;
                }
            }
            float padding = m_PadTop + m_PadBottom;
            if (m_UserHeight)
            {
                minHeight = m_UserMinHeight != 0 ? m_UserMinHeight : minSum + padding;
                maxHeight = m_UserMaxHeight != 0 ? m_UserMaxHeight : Math.Max(minHeight, maxSum + padding);
            }
            else
            {
                minHeight = minSum + padding;
                maxHeight = maxSum + padding;
                if (stretch > 0 && style.fixedHeight == 0)
                    stretchHeight = 1;
            }
            if (style.fixedHeight != 0)
                minHeight = maxHeight = style.fixedHeight;
            if (maxHeight < minHeight)
                maxHeight = minHeight;
        }

        // Along the group's direction: minimum sizes first, then what is left
        // to the stretching entries, or towards every entry's maximum when
        // none stretches. Across it: the full inner size, limited to the
        // maximum of entries that do not stretch.
        static void Distribute(List<GUILayoutEntry> list, bool horizontal, float start, float size, float spacingOverride)
        {
            float minSum = 0, maxSum = 0;
            int stretch = 0;
            for (int i = 0; i < list.Count; i++)
            {
                GUILayoutEntry e = list[i];
                float gap = i == 0 ? Lead(e, horizontal) : GapOf(list[i - 1], e, horizontal, spacingOverride);
                minSum += Min(e, horizontal) + gap;
                maxSum += Max(e, horizontal) + gap;
                stretch += horizontal ? e.stretchWidth : e.stretchHeight;
            }
            if (list.Count > 0)
            {
                minSum += Trail(list[list.Count - 1], horizontal);
                maxSum += Trail(list[list.Count - 1], horizontal);
            }
            float extra = size - minSum;
            float towardsMax = 0;
            if (extra > 0 && stretch == 0 && maxSum > minSum)
                towardsMax = Math.Min(1f, extra / (maxSum - minSum));
            float position = start;
            for (int i = 0; i < list.Count; i++)
            {
                GUILayoutEntry e = list[i];
                position += i == 0 ? Lead(e, horizontal) : GapOf(list[i - 1], e, horizontal, spacingOverride);
                float s = Min(e, horizontal);
                if (extra > 0)
                {
                    int es = horizontal ? e.stretchWidth : e.stretchHeight;
                    if (stretch > 0)
                        s += es > 0 ? extra * es / stretch : 0;
                    else
                        s += (Max(e, horizontal) - s) * towardsMax;
                }
                if (horizontal)
                    e.SetHorizontal((float)Math.Round(position), (float)Math.Round(s));
                else
                    e.SetVertical((float)Math.Round(position), (float)Math.Round(s));
                position += s;
            }
        }

        static float Min(GUILayoutEntry e, bool h) { return h ? e.minWidth : e.minHeight; }
        static float Max(GUILayoutEntry e, bool h) { return h ? e.maxWidth : e.maxHeight; }
        static float Lead(GUILayoutEntry e, bool h) { return h ? e.marginLeft : e.marginTop; }
        static float Trail(GUILayoutEntry e, bool h) { return h ? e.marginRight : e.marginBottom; }

        static float GapOf(GUILayoutEntry a, GUILayoutEntry b, bool h, float spacingOverride)
        {
            if (spacingOverride != 0)
                return spacingOverride;
            return h ? Math.Max(a.marginRight, b.marginLeft) : Math.Max(a.marginBottom, b.marginTop);
        }

        static void Across(GUILayoutEntry e, bool horizontal, float start, float size)
        {
            float lead = Lead(e, horizontal), trail = Trail(e, horizontal);
            float inner = Math.Max(0, size - lead - trail);
            int stretching = horizontal ? e.stretchWidth : e.stretchHeight;
            float s = stretching > 0 ? Math.Max(inner, Min(e, horizontal)) : Math.Max(Min(e, horizontal), Math.Min(inner, Max(e, horizontal)));
            if (horizontal)
                e.SetHorizontal((float)Math.Round(start + lead), (float)Math.Round(s));
            else
                e.SetVertical((float)Math.Round(start + lead), (float)Math.Round(s));
        }

        public override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            float origin = (resetCoords ? 0 : x) + m_PadLeft;
            float inner = width - m_PadLeft - m_PadRight;
            if (isVertical)
            {
                foreach (GUILayoutEntry e in entries)
                    Across(e, true, origin, inner);
            }
            else
            {
                Distribute(entries, true, origin, inner, spacing);
            }
        }

        public override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            float origin = (resetCoords ? 0 : y) + m_PadTop;
            float inner = height - m_PadTop - m_PadBottom;
            if (!isVertical)
            {
                foreach (GUILayoutEntry e in entries)
                    Across(e, false, origin, inner);
            }
            else
            {
                Distribute(entries, false, origin, inner, spacing);
            }
        }
    }

    // The group of a scroll view: its contents are laid out at their own
    // size from the view's origin, while the group itself takes what room the
    // parent gives it (any, unless the script sized it).
    internal sealed class GUIScrollGroup : GUILayoutGroup
    {
        public float clientWidth, clientHeight;

        public GUIScrollGroup()
        {
            resetCoords = true;
        }

        // The contents' size is kept; without the script's own size the view
        // may shrink to nothing and takes what room it is given.
        public override void CalcWidth()
        {
            base.CalcWidth();
            clientWidth = minWidth;
            if (!m_UserWidth)
                Unsize(ref minWidth, ref stretchWidth);
        }

        public override void CalcHeight()
        {
            base.CalcHeight();
            clientHeight = minHeight;
            if (!m_UserHeight)
                Unsize(ref minHeight, ref stretchHeight);
        }

        static void Unsize(ref float minimum, ref int stretch)
        {
            minimum = 0;
            stretch = 1;
        }

        public override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, Math.Max(width, clientWidth));
            this.x = x;
            this.width = width;
        }

        public override void SetVertical(float y, float height)
        {
            base.SetVertical(y, Math.Max(height, clientHeight));
            this.y = y;
            this.height = height;
        }
    }
}
