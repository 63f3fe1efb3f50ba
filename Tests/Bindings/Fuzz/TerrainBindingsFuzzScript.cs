using System;
using System.Reflection;
using VezodEngine;

namespace TerrainFuzz
{
    // Interprets the fuzzer's bytes as calls of the terrain data's script
    // calls on a small terrain: regions of any sign and size, arrays shorter,
    // longer or missing against their region, hostile layers, indices and
    // resolutions. The region-taking natives are reached directly (through
    // reflection for the internal ones), so that an array and the region it
    // claims to cover can disagree. A refusal is a managed exception and is
    // caught; anything else the natives do wrong is the sanitizers' to find.
    public static class Calls
    {
        const BindingFlags Internal = BindingFlags.Instance | BindingFlags.NonPublic | BindingFlags.Public;
        static readonly MethodInfo SetHeights = typeof(TerrainData).GetMethod("Internal_SetHeights", Internal);
        static readonly MethodInfo SetHeightsDelayLOD = typeof(TerrainData).GetMethod("Internal_SetHeightsDelayLOD", Internal);
        static readonly MethodInfo SetAlphamaps = typeof(TerrainData).GetMethod("Internal_SetAlphamaps", Internal);
        static readonly MethodInfo SetDetailLayer = typeof(TerrainData).GetMethod("Internal_SetDetailLayer", Internal);

        class Reader
        {
            readonly byte[] m_Bytes;
            int m_At;
            public Reader(byte[] bytes) { m_Bytes = bytes; }
            public bool More { get { return m_At < m_Bytes.Length; } }
            public byte Byte() { return m_At < m_Bytes.Length ? m_Bytes[m_At++] : (byte)0; }

            // Mostly small values about the terrain's edges; the top bytes
            // give the extremes.
            public int Int()
            {
                byte b = Byte();
                switch (b)
                {
                    case 0xFF: return int.MaxValue;
                    case 0xFE: return int.MinValue;
                    case 0xFD: return int.MaxValue - 1;
                    case 0xFC: return 1 << 30;
                    case 0xFB: return -(1 << 30);
                    case 0xFA: return 65536;
                    default: return (sbyte)b;
                }
            }

            // An array size: 0 to 40.
            public int Size() { return Byte() % 41; }
        }

        static void Attempt(Action action)
        {
            try
            {
                action();
            }
            catch (TargetInvocationException e)
            {
                if (!(e.InnerException is ArgumentException || e.InnerException is NullReferenceException || e.InnerException is IndexOutOfRangeException))
                    throw;
            }
            catch (ArgumentException)
            {
            }
            catch (NullReferenceException)
            {
            }
            catch (IndexOutOfRangeException)
            {
            }
        }

        static float[,] Heights(Reader r)
        {
            if (r.Byte() % 8 == 0)
                return null;
            return new float[r.Size(), r.Size()];
        }

        public static int Run(TerrainData data, byte[] bytes)
        {
            Reader r = new Reader(bytes);
            int calls = 0;
            while (r.More && calls < 64)
            {
                ++calls;
                byte op = r.Byte();
                int x = r.Int(), y = r.Int(), w = r.Int(), h = r.Int();
                switch (op % 16)
                {
                    case 0:
                        Attempt(() => data.GetHeights(x, y, w, h));
                        break;
                    case 1:
                    {
                        float[,] heights = Heights(r);
                        Attempt(() => SetHeights.Invoke(data, new object[] { x, y, w, h, heights }));
                        break;
                    }
                    case 2:
                    {
                        float[,] heights = Heights(r);
                        Attempt(() => SetHeightsDelayLOD.Invoke(data, new object[] { x, y, w, h, heights }));
                        break;
                    }
                    case 3:
                        Attempt(() => data.GetAlphamaps(x, y, w, h));
                        break;
                    case 4:
                    {
                        float[,,] map = r.Byte() % 8 == 0 ? null : new float[r.Size(), r.Size(), r.Byte() % 4];
                        Attempt(() => SetAlphamaps.Invoke(data, new object[] { x, y, w, h, map }));
                        break;
                    }
                    case 5:
                    {
                        int layer = r.Int();
                        Attempt(() => data.GetDetailLayer(x, y, w, h, layer));
                        break;
                    }
                    case 6:
                    {
                        int layer = r.Int();
                        int[,] details = r.Byte() % 8 == 0 ? null : new int[r.Size(), r.Size()];
                        Attempt(() => SetDetailLayer.Invoke(data, new object[] { x, y, w, h, layer, details }));
                        break;
                    }
                    case 7:
                        Attempt(() => data.GetSupportedLayers(x, y, w, h));
                        break;
                    case 8:
                        // The resolution from the first two values, small enough to stay quick.
                        Attempt(() => data.SetDetailResolution(Math.Min(Math.Abs(x % 1024), 256), y));
                        break;
                    case 9:
                        Attempt(() => data.GetAlphamapTexture(x));
                        break;
                    case 10:
                        Attempt(() => { TreeInstance tree; data.GetTreeInstance(x, out tree); tree.rotation = w; data.SetTreeInstance(x, tree); });
                        break;
                    case 11:
                        Attempt(() => data.RemoveTrees(new Vector2(x / 64f, y / 64f), w / 16f, h));
                        break;
                    case 12:
                        Attempt(() => { data.GetHeight(x, y); data.GetInterpolatedHeight(w / 32f, h / 32f); data.GetSteepness(x / 32f, y / 32f); });
                        break;
                    case 13:
                    {
                        TreeInstance tree = new TreeInstance();
                        tree.position = new Vector3(x / 64f, 0f, y / 64f);
                        tree.widthScale = w / 16f;
                        tree.heightScale = h / 16f;
                        tree.prototypeIndex = r.Int();
                        Attempt(() => data.AddTree(ref tree));
                        break;
                    }
                    case 14:
                        Attempt(() => data.alphamapResolution = Math.Min(Math.Abs(x % 1024), 64));
                        break;
                    default:
                        Attempt(() => data.SetDetailLayer(x, y, Math.Abs(w % 4), new int[r.Size(), r.Size()]));
                        break;
                }
            }
            return calls;
        }
    }
}
