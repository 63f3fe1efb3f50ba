using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VezodEngine
{
    // Lays a string out in a box with a font and keeps the vertices, one record
    // per cursor position and one per line. m_Ptr is the engine's generator,
    // made by the constructor and freed by Dispose or the finalizer.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class TextGenerator : IDisposable
    {
        internal IntPtr m_Ptr;

        readonly List<UIVertex> m_Verts;
        readonly List<UICharInfo> m_Characters;
        readonly List<UILineInfo> m_Lines;
        bool m_CachedVerts;
        bool m_CachedCharacters;
        bool m_CachedLines;

        public TextGenerator() : this(50)
        {
        }

        public TextGenerator(int initialCapacity)
        {
            int capacity = initialCapacity < 0 ? 0 : initialCapacity;
            m_Verts = new List<UIVertex>((capacity + 1) * 4);
            m_Characters = new List<UICharInfo>(capacity + 1);
            m_Lines = new List<UILineInfo>(20);
            Init();
        }

        ~TextGenerator()
        {
            Dispose_cpp();
        }

        public void Dispose()
        {
            Dispose_cpp();
            GC.SuppressFinalize(this);
        }

        // Lays the string out again; false when the settings have no font (the
        // previous results stay readable through the lists).
        public bool Populate(string str, TextGenerationSettings settings)
        {
            m_CachedVerts = m_CachedCharacters = m_CachedLines = false;
            return Populate_Internal_cpp(str ?? "", settings.font, settings.color, settings.fontSize, settings.scaleFactor,
                settings.lineSpacing, settings.fontStyle, settings.richText, settings.resizeTextForBestFit,
                settings.resizeTextMinSize, settings.resizeTextMaxSize, settings.verticalOverflow, settings.horizontalOverflow,
                settings.updateBounds, settings.textAnchor, settings.generationExtents, settings.pivot,
                settings.generateOutOfBounds);
        }

        public IList<UIVertex> verts
        {
            get
            {
                if (!m_CachedVerts)
                {
                    GetVertices(m_Verts);
                    m_CachedVerts = true;
                }
                return m_Verts;
            }
        }

        public IList<UICharInfo> characters
        {
            get
            {
                if (!m_CachedCharacters)
                {
                    GetCharacters(m_Characters);
                    m_CachedCharacters = true;
                }
                return m_Characters;
            }
        }

        public IList<UILineInfo> lines
        {
            get
            {
                if (!m_CachedLines)
                {
                    GetLines(m_Lines);
                    m_CachedLines = true;
                }
                return m_Lines;
            }
        }

        public void GetVertices(List<UIVertex> vertices)
        {
            GetVerticesInternal(vertices);
        }

        public void GetCharacters(List<UICharInfo> characters)
        {
            GetCharactersInternal(characters);
        }

        public void GetLines(List<UILineInfo> lines)
        {
            GetLinesInternal(lines);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Dispose_cpp();
    }
}
