using VezodEngine;

namespace Bench
{
    // A script driving every element of a canvas: each pass hands every
    // renderer one of its two meshes (made by the script) and a new colour,
    // as a script animating a list of 1,000 buttons does.
    public static class ScriptedCanvas
    {
        static CanvasRenderer[] s_Renderers;
        static Mesh[] s_Own;
        static Mesh[] s_Other;
        static bool s_Flip;

        static Mesh Quad(float x, float y, float width, float height, Color32 c)
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] {
                new Vector3(x, y, 0), new Vector3(x, y + height, 0), new Vector3(x + width, y + height, 0), new Vector3(x + width, y, 0) };
            mesh.colors32 = new Color32[] { c, c, c, c };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 2, 3, 0 };
            return mesh;
        }

        // The canvas's renderers and two quads for each; returns how many.
        public static int Prepare(object unused, int count)
        {
            Object[] found = Object.FindObjectsOfType(typeof(CanvasRenderer));
            s_Renderers = new CanvasRenderer[found.Length];
            s_Own = new Mesh[found.Length];
            s_Other = new Mesh[found.Length];
            for (int i = 0; i < found.Length; ++i)
            {
                s_Renderers[i] = (CanvasRenderer)found[i];
                s_Own[i] = Quad((i % 40) * 50, (i / 40) * 30, 45, 25, new Color32((byte)i, 128, 255, 255));
                s_Other[i] = Quad(i, 0, 10, 10, new Color32(255, 0, 0, 255));
            }
            return found.Length;
        }

        public static int SyncPasses(object unused, int count)
        {
            for (int pass = 0; pass < count; ++pass)
            {
                s_Flip = !s_Flip;
                Color colour = new Color(s_Flip ? 1.0f : 0.5f, 1, 1, 1);
                for (int i = 0; i < s_Renderers.Length; ++i)
                {
                    s_Renderers[i].SetMesh(s_Flip ? s_Other[i] : s_Own[i]);
                    s_Renderers[i].SetColor(colour);
                }
            }
            return s_Renderers.Length;
        }
    }
}
