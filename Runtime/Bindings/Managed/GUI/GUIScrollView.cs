using System;
using System.Collections.Generic;

namespace VezodEngine
{
    // The scroll view: a clip of the visible rectangle whose scroll offset
    // moves the view rectangle's contents, with scroll bars where the view is
    // larger than what shows. And the scroll bars themselves.
    public sealed partial class GUI
    {
        static readonly int s_ScrollviewHash = GUIUtility.StableHash("scrollView");
        static readonly int s_SliderHash = GUIUtility.StableHash("Slider");
        static readonly int s_RepeatButtonHash = GUIUtility.StableHash("repeatButton");

        // The scroll position is step pixels for a button or a wheel notch.
        const float kScrollStep = 10;
        const float kWheelStep = 20;

        internal sealed class ScrollViewState
        {
            public Rect position;
            public Rect visibleRect;
            public Rect viewRect;
            public Vector2 scrollPosition;
            public bool apply;
        }

        sealed class SliderState
        {
            public float dragStartPos;
            public float dragStartValue;
        }

        static readonly Stack<ScrollViewState> s_ScrollViewStates = new Stack<ScrollViewState>();

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, s_Skin.horizontalScrollbar, s_Skin.verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical, s_Skin.horizontalScrollbar,
                                   s_Skin.verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar, verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar,
                                   verticalScrollbar, s_Skin.scrollView);
        }

        internal static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                                bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar, GUIStyle background)
        {
            GUIUtility.CheckOnGUI();
            horizontalScrollbar = Skinned(horizontalScrollbar);
            verticalScrollbar = Skinned(verticalScrollbar);
            int id = GUIUtility.GetControlID(s_ScrollviewHash, FocusType.Passive);
            ScrollViewState state = (ScrollViewState)GUIUtility.GetStateObject(typeof(ScrollViewState), id);
            // A wheel turned over the view in the last event moves it.
            if (state.apply)
            {
                scrollPosition = state.scrollPosition;
                state.apply = false;
            }
            state.position = position;
            state.viewRect = viewRect;
            s_ScrollViewStates.Push(state);

            // A bar shows where the view does not fit; one bar takes room
            // from the other direction, which may then need its bar too.
            float barHeight = ScrollbarThickness(horizontalScrollbar, true);
            float barWidth = ScrollbarThickness(verticalScrollbar, false);
            bool needsHorizontal = alwaysShowHorizontal || viewRect.width > position.width;
            bool needsVertical = alwaysShowVertical || viewRect.height > position.height;
            if (needsHorizontal && !needsVertical)
                needsVertical = viewRect.height > position.height - barHeight;
            if (needsVertical && !needsHorizontal)
                needsHorizontal = viewRect.width > position.width - barWidth;
            float clipWidth = position.width - (needsVertical ? barWidth : 0);
            float clipHeight = position.height - (needsHorizontal ? barHeight : 0);
            Rect clip = new Rect(position.x, position.y, Math.Max(0, clipWidth), Math.Max(0, clipHeight));
            state.visibleRect = new Rect(viewRect.x, viewRect.y, clip.width, clip.height);

            if (Event.current.type == EventType.Repaint && background != GUIStyle.none)
                Skinned(background).Draw(position, GUIContent.none, id);
            // The layout event knows no sizes yet (a layout scroll view learns
            // its view from it): the position is kept as it is. Each bar takes
            // its control IDs whether it shows or not, so the controls after
            // the view keep their IDs in every event.
            bool layout = Event.current.type == EventType.Layout;
            if (needsHorizontal && !layout)
                scrollPosition.x = HorizontalScrollbar(new Rect(position.x, position.y + clip.height, clip.width, barHeight), scrollPosition.x,
                                                       Math.Min(clip.width, viewRect.width), 0, viewRect.width, horizontalScrollbar);
            else
                ReserveScrollbarIDs();
            if (!needsHorizontal && !layout)
                scrollPosition.x = 0;
            if (needsVertical && !layout)
                scrollPosition.y = VerticalScrollbar(new Rect(position.x + clip.width, position.y, barWidth, clip.height), scrollPosition.y,
                                                     Math.Min(clip.height, viewRect.height), 0, viewRect.height, verticalScrollbar);
            else
                ReserveScrollbarIDs();
            if (!needsVertical && !layout)
                scrollPosition.y = 0;
            state.scrollPosition = scrollPosition;

            GUIClip.Push(clip, new Vector2((float)Math.Round(-scrollPosition.x - viewRect.x), (float)Math.Round(-scrollPosition.y - viewRect.y)),
                         new Vector2(0, 0), false);
            return scrollPosition;
        }

        public static void EndScrollView()
        {
            EndScrollView(true);
        }

        // A wheel turned over the view moves it by the next call of
        // BeginScrollView, which returns the new position.
        public static void EndScrollView(bool handleScrollWheel)
        {
            GUIUtility.CheckOnGUI();
            if (s_ScrollViewStates.Count == 0)
            {
                Debug.LogError("EndScrollView: BeginScrollView must be called first.");
                return;
            }
            ScrollViewState state = s_ScrollViewStates.Pop();
            GUIClip.Pop();
            Event evt = Event.current;
            if (!handleScrollWheel || evt.type != EventType.ScrollWheel || !GUIRects.Contains(state.position, evt.mousePosition))
                return;
            float maxX = Math.Max(0, state.viewRect.width - state.visibleRect.width);
            float maxY = Math.Max(0, state.viewRect.height - state.visibleRect.height);
            Vector2 moved = new Vector2(Math.Max(0, Math.Min(maxX, state.scrollPosition.x + evt.delta.x * kWheelStep)),
                                        Math.Max(0, Math.Min(maxY, state.scrollPosition.y + evt.delta.y * kWheelStep)));
            if (moved.x == state.scrollPosition.x && moved.y == state.scrollPosition.y)
                return;
            state.scrollPosition = moved;
            state.apply = true;
            evt.Use();
        }

        // Scrolls the innermost scroll view so that the rectangle (in its
        // view coordinates) shows.
        public static void ScrollTo(Rect position)
        {
            if (s_ScrollViewStates.Count == 0)
                return;
            ScrollViewState state = s_ScrollViewStates.Peek();
            Vector2 p = state.scrollPosition;
            float left = position.x - state.viewRect.x, top = position.y - state.viewRect.y;
            if (left < p.x)
                p.x = left;
            else if (left + position.width > p.x + state.visibleRect.width)
                p.x = left + position.width - state.visibleRect.width;
            if (top < p.y)
                p.y = top;
            else if (top + position.height > p.y + state.visibleRect.height)
                p.y = top + position.height - state.visibleRect.height;
            if (p.x != state.scrollPosition.x || p.y != state.scrollPosition.y)
            {
                state.scrollPosition = p;
                state.apply = true;
            }
        }

        // The IDs a scroll bar takes: its track and its two buttons.
        static void ReserveScrollbarIDs()
        {
            GUIUtility.GetControlID(s_SliderHash, FocusType.Passive);
            GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
            GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
        }

        static float ScrollbarThickness(GUIStyle bar, bool horizontal)
        {
            float fixedSize = horizontal ? bar.fixedHeight : bar.fixedWidth;
            return fixedSize > 0 ? fixedSize : 15;
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
        {
            return HorizontalScrollbar(position, value, size, leftValue, rightValue, s_Skin.horizontalScrollbar);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle style)
        {
            return SkinnedScroller(position, value, size, leftValue, rightValue, style, true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
        {
            return VerticalScrollbar(position, value, size, topValue, bottomValue, s_Skin.verticalScrollbar);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle style)
        {
            return SkinnedScroller(position, value, size, topValue, bottomValue, style, false);
        }

        // A bar with the skin's thumb and end buttons of its direction.
        static float SkinnedScroller(Rect position, float value, float size, float start, float end, GUIStyle style, bool horizontal)
        {
            GUIUtility.CheckOnGUI();
            GUIStyle thumb = horizontal ? s_Skin.horizontalScrollbarThumb : s_Skin.verticalScrollbarThumb;
            GUIStyle low = horizontal ? s_Skin.horizontalScrollbarLeftButton : s_Skin.verticalScrollbarUpButton;
            GUIStyle high = horizontal ? s_Skin.horizontalScrollbarRightButton : s_Skin.verticalScrollbarDownButton;
            return Scroller(position, value, size, start, end, Skinned(style), Skinned(thumb), Skinned(low), Skinned(high), horizontal);
        }

        // A bar: a button at each end stepping the value, and between them a
        // track whose thumb is as long, against the track, as size is against
        // the range; dragging the thumb follows the mouse, a press on the
        // track beside it moves by a page (size).
        static float Scroller(Rect position, float value, float size, float start, float end, GUIStyle track, GUIStyle thumb,
                              GUIStyle lowButton, GUIStyle highButton, bool horizontal)
        {
            int id = GUIUtility.GetControlID(s_SliderHash, FocusType.Passive, position);
            float low = horizontal ? lowButton.fixedWidth : lowButton.fixedHeight;
            float high = horizontal ? highButton.fixedWidth : highButton.fixedHeight;
            float length = horizontal ? position.width : position.height;
            if (low + high > length)
                low = high = length / 2;
            Rect lowRect, highRect, trackRect;
            if (horizontal)
            {
                lowRect = new Rect(position.x, position.y, low, position.height);
                highRect = new Rect(position.x + position.width - high, position.y, high, position.height);
                trackRect = new Rect(position.x + low, position.y, position.width - low - high, position.height);
            }
            else
            {
                lowRect = new Rect(position.x, position.y, position.width, low);
                highRect = new Rect(position.x, position.y + position.height - high, position.width, high);
                trackRect = new Rect(position.x, position.y + low, position.width, position.height - low - high);
            }
            value = ScrollTrack(trackRect, id, value, size, start, end, track, thumb, horizontal);
            float direction = end >= start ? 1 : -1;
            if (ScrollerButton(lowRect, lowButton))
                value -= kScrollStep * direction;
            if (ScrollerButton(highRect, highButton))
                value += kScrollStep * direction;
            return ClampScroll(value, size, start, end);
        }

        static float ClampScroll(float value, float size, float start, float end)
        {
            float lowest = Math.Min(start, end), highest = Math.Max(start, end) - Math.Abs(size);
            if (highest < lowest)
                highest = lowest;
            return Math.Max(lowest, Math.Min(highest, value));
        }

        static float ScrollTrack(Rect trackRect, int id, float value, float size, float start, float end, GUIStyle track, GUIStyle thumb,
                                 bool horizontal)
        {
            float range = Math.Abs(end - start);
            float trackLength = horizontal ? trackRect.width : trackRect.height;
            float thumbMinimum = horizontal ? thumb.fixedWidth : thumb.fixedHeight;
            if (thumbMinimum <= 0)
                thumbMinimum = 8;
            float thumbLength = range > 0 ? Math.Max(thumbMinimum, trackLength * Math.Min(1, Math.Abs(size) / range)) : trackLength;
            thumbLength = Math.Min(thumbLength, trackLength);
            float travel = trackLength - thumbLength;
            float span = range - Math.Abs(size);
            float along = span > 0 && travel > 0 ? (Math.Min(Math.Max(value, Math.Min(start, end)), Math.Max(start, end)) - Math.Min(start, end)) / span * travel : 0;
            if (end < start)
                along = travel - along;
            along = Math.Max(0, Math.Min(travel, along));
            Rect thumbRect = horizontal ? new Rect(trackRect.x + along, trackRect.y, thumbLength, trackRect.height)
                                        : new Rect(trackRect.x, trackRect.y + along, trackRect.width, thumbLength);
            Event evt = Event.current;
            float mouse = horizontal ? evt.mousePosition.x : evt.mousePosition.y;
            float direction = end >= start ? 1 : -1;
            switch (evt.type)
            {
                case EventType.MouseDown:
                    if (!GUIRects.Contains(trackRect, evt.mousePosition) || range <= 0)
                        break;
                    if (GUIRects.Contains(thumbRect, evt.mousePosition))
                    {
                        SliderState drag = (SliderState)GUIUtility.GetStateObject(typeof(SliderState), id);
                        drag.dragStartPos = mouse;
                        drag.dragStartValue = value;
                        GUIUtility.hotControl = id;
                    }
                    else
                    {
                        float thumbStart = horizontal ? thumbRect.x : thumbRect.y;
                        value += (mouse < thumbStart ? -1 : 1) * Math.Abs(size) * direction;
                        GUI.changed = true;
                    }
                    evt.Use();
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl != id)
                        break;
                    SliderState state = (SliderState)GUIUtility.GetStateObject(typeof(SliderState), id);
                    if (travel > 0)
                        value = state.dragStartValue + (mouse - state.dragStartPos) / travel * span * direction;
                    GUI.changed = true;
                    evt.Use();
                    break;
                case EventType.MouseUp:
                    ReleaseHotControl(id, evt);
                    break;
                case EventType.Repaint:
                    track.Draw(trackRect, GUIContent.none, id);
                    thumb.Draw(thumbRect, GUIContent.none, id);
                    break;
            }
            return value;
        }

        // A button that answers its press (not its release), as a scroll bar's
        // arrows step at once.
        static bool ScrollerButton(Rect position, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive, position);
            Event evt = Event.current;
            switch (evt.type)
            {
                case EventType.MouseDown:
                    if (!GUIRects.Contains(position, evt.mousePosition))
                        return false;
                    GUIUtility.hotControl = id;
                    GUI.changed = true;
                    evt.Use();
                    return true;
                case EventType.MouseUp:
                    ReleaseHotControl(id, evt);
                    return false;
                case EventType.Repaint:
                    style.Draw(position, GUIContent.none, id);
                    return false;
            }
            return false;
        }
    }
}
