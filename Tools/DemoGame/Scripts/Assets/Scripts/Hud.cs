using System;
using System.Collections.Generic;
using VezodEngine;

namespace Demo
{
    // The heads-up display, made at start and shown in a picture of its own
    // (Snapshot's "-hud" picture): its camera clears the screen to a dark blue
    // and draws nothing of the scene, its GUI layer draws a GUIText ("Lives
    // 3", white, in the default font) and a GUITexture (an 8 x 8 texture of
    // the script's own, point-filtered, 64 x 64 pixels), and an overlay
    // canvas draws "Score 120" laid out by a TextGenerator whose vertices the
    // script hands to a canvas renderer as a mesh. Everything of it stays
    // inactive but for the frame of that picture, so the scene's pictures do
    // not show it.
    public class Hud : MonoBehaviour
    {
        public const string kLabel = "Lives 3";
        public const string kScore = "Score 120";
        static Hud s_Hud;
        readonly List<GameObject> m_Parts = new List<GameObject>();
        Camera m_Eye;
        CanvasRenderer m_ScoreRenderer;
        Mesh m_ScoreMesh;
        Texture m_ScoreTexture;

        // A canvas renderer lets its geometry go when it is disabled: it gets
        // its mesh again each time the HUD shows.
        void FillScore()
        {
            m_ScoreRenderer.materialCount = 1;
            m_ScoreRenderer.SetMaterial(Canvas.GetDefaultCanvasTextMaterial(), 0);
            m_ScoreRenderer.SetTexture(m_ScoreTexture);
            m_ScoreRenderer.SetMesh(m_ScoreMesh);
        }

        // The texture's texel (x, y), from its bottom left: a checker of two
        // colours with the corner texel (7, 7) white, so a turned or mirrored
        // picture shows.
        public static Color32 Texel(int x, int y)
        {
            if (x == 7 && y == 7)
                return new Color32(255, 255, 255, 255);
            return (x + y) % 2 == 0 ? new Color32(230, 60, 40, 255) : new Color32(40, 160, 230, 255);
        }

        // The HUD's own layer, which no object of the scene uses: the HUD's
        // camera sees only it, and the scene's cameras never draw it.
        public const int kLayer = 30;

        GameObject Part(string name, params Type[] components)
        {
            GameObject part = new GameObject(name, components);
            part.layer = kLayer;
            m_Parts.Add(part);
            return part;
        }

        void Start()
        {
            s_Hud = this;
            GameObject eye = Part("HudEye");
            eye.transform.position = new Vector3(0, -500, 0);
            m_Eye = eye.AddComponent<Camera>();
            m_Eye.clearFlags = CameraClearFlags.SolidColor;
            m_Eye.backgroundColor = new Color(0.1f, 0.12f, 0.2f, 1);
            m_Eye.cullingMask = 1 << kLayer;
            m_Eye.depth = 50;
            eye.AddComponent<GUILayer>();

            Font font = (Font)Resources.GetBuiltinResource(typeof(Font), "Arial.ttf");

            GameObject label = Part("HudLabel");
            label.transform.position = new Vector3(0.55f, 0.3f, 0);
            GUIText text = label.AddComponent<GUIText>();
            text.text = kLabel;
            text.anchor = TextAnchor.UpperLeft;
            text.color = new Color(1, 1, 1, 1);

            Texture2D picture = new Texture2D(8, 8, TextureFormat.RGBA32, false);
            picture.filterMode = FilterMode.Point;
            Color32[] texels = new Color32[64];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    texels[y * 8 + x] = Texel(x, y);
            picture.SetPixels32(texels);
            picture.Apply();
            GameObject icon = Part("HudIcon");
            icon.transform.position = new Vector3(0.1f, 0.1f, 0);
            icon.transform.localScale = Vector3.zero;
            GUITexture image = icon.AddComponent<GUITexture>();
            image.texture = picture;
            image.pixelInset = new Rect(0, 0, 64, 64);

            GameObject canvasObject = Part("HudCanvas", typeof(RectTransform));
            Canvas canvas = canvasObject.AddComponent<Canvas>();
            canvas.renderMode = RenderMode.ScreenSpaceOverlay;
            GameObject score = new GameObject("HudScore", typeof(RectTransform));
            score.layer = kLayer;
            score.transform.SetParent(canvasObject.transform, false);
            score.transform.localPosition = new Vector3(-120, 90, 0);
            CanvasRenderer scoreRenderer = score.AddComponent<CanvasRenderer>();

            TextGenerator generator = new TextGenerator();
            TextGenerationSettings settings = new TextGenerationSettings();
            settings.font = font;
            settings.color = new Color(1, 0.9f, 0.3f, 1);
            settings.fontSize = 16;
            settings.scaleFactor = 1;
            settings.lineSpacing = 1;
            settings.richText = false;
            settings.textAnchor = TextAnchor.UpperLeft;
            settings.generationExtents = new Vector2(160, 30);
            settings.pivot = new Vector2(0, 1);
            settings.horizontalOverflow = HorizontalWrapMode.Overflow;
            settings.verticalOverflow = VerticalWrapMode.Overflow;
            bool valid = generator.Populate(kScore, settings);
            IList<UIVertex> vertices = generator.verts;
            Mesh mesh = new Mesh();
            // The generator's quads in mesh form: four corners a character, two
            // triangles each.
            int quads = vertices.Count / 4;
            Vector3[] positions = new Vector3[quads * 4];
            Color32[] colours = new Color32[quads * 4];
            Vector2[] uvs = new Vector2[quads * 4];
            int[] triangles = new int[quads * 6];
            for (int i = 0; i < quads * 4; ++i)
            {
                positions[i] = vertices[i].position;
                colours[i] = vertices[i].color;
                uvs[i] = vertices[i].uv0;
            }
            for (int q = 0; q < quads; ++q)
            {
                int v = q * 4;
                triangles[q * 6 + 0] = v;
                triangles[q * 6 + 1] = v + 1;
                triangles[q * 6 + 2] = v + 2;
                triangles[q * 6 + 3] = v + 2;
                triangles[q * 6 + 4] = v + 3;
                triangles[q * 6 + 5] = v;
            }
            mesh.vertices = positions;
            mesh.colors32 = colours;
            mesh.uv = uvs;
            mesh.triangles = triangles;
            m_ScoreRenderer = scoreRenderer;
            m_ScoreMesh = mesh;
            m_ScoreTexture = font.material.mainTexture;
            FillScore();

            Console.WriteLine("Demo: the HUD's score \"" + kScore + "\" lays out as " + generator.characterCount + " character records on " +
                              generator.lineCount + " line, " + vertices.Count + " vertices (valid " + valid + ", size " +
                              generator.fontSizeUsedForBestFit + ")");
            Console.WriteLine("Demo: the HUD's GUI layer holds \"" + text.text + "\" in " + text.font.name + " and a picture of " + picture.width +
                              " x " + picture.height + " texels drawn " + image.pixelInset.width + " x " + image.pixelInset.height);
            Show(false);
            Snapshot.Picture shot = new Snapshot.Picture();
            shot.Suffix = "-hud";
            shot.Show = () => Show(true);
            shot.Hide = () => Show(false);
            shot.Line = (frame, file) => "Camera: the HUD alone, frame " + frame + ", into " + file + " (" + Rectangles() + ")";
            Snapshot.AddPicture(shot);
        }

        // Every part of the HUD on or off.
        public static void Show(bool on)
        {
            if (s_Hud == null)
                return;
            foreach (GameObject part in s_Hud.m_Parts)
                part.SetActive(on);
            if (on)
                s_Hud.FillScore();
        }

        // The screen rectangles of the GUI layer's two elements, for the
        // picture's log line (the HUD must be shown).
        public static string Rectangles()
        {
            if (s_Hud == null)
                return "";
            Rect label = s_Hud.m_Parts[1].GetComponent<GUIText>().GetScreenRect(s_Hud.m_Eye);
            Rect icon = s_Hud.m_Parts[2].GetComponent<GUITexture>().GetScreenRect(s_Hud.m_Eye);
            return "label " + label.x + "," + label.y + " " + label.width + " x " + label.height + ", picture " + icon.x + "," + icon.y + " " +
                   icon.width + " x " + icon.height;
        }
    }
}
