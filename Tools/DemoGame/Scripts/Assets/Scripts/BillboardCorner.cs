using System;
using System.Collections.Generic;
using System.Globalization;
using VezodEngine;

namespace Demo
{
    // On the billboard camera, far above the scene: gives the line renderer of
    // "Zigzag" its zigzag (7 vertices in the object's own space, white to
    // blue) and moves "TrailHead" round its circle (radius 0.8 about
    // (1.6, 109, 0), 15 degrees a frame by Time.frameCount, so its trail
    // records a point every frame), and logs the line's and the trail's
    // settings as read back. At frame 3 it has its camera render once more (in
    // batch mode no camera draws by itself, and billboard renderers are handed
    // their batch's material only when a camera draws them), then logs the
    // billboards, their assets and the batches their materials show.
    public class BillboardCorner : MonoBehaviour
    {
        const int kLineVertices = 7;
        const int kCountFrame = 3;
        const double kRadius = 0.8;
        const double kDegreesPerFrame = 15.0;
        static readonly Vector3 kCircleCentre = new Vector3(1.6f, 109.0f, 0.0f);

        Transform m_Head;

        static string F2(float value)
        {
            return value.ToString("F2", CultureInfo.InvariantCulture);
        }

        void Start()
        {
            LineRenderer line = GameObject.Find("Zigzag").GetComponent<LineRenderer>();
            line.SetVertexCount(kLineVertices);
            for (int i = 0; i < kLineVertices; ++i)
                line.SetPosition(i, new Vector3(-1.2f + 0.4f * i, i % 2 == 0 ? -0.15f : 0.15f, 0.0f));
            line.SetColors(Color.white, new Color(0.0f, 0.0f, 1.0f, 1.0f));
            Console.WriteLine("Demo: the zigzag line of " + kLineVertices + " vertices from white to blue, in world space " + line.useWorldSpace);
            m_Head = GameObject.Find("TrailHead").transform;
            TrailRenderer trail = m_Head.GetComponent<TrailRenderer>();
            Console.WriteLine("Demo: the trail behind " + m_Head.name + " keeps its points " + F2(trail.time) + " s, " + F2(trail.startWidth) +
                              " wide at its head closing to " + F2(trail.endWidth) + ", autodestruct " + trail.autodestruct);
        }

        void Update()
        {
            int frame = Time.frameCount;
            double angle = kDegreesPerFrame * frame * Math.PI / 180.0;
            m_Head.position = kCircleCentre + new Vector3((float)(kRadius * Math.Cos(angle)), (float)(kRadius * Math.Sin(angle)), 0.0f);
            if (frame == kCountFrame)
            {
                GetComponent<Camera>().Render();
                LogBillboards();
            }
        }

        void LogBillboards()
        {
            BillboardRenderer[] billboards = FindObjectsOfType<BillboardRenderer>();
            List<BillboardAsset> assets = new List<BillboardAsset>();
            List<Material> batches = new List<Material>();
            foreach (BillboardRenderer billboard in billboards)
            {
                if (!assets.Contains(billboard.billboard))
                    assets.Add(billboard.billboard);
                Material material = billboard.sharedMaterial;
                if (material != null && !batches.Contains(material))
                    batches.Add(material);
            }
            Console.WriteLine("Demo: " + billboards.Length + " billboards of " + assets.Count + " assets in " + batches.Count +
                              (batches.Count == 1 ? " batch" : " batches"));
            assets.Sort((a, b) => string.CompareOrdinal(a.name, b.name));
            foreach (BillboardAsset asset in assets)
                Console.WriteLine("Demo: billboard " + asset.name + ": " + F2(asset.width) + " x " + F2(asset.height) + " from " + F2(asset.bottom) +
                                  ", " + asset.imageCount + " images, " + asset.vertexCount + " vertices, " + asset.indexCount + " indices");
            foreach (Material batch in batches)
                Console.WriteLine("Demo: a billboard batch draws with " + batch.name + " on " + batch.shader.name);
        }
    }
}
