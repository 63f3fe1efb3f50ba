using System;
using System.IO;
using VezodEngine;

// The demo's scene with every primitive a script can create, in a row far from
// the scene, seen by an orthographic camera of their own that draws into a
// texture: the picture goes to "primitives.png" in the data path (the
// bundle's Contents folder), the primitives' screen positions, meshes and what
// a ray at each one hits to the console. The scene's main camera ("Eye") runs it; it quits after frame 4.
namespace Demo
{
    public class Snapshot : MonoBehaviour
    {
        const int kLayer = 31;
        const float kFarX = 1000.0f;
        static readonly PrimitiveType[] kTypes = {PrimitiveType.Sphere, PrimitiveType.Capsule, PrimitiveType.Cylinder,
                                                  PrimitiveType.Cube, PrimitiveType.Plane, PrimitiveType.Quad};

        GameObject[] m_Shapes = new GameObject[kTypes.Length];
        Camera m_Camera;
        RenderTexture m_Target;
        int m_Frames;

        void Start()
        {
            for (int i = 0; i < kTypes.Length; ++i)
            {
                GameObject shape = GameObject.CreatePrimitive(kTypes[i]);
                shape.layer = kLayer;
                shape.transform.position = new Vector3(kFarX - 5.0f + 2.0f * i, 0.0f, 0.0f);
                // The capsule and the cylinder are two high: half of each fits.
                if (kTypes[i] == PrimitiveType.Capsule || kTypes[i] == PrimitiveType.Cylinder)
                    shape.transform.localScale = new Vector3(0.5f, 0.5f, 0.5f);
                // The plane is ten wide and faces up: a tenth of it, turned to
                // face the camera.
                if (kTypes[i] == PrimitiveType.Plane)
                {
                    shape.transform.localScale = new Vector3(0.1f, 0.1f, 0.1f);
                    shape.transform.rotation = Quaternion.Euler(-90.0f, 0.0f, 0.0f);
                }
                m_Shapes[i] = shape;
                Mesh mesh = shape.GetComponent<MeshFilter>().sharedMesh;
                Console.WriteLine("Primitives: " + shape.name + " has the mesh " + (mesh != null ? mesh.name + " of " + mesh.vertexCount + " vertices" : "none"));
            }
            // 32 pixels a unit: two units high, twelve wide.
            m_Target = new RenderTexture(384, 64, 24, RenderTextureFormat.ARGB32, RenderTextureReadWrite.Default);
            GameObject eye = new GameObject("PrimitivesEye");
            eye.transform.position = new Vector3(kFarX, 0.0f, -10.0f);
            m_Camera = eye.AddComponent<Camera>();
            m_Camera.orthographic = true;
            m_Camera.orthographicSize = 1.0f;
            m_Camera.clearFlags = CameraClearFlags.SolidColor;
            m_Camera.backgroundColor = new Color(0.0f, 0.0f, 0.0f, 1.0f);
            m_Camera.cullingMask = 1 << kLayer;
            m_Camera.targetTexture = m_Target;
        }

        void Update()
        {
            ++m_Frames;
            if (m_Frames == 3)
            {
                foreach (GameObject shape in m_Shapes)
                {
                    Vector3 centre = shape.transform.position;
                    Vector3 screen = m_Camera.WorldToScreenPoint(centre);
                    RaycastHit hit;
                    bool struck = Physics.Raycast(new Vector3(centre.x, centre.y, -10.0f), Vector3.forward, out hit, 20.0f);
                    Console.WriteLine("Primitives: " + shape.name + " at " + (int)Math.Round(screen.x) + " " + (int)Math.Round(screen.y) + ", ray " +
                                      (struck ? "hit " + hit.collider.gameObject.name + " at " + hit.distance.ToString("F2") : "missed"));
                }
                RenderTexture.active = m_Target;
                Texture2D picture = new Texture2D(m_Target.width, m_Target.height, TextureFormat.ARGB32, false);
                picture.ReadPixels(new Rect(0, 0, m_Target.width, m_Target.height), 0, 0, false);
                RenderTexture.active = null;
                File.WriteAllBytes(Path.Combine(Application.dataPath, "primitives.png"), picture.EncodeToPNG());
                Console.WriteLine("Primitives: picture written");
            }
            if (m_Frames == 4)
                Application.Quit();
        }
    }
}
