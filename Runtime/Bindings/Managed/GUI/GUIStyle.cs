using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // The arguments of GUIStyle.Internal_Draw, in the order the engine reads them.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawArguments
    {
        public IntPtr target;
        public Rect position;
        public int isHover;
        public int isActive;
        public int on;
        public int hasKeyboardFocus;
    }

    // The arguments of GUIStyle.Internal_DrawWithTextSelection, in the order the
    // engine reads them.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr target;
        public Rect position;
        public int firstPos;
        public int lastPos;
        public Color cursorColor;
        public Color selectionColor;
        public int isHover;
        public int isActive;
        public int on;
        public int hasKeyboardFocus;
        public int drawSelectionAsComposition;
    }

    // How a control looks: backgrounds and text colours per state, offsets,
    // font and text placement. m_Ptr is the engine's style, made by the
    // constructor and freed by the finalizer; the state and offset objects
    // handed out point into it and keep this style alive.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class GUIStyle
    {
        internal IntPtr m_Ptr;
        // The object of the style's font reference as the managed side last
        // took it; taken again whenever a stored style replaces the native one.
        [NonSerialized]
        internal Object m_FontInternal;

        // The engine's order of the states and of the offsets.
        const int kNormal = 0, kHover = 1, kActive = 2, kFocused = 3, kOnNormal = 4, kOnHover = 5, kOnActive = 6, kOnFocused = 7;
        const int kBorder = 0, kMargin = 1, kPadding = 2, kOverflow = 3;

        [NonSerialized]
        GUIStyleState[] m_States;
        [NonSerialized]
        RectOffset[] m_Offsets;

        static GUIStyle s_None;

        public GUIStyle()
        {
            Init();
        }

        public GUIStyle(GUIStyle other)
        {
            if (other == null)
                throw new ArgumentNullException("other");
            InitCopy(other);
        }

        ~GUIStyle()
        {
            Cleanup();
        }

        // Called by the engine after it has replaced the native style.
        internal void InternalOnAfterDeserialize()
        {
            m_FontInternal = GetFontInternal();
        }

        public static GUIStyle none
        {
            get
            {
                if (s_None == null)
                    s_None = new GUIStyle();
                return s_None;
            }
        }

        // A style of the current skin by name; the skin reports a missing one.
        public static implicit operator GUIStyle(string str)
        {
            GUISkin skin = GUISkin.current;
            if (skin == null)
            {
                Debug.LogError("Unable to use a named GUIStyle without a current skin. Most likely you need to move your GUIStyle initialization code to OnGUI");
                return GUISkin.error;
            }
            return skin.GetStyle(str);
        }

        GUIStyleState State(int index)
        {
            if (m_States == null)
                m_States = new GUIStyleState[8];
            if (m_States[index] == null)
                m_States[index] = new GUIStyleState(this, GetStyleStatePtr(index));
            return m_States[index];
        }

        void SetState(int index, GUIStyleState value)
        {
            if (value != null)
                AssignStyleState(index, value.m_Ptr);
        }

        RectOffset Offset(int index)
        {
            if (m_Offsets == null)
                m_Offsets = new RectOffset[4];
            if (m_Offsets[index] == null)
                m_Offsets[index] = new RectOffset(this, GetRectOffsetPtr(index));
            return m_Offsets[index];
        }

        void SetOffset(int index, RectOffset value)
        {
            if (value != null)
                AssignRectOffset(index, value.m_Ptr);
        }

        public GUIStyleState normal { get { return State(kNormal); } set { SetState(kNormal, value); } }
        public GUIStyleState hover { get { return State(kHover); } set { SetState(kHover, value); } }
        public GUIStyleState active { get { return State(kActive); } set { SetState(kActive, value); } }
        public GUIStyleState focused { get { return State(kFocused); } set { SetState(kFocused, value); } }
        public GUIStyleState onNormal { get { return State(kOnNormal); } set { SetState(kOnNormal, value); } }
        public GUIStyleState onHover { get { return State(kOnHover); } set { SetState(kOnHover, value); } }
        public GUIStyleState onActive { get { return State(kOnActive); } set { SetState(kOnActive, value); } }
        public GUIStyleState onFocused { get { return State(kOnFocused); } set { SetState(kOnFocused, value); } }

        public RectOffset border { get { return Offset(kBorder); } set { SetOffset(kBorder, value); } }
        public RectOffset margin { get { return Offset(kMargin); } set { SetOffset(kMargin, value); } }
        public RectOffset padding { get { return Offset(kPadding); } set { SetOffset(kPadding, value); } }
        public RectOffset overflow { get { return Offset(kOverflow); } set { SetOffset(kOverflow, value); } }

        public Font font
        {
            get { return GetFontInternal() as Font; }
            set
            {
                SetFontInternal(value);
                m_FontInternal = value;
            }
        }

        public float lineHeight
        {
            get { return (float)Math.Round(Internal_GetLineHeight(m_Ptr)); }
        }

        public bool isHeightDependantOnWidth
        {
            get { return fixedHeight == 0 && wordWrap && imagePosition != ImagePosition.ImageOnly; }
        }

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.none, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.Temp(text), isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Draw(position, GUIContent.Temp(image), isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            if (Event.current.type != EventType.Repaint)
            {
                Debug.LogError("Style.Draw may not be called if it is not a repaint event");
                return;
            }
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.target = m_Ptr;
            arguments.position = position;
            arguments.isHover = isHover ? 1 : 0;
            arguments.isActive = isActive ? 1 : 0;
            arguments.on = on ? 1 : 0;
            arguments.hasKeyboardFocus = hasKeyboardFocus ? 1 : 0;
            Internal_Draw(content, ref arguments);
        }

        // The state follows from the control: hot, keyboard focus and the mouse.
        public void Draw(Rect position, GUIContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
            if (content == null)
            {
                Debug.LogError("Style.Draw may not be called with GUIContent that is null.");
                return;
            }
            Internal_Draw2(m_Ptr, position, content, controlID, on);
        }

        // The cursor colour while the blink shows it (the skin's flash speed,
        // counted from the last restart of the blink), else transparent.
        static Color BlinkingCursorColor()
        {
            GUISettings settings = GUI.skin != null ? GUI.skin.settings : new GUISettings();
            float speed = settings.cursorFlashSpeed;
            float elapsed = (Time.realtimeSinceStartup - Internal_GetCursorFlashOffset()) * speed;
            if (speed == 0 || ((int)elapsed) % 2 == 0)
                return settings.cursorColor;
            return new Color(0, 0, 0, 0);
        }

        public void DrawCursor(Rect position, GUIContent content, int controlID, int character)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            Internal_DrawCursor(m_Ptr, position, content, character, BlinkingCursorColor());
        }

        public void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter, int lastSelectedCharacter)
        {
            DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
        }

        internal void DrawWithTextSelection(Rect position, GUIContent content, int controlID, int firstSelectedCharacter,
            int lastSelectedCharacter, bool drawSelectionAsComposition)
        {
            if (Event.current.type != EventType.Repaint)
            {
                Debug.LogError("Style.Draw may not be called if it is not a repaint event");
                return;
            }
            GUISettings settings = GUI.skin != null ? GUI.skin.settings : new GUISettings();
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.target = m_Ptr;
            arguments.position = position;
            arguments.firstPos = firstSelectedCharacter;
            arguments.lastPos = lastSelectedCharacter;
            arguments.cursorColor = BlinkingCursorColor();
            arguments.selectionColor = settings.selectionColor;
            Vector2 mouse = Event.current.mousePosition;
            bool inside = mouse.x >= position.x && mouse.x < position.x + position.width && mouse.y >= position.y &&
                mouse.y < position.y + position.height;
            arguments.isHover = inside ? 1 : 0;
            arguments.isActive = controlID == GUIUtility.hotControl ? 1 : 0;
            arguments.on = 0;
            arguments.hasKeyboardFocus = controlID == GUIUtility.keyboardControl ? 1 : 0;
            arguments.drawSelectionAsComposition = drawSelectionAsComposition ? 1 : 0;
            Internal_DrawWithTextSelection(content, ref arguments);
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIContent content, int cursorStringIndex)
        {
            Vector2 pixel;
            Internal_GetCursorPixelPosition(m_Ptr, position, content, cursorStringIndex, out pixel);
            return pixel;
        }

        public int GetCursorStringIndex(Rect position, GUIContent content, Vector2 cursorPixelPosition)
        {
            return Internal_GetCursorStringIndex(m_Ptr, position, content, cursorPixelPosition);
        }

        public Vector2 CalcSize(GUIContent content)
        {
            Vector2 size;
            Internal_CalcSize(m_Ptr, content, out size);
            return size;
        }

        public float CalcHeight(GUIContent content, float width)
        {
            return Internal_CalcHeight(m_Ptr, content, width);
        }

        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(m_Ptr, content, out minWidth, out maxWidth);
        }

        public Vector2 CalcScreenSize(Vector2 contentSize)
        {
            RectOffset p = padding;
            return new Vector2(fixedWidth != 0 ? fixedWidth : (float)Math.Ceiling(contentSize.x + p.left + p.right),
                               fixedHeight != 0 ? fixedHeight : (float)Math.Ceiling(contentSize.y + p.top + p.bottom));
        }

        internal int GetNumCharactersThatFitWithinWidth(string text, float width)
        {
            return Internal_GetNumCharactersThatFitWithinWidth(m_Ptr, text, width);
        }

        public override string ToString()
        {
            return String.Format("GUIStyle '{0}'", name);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitCopy(GUIStyle other);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Object GetFontInternal();
    }
}
