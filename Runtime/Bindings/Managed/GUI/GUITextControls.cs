using System;

namespace VezodEngine
{
    // The text controls: a single-line field, a multi-line area and a field
    // that shows a mask character for every character of its text. Each is a
    // keyboard-focus control whose TextEditor state object keeps the cursor
    // and the selection between events.
    public sealed partial class GUI
    {
        static readonly int s_TextFieldHash = GUIUtility.StableHash("TextField");
        static readonly int s_PasswordFieldHash = GUIUtility.StableHash("PasswordField");

        public static string TextField(Rect position, string text) { return TextField(position, text, -1, s_Skin.textField); }
        public static string TextField(Rect position, string text, int maxLength) { return TextField(position, text, maxLength, s_Skin.textField); }
        public static string TextField(Rect position, string text, GUIStyle style) { return TextField(position, text, -1, style); }

        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(s_TextFieldHash, FocusType.Keyboard, position), content, false, maxLength, Skinned(style));
            return content.text;
        }

        public static string TextArea(Rect position, string text) { return TextArea(position, text, -1, s_Skin.textArea); }
        public static string TextArea(Rect position, string text, int maxLength) { return TextArea(position, text, maxLength, s_Skin.textArea); }
        public static string TextArea(Rect position, string text, GUIStyle style) { return TextArea(position, text, -1, style); }

        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(s_TextFieldHash, FocusType.Keyboard, position), content, true, maxLength, Skinned(style));
            return content.text;
        }

        public static string PasswordField(Rect position, string password, char maskChar) { return PasswordField(position, password, maskChar, -1, s_Skin.textField); }
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength) { return PasswordField(position, password, maskChar, maxLength, s_Skin.textField); }
        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style) { return PasswordField(position, password, maskChar, -1, style); }

        // The editor works on the real text; only what is drawn and measured
        // is the mask, which has as many characters, so the indices agree.
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            string text = password ?? "";
            int id = GUIUtility.GetControlID(s_PasswordFieldHash, FocusType.Keyboard, position);
            GUIContent content = GUIContent.Temp(text);
            DoTextField(position, id, content, false, maxLength, Skinned(style), maskChar);
            return content.text;
        }

        // A release ends the press of the control that took it.
        static void ReleaseHotControl(int id, Event evt)
        {
            if (GUIUtility.hotControl != id)
                return;
            GUIUtility.hotControl = 0;
            evt.Use();
        }

        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength, GUIStyle style)
        {
            DoTextField(position, id, content, multiline, maxLength, style, '\0');
        }

        static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength, GUIStyle style, char maskChar)
        {
            if (content.text == null)
                content.text = "";
            if (maxLength >= 0 && content.text.Length > maxLength)
                content.text = content.text.Substring(0, maxLength);
            TextEditor editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), id);
            bool focused = GUIUtility.keyboardControl == id;
            // The script's text is the truth outside the focused control; the
            // focused one edits it in place, so a script's change shows too.
            editor.text = content.text;
            editor.position = position;
            editor.style = style;
            editor.multiline = multiline;
            editor.controlID = id;
            editor.ClampPositions();
            if (focused && !editor.m_HadFocus)
                editor.OnFocus();
            else if (!focused && editor.m_HadFocus)
                editor.OnLostFocus();
            editor.m_HadFocus = focused;

            Event evt = Event.current;
            bool changed = false;
            switch (evt.type)
            {
                case EventType.MouseDown:
                    if (!GUIRects.Contains(position, evt.mousePosition))
                        break;
                    GUIUtility.hotControl = id;
                    GUIUtility.keyboardControl = id;
                    editor.m_HadFocus = true;
                    if (evt.shift)
                        editor.SelectToPosition(evt.mousePosition);
                    else
                        editor.MoveCursorToPosition(evt.mousePosition);
                    evt.Use();
                    break;
                case EventType.MouseDrag:
                    if (GUIUtility.hotControl != id)
                        break;
                    editor.SelectToPosition(evt.mousePosition);
                    evt.Use();
                    break;
                case EventType.MouseUp:
                    ReleaseHotControl(id, evt);
                    break;
                case EventType.KeyDown:
                    if (!focused)
                        break;
                    if (editor.HandleKeyEvent(evt, out changed))
                    {
                        evt.Use();
                        break;
                    }
                    // Tab moves the focus; other control characters (a key's
                    // own character event after its key event) type nothing.
                    char c = evt.character;
                    if (evt.keyCode != KeyCode.None || c < ' ' || c == (char)127)
                        break;
                    if (maxLength >= 0 && editor.text.Length - editor.SelectedText.Length >= maxLength)
                    {
                        evt.Use();
                        break;
                    }
                    editor.Insert(c);
                    changed = true;
                    evt.Use();
                    break;
                case EventType.Repaint:
                    // The content is the shared temporary one: a mask is drawn
                    // from a content of its own so the real text is returned.
                    content.text = editor.text;
                    GUIContent drawn = maskChar != '\0' ? new GUIContent(new string(maskChar, editor.text.Length)) : content;
                    if (focused)
                    {
                        // The input manager keeps typed keys from the game while
                        // a text field has the keyboard; the repaint clears it.
                        GUIUtility.textFieldInput = true;
                        style.DrawWithTextSelection(position, drawn, id, editor.selectIndex, editor.cursorIndex);
                    }
                    else
                    {
                        style.Draw(position, drawn, id, false);
                    }
                    break;
            }
            if (changed)
            {
                if (maxLength >= 0 && editor.text.Length > maxLength)
                {
                    editor.text = editor.text.Substring(0, maxLength);
                    editor.ClampPositions();
                }
                content.text = editor.text;
                GUI.changed = true;
            }
        }
    }

    public partial class TextEditor
    {
        internal bool m_HadFocus;
    }
}
