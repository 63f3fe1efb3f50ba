using System;

namespace VezodEngine
{
    // The editing state of one text control, kept across events as the
    // control's state object: the text, the cursor and the other end of the
    // selection (character indices; equal when nothing is selected), and the
    // keys a text field answers.
    public partial class TextEditor
    {
        public string text = "";
        public Rect position;
        public GUIStyle style = GUIStyle.none;
        public bool multiline;
        public int controlID;
        public int cursorIndex;
        public int selectIndex;
        public Vector2 scrollOffset;

        public bool hasSelection { get { return cursorIndex != selectIndex; } }

        public string SelectedText
        {
            get
            {
                int from = Math.Min(cursorIndex, selectIndex), to = Math.Max(cursorIndex, selectIndex);
                return text.Substring(from, to - from);
            }
        }

        // The indices stay inside the text whatever the script set it to.
        internal void ClampPositions()
        {
            if (text == null)
                text = "";
            cursorIndex = Math.Max(0, Math.Min(cursorIndex, text.Length));
            selectIndex = Math.Max(0, Math.Min(selectIndex, text.Length));
        }

        public void OnFocus()
        {
            if (multiline)
                cursorIndex = selectIndex = 0;
            else
                SelectAll();
        }

        public void OnLostFocus()
        {
            scrollOffset = new Vector2(0, 0);
        }

        public void SelectAll()
        {
            cursorIndex = text.Length;
            selectIndex = 0;
        }

        public void SelectNone()
        {
            selectIndex = cursorIndex;
        }

        public bool DeleteSelection()
        {
            if (!hasSelection)
                return false;
            int from = Math.Min(cursorIndex, selectIndex), to = Math.Max(cursorIndex, selectIndex);
            text = text.Substring(0, from) + text.Substring(to);
            cursorIndex = selectIndex = from;
            return true;
        }

        public void ReplaceSelection(string replacement)
        {
            DeleteSelection();
            text = text.Insert(cursorIndex, replacement);
            cursorIndex += replacement.Length;
            selectIndex = cursorIndex;
        }

        public void Insert(char c)
        {
            ReplaceSelection(c.ToString());
        }

        public bool Backspace()
        {
            if (DeleteSelection())
                return true;
            if (cursorIndex == 0)
                return false;
            text = text.Remove(cursorIndex - 1, 1);
            cursorIndex = selectIndex = cursorIndex - 1;
            return true;
        }

        public bool Delete()
        {
            if (DeleteSelection())
                return true;
            if (cursorIndex >= text.Length)
                return false;
            text = text.Remove(cursorIndex, 1);
            return true;
        }

        // Moves the cursor; with select the other end stays, else the
        // selection collapses (an arrow over a selection lands on its edge).
        void MoveTo(int index, bool select)
        {
            cursorIndex = Math.Max(0, Math.Min(index, text.Length));
            if (!select)
                selectIndex = cursorIndex;
        }

        public void MoveLeft(bool select)
        {
            if (hasSelection && !select)
                MoveTo(Math.Min(cursorIndex, selectIndex), false);
            else
                MoveTo(cursorIndex - 1, select);
        }

        public void MoveRight(bool select)
        {
            if (hasSelection && !select)
                MoveTo(Math.Max(cursorIndex, selectIndex), false);
            else
                MoveTo(cursorIndex + 1, select);
        }

        int LineStart(int index)
        {
            return index <= 0 ? 0 : text.LastIndexOf('\n', index - 1) + 1;
        }

        int LineEnd(int index)
        {
            int end = text.IndexOf('\n', index);
            return end < 0 ? text.Length : end;
        }

        public void MoveLineStart(bool select)
        {
            MoveTo(multiline ? LineStart(cursorIndex) : 0, select);
        }

        public void MoveLineEnd(bool select)
        {
            MoveTo(multiline ? LineEnd(cursorIndex) : text.Length, select);
        }

        // Up and down keep the column in characters; in a single line they go
        // to the text's start and end.
        public void MoveUp(bool select)
        {
            int start = LineStart(cursorIndex);
            if (!multiline || start == 0)
            {
                MoveTo(0, select);
                return;
            }
            int previous = LineStart(start - 1);
            MoveTo(Math.Min(previous + (cursorIndex - start), start - 1), select);
        }

        public void MoveDown(bool select)
        {
            int end = LineEnd(cursorIndex);
            if (!multiline || end >= text.Length)
            {
                MoveTo(text.Length, select);
                return;
            }
            int next = end + 1;
            MoveTo(Math.Min(next + (cursorIndex - LineStart(cursorIndex)), LineEnd(next)), select);
        }

        public void Copy()
        {
            if (hasSelection)
                GUIUtility.systemCopyBuffer = SelectedText;
        }

        public bool Cut()
        {
            if (!hasSelection)
                return false;
            Copy();
            return DeleteSelection();
        }

        // Pasted text keeps its line breaks only in a text area; a single
        // line takes the text up to its first break.
        public bool Paste()
        {
            string pasted = GUIUtility.systemCopyBuffer;
            if (string.IsNullOrEmpty(pasted))
                return false;
            pasted = pasted.Replace("\r\n", "\n").Replace('\r', '\n');
            if (!multiline)
            {
                int end = pasted.IndexOf('\n');
                if (end >= 0)
                    pasted = pasted.Substring(0, end);
            }
            ReplaceSelection(pasted);
            return true;
        }

        public void MoveCursorToPosition(Vector2 cursorPosition)
        {
            MoveTo(IndexAt(cursorPosition), false);
        }

        public void SelectToPosition(Vector2 cursorPosition)
        {
            MoveTo(IndexAt(cursorPosition), true);
        }

        int IndexAt(Vector2 cursorPosition)
        {
            Vector2 inText = new Vector2(cursorPosition.x + scrollOffset.x, cursorPosition.y + scrollOffset.y);
            return style.GetCursorStringIndex(position, new GUIContent(text), inText);
        }

        // The keys of a key event (its key code, modifiers and, for the
        // shortcuts, its character): true when the key was an editing key,
        // whether or not the text changed.
        public bool HandleKeyEvent(Event e, out bool changed)
        {
            changed = false;
            bool shift = e.shift;
            bool shortcut = e.command || e.control;
            switch (e.keyCode)
            {
                case KeyCode.LeftArrow: MoveLeft(shift); return true;
                case KeyCode.RightArrow: MoveRight(shift); return true;
                case KeyCode.UpArrow: MoveUp(shift); return true;
                case KeyCode.DownArrow: MoveDown(shift); return true;
                case KeyCode.Home: MoveLineStart(shift); return true;
                case KeyCode.End: MoveLineEnd(shift); return true;
                case KeyCode.Backspace: changed = Backspace(); return true;
                case KeyCode.Delete: changed = Delete(); return true;
                case KeyCode.Return:
                case KeyCode.KeypadEnter:
                    if (!multiline)
                        return false;
                    Insert('\n');
                    changed = true;
                    return true;
            }
            if (!shortcut)
                return false;
            switch (e.keyCode)
            {
                case KeyCode.A: SelectAll(); return true;
                case KeyCode.C: Copy(); return true;
                case KeyCode.X: changed = Cut(); return true;
                case KeyCode.V: changed = Paste(); return true;
            }
            return false;
        }
    }
}
