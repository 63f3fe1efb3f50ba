using System.Collections;
using VezodEngine;
using Random = VezodEngine.Random;

namespace Demo
{
    // Walks through the scripting API a game uses most: objects made and moved,
    // messages, delayed calls, coroutines, seeded random numbers, preferences,
    // log entries of every level, a text asset loaded by its path and the
    // scene's GI settings. Everything it prints is the same on every run, so
    // the player's log can be held against a fixed one.
    public class Showcase : MonoBehaviour
    {
        GameObject m_Probe;
        int m_Frame;

        static void Say(string text)
        {
            Debug.Log("Showcase: " + text);
        }

        // Every entry the game logs, with the type the engine gave it.
        static void OnLogged(string condition, string stackTrace, LogType type)
        {
            if (condition.StartsWith("Showcase: "))
                System.Console.WriteLine("Showcase log " + type + ": " + condition.Substring(10));
        }

        void Start()
        {
            Application.logMessageReceived += OnLogged;
            Say("start on " + name + " at " + transform.position);

            Random.seed = 42;
            Say("random " + Random.Range(0, 100) + " " + Random.Range(0, 100) + " " + Random.Range(-1.0f, 1.0f).ToString("F4") +
                " seed now " + (Random.seed == 42 ? "unchanged" : "advanced"));

            m_Probe = new GameObject("Probe");
            m_Probe.transform.position = new Vector3(1, 2, 3);
            m_Probe.transform.SetParent(transform, true);
            Say(m_Probe.name + " under " + m_Probe.transform.parent.name + " at " + m_Probe.transform.position +
                ", local " + m_Probe.transform.localPosition);
            m_Probe.AddComponent<Echo>();
            m_Probe.tag = "Player";
            Say("found by tag: " + GameObject.FindWithTag("Player").name + ", by path: " + (GameObject.Find("Comet/Probe") != null));

            BroadcastMessage("OnShowcaseMessage", "broadcast from " + name);
            m_Probe.SendMessageUpwards("OnShowcaseMessage", "upwards from Probe");

            PlayerPrefs.DeleteKey("showcase_visits");
            PlayerPrefs.SetInt("showcase@visits", 3);
            Say("preference showcase_visits = " + PlayerPrefs.GetInt("showcase_visits") + ", as text: '" + PlayerPrefs.GetString("showcase_visits", "none") + "'");

            TextAsset motto = Resources.Load<TextAsset>("Texts/Motto");
            Say("resource Texts/Motto: " + (motto != null ? "'" + motto.text + "'" : "missing"));
            ShowTextures();
            ShowMeshes();
            Say("GI settings of the scene: indirect scale " + DynamicGI.indirectScale + ", update threshold " + DynamicGI.updateThreshold);

            Invoke("Later", 0.0f);
            StartCoroutine(Steps());

            // One entry of each type on purpose: each says so on its own line,
            // so that a person reading the log does not take it for a fault.
            Debug.LogWarning("Showcase: an expected warning, logged to show the warning type");
            Debug.LogError("Showcase: an expected error, logged to show the error type");
            Debug.LogAssertion("Showcase: an expected assertion, logged to show the assertion type");
            try
            {
                transform.GetChild(5);
            }
            catch (VezodException e)
            {
                Say("caught the expected exception of a child index out of range: " + e.Message);
            }
        }

        void OnShowcaseMessage(string text)
        {
            Say(name + " heard " + text);
        }

        static string Xyz(Vector3 v)
        {
            return v.x + " " + v.y + " " + v.z;
        }

        static Mesh Quad(float shift)
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(shift, 0, 0), new Vector3(shift + 2, 0, 0), new Vector3(shift + 2, 1, 0), new Vector3(shift, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            mesh.colors32 = new Color32[] { new Color32(255, 0, 0, 255), new Color32(0, 255, 0, 255), new Color32(0, 0, 255, 255), new Color32(10, 20, 30, 40) };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
            return mesh;
        }

        // The floor's stored mesh through its filter, a mesh built here from
        // vertices, triangles, colours and texture coordinates and read back,
        // two such meshes stitched into one of two submeshes through lists, and
        // the same two combined by the engine.
        void ShowMeshes()
        {
            GameObject floor = GameObject.Find("Floor");
            MeshFilter filter = floor != null ? floor.GetComponent<MeshFilter>() : null;
            Mesh floorMesh = filter != null ? filter.sharedMesh : null;
            Say("floor mesh: " + (floorMesh != null ? floorMesh.name + ", " + floorMesh.vertexCount + " vertices, extents " + Xyz(floorMesh.bounds.extents) : "missing"));
            // The floor renderer's material, as stored: its shader, the checker
            // texture tiled four times, a warm tint.
            Material floorMaterial = Resources.Load<Material>("Materials/Floor");
            if (floorMaterial == null)
                Say("floor material: missing");
            else
            {
                Texture mainTexture = floorMaterial.mainTexture;
                Vector2 tiling = floorMaterial.mainTextureScale;
                Color tint = floorMaterial.color;
                Say("floor material: " + floorMaterial.name + " on " + floorMaterial.shader.name + ", texture " + (mainTexture != null ? mainTexture.name : "none") +
                    " tiled " + tiling.x + " " + tiling.y + ", tint " + tint.r + " " + tint.g + " " + tint.b + " " + tint.a + ", queue " + floorMaterial.renderQueue);
            }

            Mesh left = Quad(0);
            Mesh right = Quad(5);
            Color32 last = left.colors32[3];
            Say("built mesh: " + left.vertexCount + " vertices, " + left.triangles.Length / 3 + " triangles, colour 3 " + last.r + "/" + last.g + "/" +
                last.b + "/" + last.a + ", uv 2 " + left.uv[2].x + " " + left.uv[2].y + ", centre " + Xyz(left.bounds.center));

            System.Collections.Generic.List<Vector3> vertices = new System.Collections.Generic.List<Vector3>(left.vertices);
            vertices.AddRange(right.vertices);
            System.Collections.Generic.List<int> upper = new System.Collections.Generic.List<int>();
            foreach (int index in right.triangles)
                upper.Add(index + 4);
            Mesh both = new Mesh();
            both.SetVertices(vertices);
            both.subMeshCount = 2;
            both.SetTriangles(new System.Collections.Generic.List<int>(left.triangles), 0);
            both.SetTriangles(upper, 1);
            both.RecalculateBounds();
            Say("stitched mesh: " + both.vertexCount + " vertices in " + both.subMeshCount + " submeshes, second " +
                string.Join(" ", System.Array.ConvertAll(both.GetTriangles(1), i => i.ToString())) + ", centre " + Xyz(both.bounds.center));
            CombineInstance[] parts = new CombineInstance[2];
            parts[0].mesh = left;
            parts[0].transform = Matrix4x4.TRS(Vector3.zero, Quaternion.identity, Vector3.one);
            parts[1].mesh = right;
            parts[1].transform = Matrix4x4.TRS(new Vector3(0, 3, 0), Quaternion.identity, Vector3.one);
            Mesh combined = new Mesh();
            combined.CombineMeshes(parts, false);
            Say("combined mesh: " + combined.vertexCount + " vertices in " + combined.subMeshCount + " submeshes, centre " + Xyz(combined.bounds.center));
            both.UploadMeshData(true);
            Say("after upload: readable " + both.isReadable);
        }

        // The stored checker texture, and one made here, encoded to PNG and
        // loaded back into another.
        void ShowTextures()
        {
            Texture2D checker = Resources.Load<Texture2D>("Textures/Checker");
            if (checker == null)
            {
                Say("resource Textures/Checker: missing");
                return;
            }
            Color32 corner = checker.GetPixels32()[0];
            Say("resource Textures/Checker: " + checker.width + "x" + checker.height + " " + checker.format + ", corner (" + corner.r + ", " + corner.g + ", " + corner.b + ")");
            Texture2D made = new Texture2D(4, 2, TextureFormat.RGBA32, false);
            Color32[] colors = new Color32[8];
            for (int i = 0; i < colors.Length; ++i)
                colors[i] = new Color32((byte)(i * 30), (byte)(255 - i * 30), 7, 255);
            made.SetPixels32(colors);
            made.Apply();
            byte[] png = made.EncodeToPNG();
            Texture2D loaded = new Texture2D(1, 1);
            bool ok = loaded.LoadImage(png);
            Color32[] back = loaded.GetPixels32();
            bool same = back.Length == colors.Length;
            for (int i = 0; same && i < colors.Length; ++i)
                same = back[i].r == colors[i].r && back[i].g == colors[i].g && back[i].b == colors[i].b && back[i].a == colors[i].a;
            Say("PNG round trip: loaded " + ok + ", " + loaded.width + "x" + loaded.height + " " + loaded.format + ", same pixels " + same);
        }

        void Later()
        {
            Say("invoked later, frame " + m_Frame);
        }

        IEnumerator Steps()
        {
            for (int step = 1; step <= 3; ++step)
            {
                Say("coroutine step " + step);
                yield return null;
            }
        }

        void Update()
        {
            ++m_Frame;
            if (m_Frame == 2)
            {
                Destroy(m_Probe);
                Say("probe destroyed, still there this frame: " + (m_Probe != null));
            }
            else if (m_Frame == 3)
            {
                Say("probe gone next frame: " + (m_Probe == null) + ", children " + transform.childCount);
                Application.logMessageReceived -= OnLogged;
            }
        }
    }

    // A component added from code that answers messages.
    public class Echo : MonoBehaviour
    {
        void OnShowcaseMessage(string text)
        {
            Debug.Log("Showcase: Echo on " + name + " heard " + text);
        }
    }
}
