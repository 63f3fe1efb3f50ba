using System;
using System.Globalization;
using System.Reflection;
using System.Text;
using VezodEngine;
using VezodEngine.Rendering;

namespace BindingProbes
{
    // What scripts do with property blocks, the global shader state, render
    // buffers and spherical harmonics.
    public static partial class Calls
    {
        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string V(Vector4 v)
        {
            return F(v.x) + "," + F(v.y) + "," + F(v.z) + "," + F(v.w);
        }

        static string Outcome(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (TargetInvocationException e)
            {
                return e.InnerException.GetType().Name + ":" + e.InnerException.Message;
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        // What a fresh block answers for names it does not hold.
        public static string BlockDefaults(object unused, object unused2)
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            Matrix4x4 m = block.GetMatrix("_ProbeMissing");
            bool identity = m.m00 == 1 && m.m11 == 1 && m.m22 == 1 && m.m33 == 1 && m.m10 == 0 && m.m20 == 0 && m.m30 == 0
                && m.m01 == 0 && m.m21 == 0 && m.m31 == 0 && m.m02 == 0 && m.m12 == 0 && m.m32 == 0 && m.m03 == 0 && m.m13 == 0 && m.m23 == 0;
            return block.isEmpty + " " + F(block.GetFloat("_ProbeMissing")) + " " + V(block.GetVector("_ProbeMissing")) + " "
                + identity + " " + (block.GetTexture("_ProbeMissing") == null);
        }

        // Set overwrites, Add appends; Clear empties.
        public static string BlockSetAgainstAdd(object unused, object unused2)
        {
            MaterialPropertyBlock set = new MaterialPropertyBlock();
            set.SetFloat("_ProbeF", 1.0f);
            set.SetFloat("_ProbeF", 2.0f);
            MaterialPropertyBlock add = new MaterialPropertyBlock();
            add.AddFloat("_ProbeF", 1.0f);
            add.AddFloat("_ProbeF", 2.0f);
            add.AddVector(Shader.PropertyToID("_ProbeV"), new Vector4(1, 2, 3, 4));
            add.SetVector("_ProbeV", new Vector4(5, 6, 7, 8));
            Matrix4x4 m = new Matrix4x4 { m00 = 1, m11 = 1, m22 = 1, m33 = 1, m03 = 9 };
            add.SetMatrix("_ProbeM", m);
            StringBuilder text = new StringBuilder();
            text.Append(F(set.GetFloat("_ProbeF"))).Append(' ').Append(F(add.GetFloat("_ProbeF"))).Append(' ');
            text.Append(V(add.GetVector("_ProbeV"))).Append(' ').Append(F(add.GetMatrix("_ProbeM").m03)).Append(' ');
            add.Clear();
            text.Append(add.isEmpty).Append(' ').Append(set.isEmpty);
            return text.ToString();
        }

        // A texture goes in and comes back as the same object.
        public static string BlockTexture(object texture, object unused)
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetTexture("_ProbeTex", (Texture)texture);
            block.AddTexture("_ProbeTex2", (Texture)texture);
            return (block.GetTexture("_ProbeTex") == (Texture)texture) + " " + (block.GetTexture("_ProbeTex2") == (Texture)texture);
        }

        // After Dispose every call raises, but a null texture is refused first.
        public static string BlockDisposed(object unused, object unused2)
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.Dispose();
            string nullTexture = Outcome(() => block.SetTexture("_ProbeTex", null));
            string setFloat = Outcome(() => block.SetFloat("_ProbeF", 1.0f));
            string isEmpty = Outcome(() => { bool e = block.isEmpty; });
            string again = Outcome(() => block.Dispose());
            return nullTexture + "|" + setFloat + "|" + isEmpty + "|" + again;
        }

        public static string PropertyIDs(object unused, object unused2)
        {
            return (Shader.PropertyToID("_ProbeSame") == Shader.PropertyToID("_ProbeSame")) + " " + Shader.PropertyToID(null)
                + " " + (Shader.PropertyToID("_ProbeSame") == Shader.PropertyToID("_ProbeOther"));
        }

        // Keywords by name until the set is full and past it.
        public static string GlobalKeywords(object count, object unused)
        {
            int n = (int)count;
            for (int i = 0; i < n; ++i)
                Shader.EnableKeyword("PROBE_KEYWORD_" + i);
            bool lastOn = Shader.IsKeywordEnabled("PROBE_KEYWORD_" + (n - 1));
            Shader.DisableKeyword("PROBE_KEYWORD_" + (n - 1));
            return lastOn + " " + Shader.IsKeywordEnabled("PROBE_KEYWORD_" + (n - 1)) + " " + Shader.IsKeywordEnabled("PROBE_KEYWORD_0");
        }

        public static string GlobalProperties(object unused, object unused2)
        {
            Shader.SetGlobalFloat("_ProbeGlobalF", 2.5f);
            Shader.SetGlobalColor("_ProbeGlobalC", new Color(0.25f, 0.5f, 0.75f, 1.0f));
            Matrix4x4 m = new Matrix4x4 { m00 = 1, m11 = 1, m22 = 1, m33 = 1, m12 = 3 };
            Shader.SetGlobalMatrix("_ProbeGlobalM", m);
            Shader.SetGlobalTexture("_ProbeGlobalT", null);
            Shader.SetGlobalTexGenMode("_ProbeGlobalT", 1);
            Shader.SetGlobalTextureMatrixName("_ProbeGlobalT", "_ProbeGlobalM");
            return "set";
        }

        // The load and store actions of the buffer (instance ID, surface address).
        public static string RenderBufferActions(object instanceID, object surface)
        {
            object buffer = new RenderBuffer();
            Type type = typeof(RenderBuffer);
            type.GetField("m_RenderTextureInstanceID", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(buffer, (int)instanceID);
            type.GetField("m_BufferPtr", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(buffer, new IntPtr((long)surface));
            PropertyInfo load = type.GetProperty("loadAction", BindingFlags.NonPublic | BindingFlags.Instance);
            PropertyInfo store = type.GetProperty("storeAction", BindingFlags.NonPublic | BindingFlags.Instance);
            string before = "";
            string read = Outcome(() => { before = load.GetValue(buffer, null) + "/" + store.GetValue(buffer, null); });
            if (read != "ok")
                return read;
            string write = Outcome(() => { load.SetValue(buffer, 2, null); store.SetValue(buffer, 1, null); });
            return before + " " + write;
        }

        public static string SphericalHarmonics(object unused, object unused2)
        {
            SphericalHarmonicsL2 sh = new SphericalHarmonicsL2();
            sh.AddAmbientLight(new Color(0.5f, 0.25f, 1.0f, 1.0f));
            sh.AddDirectionalLight(new Vector3(0.0f, 1.0f, 0.0f), new Color(1.0f, 0.5f, 0.25f, 1.0f));
            StringBuilder text = new StringBuilder();
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < 9; ++i)
                    text.Append(F(sh[c, i])).Append(' ');
            sh.Clear();
            text.Append(F(sh[0, 0]));
            return text.ToString();
        }
    }
}
