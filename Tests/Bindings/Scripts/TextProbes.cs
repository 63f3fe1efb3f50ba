using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using VezodEngine;

namespace BindingProbes
{
    // The text classes as scripts reach them: TextGenerator populations and
    // their lists.
    public static partial class Calls
    {
        static TextGenerationSettings HudSettings(Font font)
        {
            TextGenerationSettings settings = new TextGenerationSettings();
            settings.font = font;
            settings.color = new Color(1, 0.5f, 0, 1);
            settings.fontSize = 16;
            settings.scaleFactor = 1;
            settings.lineSpacing = 1;
            settings.richText = true;
            settings.textAnchor = TextAnchor.UpperLeft;
            settings.generationExtents = new Vector2(300, 100);
            settings.pivot = new Vector2(0, 1);
            settings.horizontalOverflow = HorizontalWrapMode.Overflow;
            return settings;
        }

        // One population: validity, the three counts, the list sizes, the
        // second line's start, the extents, a vertex and its colour.
        public static string TextGeneratorPopulate(object font, object text)
        {
            TextGenerator generator = new TextGenerator();
            bool valid = generator.Populate((string)text, HudSettings((Font)font));
            IList<UIVertex> verts = generator.verts;
            StringBuilder b = new StringBuilder();
            b.Append(valid).Append(' ').Append(generator.vertexCount).Append(' ').Append(generator.characterCount).Append(' ')
                .Append(generator.lineCount).Append(' ').Append(verts.Count).Append(' ').Append(generator.characters.Count).Append(' ')
                .Append(generator.lines.Count > 1 ? generator.lines[1].startCharIdx : -1).Append(' ')
                .Append(F(generator.rectExtents.width)).Append('x').Append(F(generator.rectExtents.height)).Append(' ')
                .Append(F(verts[4].position.x)).Append(',').Append(F(verts[4].position.y)).Append(' ')
                .Append(verts[4].color.r).Append(',').Append(verts[4].color.g).Append(',').Append(verts[4].color.b).Append(' ')
                .Append(generator.GetVerticesArray().Length).Append(' ').Append(generator.fontSizeUsedForBestFit);
            generator.Dispose();
            return b.ToString();
        }

        // After a population without a font: the counts and arrays are empty,
        // the lists still get the previous vertices.
        public static string TextGeneratorWithoutFont(object font, object unused)
        {
            TextGenerator generator = new TextGenerator();
            generator.Populate("abc", HudSettings((Font)font));
            int before = generator.vertexCount;
            TextGenerationSettings none = HudSettings(null);
            bool valid = generator.Populate("abc", none);
            List<UIVertex> list = new List<UIVertex>();
            generator.GetVertices(list);
            return valid + " " + before + " " + generator.vertexCount + " " + generator.GetVerticesArray().Length + " " + list.Count;
        }

        // The errors: a null result list, a generator used after Dispose.
        public static string TextGeneratorErrors(object font, object unused)
        {
            TextGenerator generator = new TextGenerator();
            StringBuilder b = new StringBuilder();
            try
            {
                generator.GetVertices(null);
                b.Append("none");
            }
            catch (ArgumentException e)
            {
                b.Append(e.Message);
            }
            generator.Dispose();
            b.Append('|');
            try
            {
                b.Append(generator.vertexCount);
            }
            catch (NullReferenceException e)
            {
                b.Append(e.Message);
            }
            b.Append('|');
            try
            {
                generator.Populate("x", HudSettings((Font)font));
            }
            catch (NullReferenceException e)
            {
                b.Append(e.Message);
            }
            return b.ToString();
        }
    }
}

namespace BindingProbes
{
    public static partial class Calls
    {
        // A TextMesh's properties through their setters, and the colour clamp:
        // (2, -1, 0.5, 1) is stored as (255, 0, 128, 255).
        public static string TextMeshProperties(object font, object unused)
        {
            GameObject go = new GameObject("text mesh");
            TextMesh mesh = go.AddComponent<TextMesh>();
            mesh.font = (Font)font;
            mesh.text = "Score";
            mesh.fontSize = 12;
            mesh.anchor = TextAnchor.MiddleCenter;
            mesh.alignment = TextAlignment.Right;
            mesh.characterSize = 0.5f;
            mesh.richText = false;
            mesh.color = new Color(2, -1, 0.5f, 1);
            Color c = mesh.color;
            string result = mesh.text + " " + mesh.fontSize + " " + (int)mesh.anchor + " " + (int)mesh.alignment + " " +
                F(mesh.characterSize) + " " + mesh.richText + " " + (mesh.font == (Font)font) + " " + F(c.r) + "," + F(c.g) + "," +
                F(c.b) + "," + F(c.a);
            VezodEngine.Object.DestroyImmediate(go);
            return result;
        }

        public static string FontProperties(object font, object unused)
        {
            Font f = (Font)font;
            f.fontNames = new string[] { "First", "Second" };
            return f.dynamic + " " + f.fontSize + " " + f.HasCharacter('A') + " " + string.Join(",", f.fontNames) + " " +
                (f.lineHeight > 0) + " " + (Font.GetOSInstalledFontNames() != null);
        }

        // 'Q' at size 31 bold is in no texture until requested; then its record
        // carries the code, size, style, a positive advance, a glyph box and the
        // font's ascent, as the default-size overload does after its own request.
        // A handler of Font.textureRebuilt: no call while the glyphs fit, one
        // call with the font when a request fills the texture, and none once
        // it is removed. The glyph kept from before the rebuild has moved.
        public static string FontTextureRebuilt(object font, object unused)
        {
            Font f = (Font)font;
            int calls = 0;
            bool sameFont = false;
            System.Action<Font> handler = delegate(Font rebuilt)
            {
                calls++;
                sameFont = rebuilt == f;
            };
            Font.textureRebuilt += handler;
            f.RequestCharactersInTexture("A", 100);
            CharacterInfo kept;
            f.GetCharacterInfo('A', out kept, 100);
            int whileFitting = calls;
            f.RequestCharactersInTexture("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 100);
            int afterFilling = calls;
            CharacterInfo moved;
            f.GetCharacterInfo('A', out moved, 100);
            Font.textureRebuilt -= handler;
            f.RequestCharactersInTexture("abcdefghijklmnopqrstuvwxyz0123456789", 120);
            return whileFitting + " " + afterFilling + " " + sameFont + " " + (kept.uv.x != moved.uv.x || kept.uv.y != moved.uv.y || kept.uv.width != moved.uv.width) + " " + calls;
        }

        public static string CharacterInfoAfterRequest(object font, object unused)
        {
            Font f = (Font)font;
            CharacterInfo info;
            bool before = f.GetCharacterInfo('Q', out info, 31, FontStyle.Bold);
            f.RequestCharactersInTexture("Q", 31, FontStyle.Bold);
            bool after = f.GetCharacterInfo('Q', out info, 31, FontStyle.Bold);
            string result = before + " " + after + " " + info.index + " " + info.size + " " + (int)info.style + " " + (info.width > 0) + " " +
                (info.vert.width > 0) + " " + (info.uv.width != 0) + " " + (info.ascent == f.ascent);
            CharacterInfo plain;
            bool plainBefore = f.GetCharacterInfo('Z', out plain);
            f.RequestCharactersInTexture("Z");
            return result + " " + plainBefore + " " + f.GetCharacterInfo('Z', out plain) + " " + plain.index;
        }

        // The character table read after requests (every record with the
        // font's ascent), then replaced on a font of the script's own: the
        // ascent written is not kept, the first of two records of one code,
        // size and style answers, and setting null raises and keeps the table.
        public static string CharacterTableRoundTrip(object font, object unused)
        {
            Font f = (Font)font;
            f.RequestCharactersInTexture("Kw", 22, FontStyle.Italic);
            int requested = 0;
            bool ascents = true;
            foreach (CharacterInfo info in f.characterInfo)
            {
                if (info.size == 22 && info.style == FontStyle.Italic && (info.index == 'K' || info.index == 'w'))
                    requested++;
                ascents &= info.ascent == f.ascent;
            }
            Font mine = new Font("Table");
            CharacterInfo a = new CharacterInfo();
            a.index = 'A'; a.width = 7; a.uv = new Rect(0, 0, 0.25f, 0.5f); a.vert = new Rect(1, -2, 6, 9); a.ascent = 1234;
            CharacterInfo big = new CharacterInfo();
            big.index = 300; big.width = 9; big.flipped = true;
            CharacterInfo twin = big;
            twin.width = 99;
            mine.characterInfo = new CharacterInfo[] { twin, a, big };
            mine.characterInfo = new CharacterInfo[] { a, big, twin };
            CharacterInfo[] back = mine.characterInfo;
            CharacterInfo gotA, gotBig;
            bool hasA = mine.GetCharacterInfo('A', out gotA);
            bool hasBig = mine.GetCharacterInfo((char)300, out gotBig);
            string thrown = "none";
            try { mine.characterInfo = null; }
            catch (System.ArgumentNullException) { thrown = "ArgumentNullException"; }
            string result = requested + " " + ascents + " " + back.Length + " " + back[0].index + " " + back[0].ascent + " " + F(back[0].uv.height) +
                " " + hasA + " " + F(gotA.width) + " " + F(gotA.vert.height) + " " + hasBig + " " + F(gotBig.width) + " " + gotBig.flipped + " " +
                thrown + " " + mine.characterInfo.Length;
            VezodEngine.Object.DestroyImmediate(mine);
            return result;
        }

        // A named empty font, and a dynamic one over an installed font at a size.
        public static string FontsMadeByScripts(object unused, object unused2)
        {
            Font empty = new Font("Mine");
            Font dynamic = Font.CreateDynamicFontFromOSFont("DejaVu Sans", 14);
            string result = empty.name + " " + empty.dynamic + " " + (dynamic != null) + " " + (dynamic != null && dynamic.dynamic) + " " +
                (dynamic != null ? dynamic.fontSize : -1) + " " + (dynamic != null ? string.Join(",", dynamic.fontNames) : "");
            VezodEngine.Object.DestroyImmediate(empty);
            if (dynamic != null)
                VezodEngine.Object.DestroyImmediate(dynamic);
            return result;
        }

        // A GUIText's fields through its properties, the colour's clamp to
        // bytes, its material read twice (one instance of the font's material,
        // made by the first read) and a destroyed element.
        public static string GUITextProperties(object font, object unused)
        {
            Material fontMaterial = new Material(kProbeShader);
            ((Font)font).material = fontMaterial;
            GameObject go = new GameObject("gui text");
            GUIText text = go.AddComponent<GUIText>();
            text.font = (Font)font;
            text.text = "Lives 3";
            text.anchor = TextAnchor.LowerRight;
            text.alignment = TextAlignment.Center;
            text.lineSpacing = 1.5f;
            text.tabSize = 2;
            text.fontSize = 20;
            text.fontStyle = FontStyle.Bold;
            text.richText = false;
            text.pixelOffset = new Vector2(3, -4);
            text.color = new Color(2, -1, 0.5f, 1);
            Color c = text.color;
            Material first = text.material;
            Material second = text.material;
            string result = text.text + " " + (int)text.anchor + " " + (int)text.alignment + " " + F(text.lineSpacing) + " " +
                F(text.tabSize) + " " + text.fontSize + " " + (int)text.fontStyle + " " + text.richText + " " +
                F(text.pixelOffset.x) + "," + F(text.pixelOffset.y) + " " + F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a) + " " +
                (first != null && first == second) + " " + (first != fontMaterial) + " " + (text.font == (Font)font);
            VezodEngine.Object.DestroyImmediate(go);
            VezodEngine.Object.DestroyImmediate(first);
            ((Font)font).material = null;
            VezodEngine.Object.DestroyImmediate(fontMaterial);
            try
            {
                text.text = "gone";
                result += " no exception";
            }
            catch (NullReferenceException)
            {
                result += " NullReferenceException";
            }
            return result;
        }
    }
}
