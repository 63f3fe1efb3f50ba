using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VezodEngine;

namespace NetworkProbes
{
    // What the scripts of every peer saw, in order.
    public static class Journal
    {
        static List<string> s_Lines = new List<string>();

        public static void Add(string line)
        {
            s_Lines.Add(line);
        }

        public static string Take()
        {
            string text = string.Join("|", s_Lines.ToArray());
            s_Lines.Clear();
            return text;
        }

        public static int Count()
        {
            return s_Lines.Count;
        }

        public static string F(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }

        public static string V(Vector3 value)
        {
            return F(value.x) + "," + F(value.y) + "," + F(value.z);
        }
    }

    // Remote procedure calls of every kind that travels, and some that do not.
    public class Receiver : MonoBehaviour
    {
        [RPC]
        void Paint(float r, float g, float b, NetworkMessageInfo info)
        {
            Journal.Add(name + ".Paint " + Journal.F(r) + "," + Journal.F(g) + "," + Journal.F(b) + " from " + info.sender + " view " + info.networkView.viewID);
        }

        [RPC]
        void Stamp(NetworkMessageInfo info)
        {
            Journal.Add(name + ".Stamp " + info.timestamp.ToString("0.000", CultureInfo.InvariantCulture) + " from " + info.sender);
        }

        [RPC]
        void Everything(bool flag, int number, float real, string text, NetworkPlayer player, NetworkViewID id, Vector3 v, Quaternion q)
        {
            Journal.Add(name + ".Everything " + flag + " " + number + " " + Journal.F(real) + " " + text + " " + player + " " + id + " " + Journal.V(v) + " " +
                        Journal.F(q.x) + "," + Journal.F(q.y) + "," + Journal.F(q.z) + "," + Journal.F(q.w));
        }

        [RPC]
        void Arrays(int[] ints, bool[] flags, byte[] bytes, float[] floats, Vector3[] vectors, NetworkViewID[] ids, NetworkPlayer[] players, Quaternion[] rotations)
        {
            string text = name + ".Arrays";
            foreach (int i in ints)
                text += " " + i;
            text += " /";
            foreach (bool f in flags)
                text += " " + f;
            text += " /";
            foreach (byte b in bytes)
                text += " " + b;
            text += " /";
            foreach (float f in floats)
                text += " " + Journal.F(f);
            text += " /";
            foreach (Vector3 v in vectors)
                text += " " + Journal.V(v);
            text += " /";
            foreach (NetworkViewID id in ids)
                text += " " + id;
            text += " /";
            foreach (NetworkPlayer p in players)
                text += " " + p;
            text += " /";
            foreach (Quaternion q in rotations)
                text += " " + Journal.F(q.w);
            Journal.Add(text);
        }

        [RPC]
        void Numbers(int[] numbers)
        {
            Journal.Add(name + ".Numbers " + numbers.Length);
        }

        [RPC]
        void Text(string text)
        {
            Journal.Add(name + ".Text " + (text == null ? "null" : text.Length + " " + text.Substring(0, Math.Min(3, text.Length))));
        }

        [RPC]
        void TakesByte(byte value)
        {
            Journal.Add(name + ".TakesByte " + value);
        }

        [RPC]
        void TakesStrings(string[] values)
        {
            Journal.Add(name + ".TakesStrings " + values.Length);
        }

        [RPC]
        IEnumerator Later()
        {
            Journal.Add(name + ".Later started");
            yield return null;
            Journal.Add(name + ".Later resumed");
        }

        [RPC]
        void Throws()
        {
            throw new InvalidOperationException("thrown on purpose");
        }

        void Unmarked(int value)
        {
            Journal.Add(name + ".Unmarked " + value);
        }
    }

    // A second script with a method of the same name: it runs only when the
    // first one cannot take the arguments.
    public class SecondReceiver : MonoBehaviour
    {
        [RPC]
        void Paint(float r, float g, float b, NetworkMessageInfo info)
        {
            Journal.Add(name + ".Second.Paint " + Journal.F(r));
        }

        [RPC]
        void Stamp(NetworkMessageInfo info)
        {
            Journal.Add(name + ".Second.Stamp");
        }

        [RPC]
        void Numbers(string notNumbers)
        {
            Journal.Add(name + ".Second.Numbers");
        }

        [RPC]
        void Throws()
        {
            Journal.Add(name + ".Second.Throws ran");
        }
    }

    // Has Paint without the attribute.
    public class Unmarked : MonoBehaviour
    {
        void Paint(float r, float g, float b)
        {
            Journal.Add(name + ".Unmarked.Paint");
        }
    }

    // Synchronises its own fields through the bit stream.
    public class StateScript : MonoBehaviour
    {
        public int number;
        public float real;
        public bool flag;
        public short small;
        public char letter;
        public string text = "";
        public Vector3 vector;
        public Quaternion rotation;
        public NetworkViewID id;
        public static BitStream s_Kept;

        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            if (stream.isReading)
                Journal.Add(name + " reads from " + info.sender + " view " + info.networkView.viewID + (info.timestamp > 0 ? " stamped" : " unstamped"));
            stream.Serialize(ref number);
            stream.Serialize(ref real);
            stream.Serialize(ref flag);
            stream.Serialize(ref small);
            stream.Serialize(ref letter);
            stream.Serialize(ref text);
            stream.Serialize(ref vector);
            stream.Serialize(ref rotation);
            stream.Serialize(ref id);
            s_Kept = stream;
        }

        public string Describe()
        {
            return number + " " + Journal.F(real) + " " + flag + " " + small + " " + (int)letter + " " + text + " " + Journal.V(vector) + " " + Journal.F(rotation.w) + " " + id;
        }
    }

    // Hears of its own network instantiation.
    public class Spawned : MonoBehaviour
    {
        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            Journal.Add(name + ".OnNetworkInstantiate from " + info.sender + " view " + GetComponent<NetworkView>().viewID + " info " + info.networkView);
        }
    }

    // The calls the tests make as scripts make them.
    public static class Calls
    {
        public static void Paint(NetworkView view, int mode, float r, float g, float b)
        {
            view.RPC("Paint", (RPCMode)mode, r, g, b);
        }

        public static void PaintPlayer(NetworkView view, int player, float r)
        {
            view.RPC("Paint", new NetworkPlayer(player), r, 0.0F, 0.0F);
        }

        public static void Call(NetworkView view, string method, int mode, object[] args)
        {
            view.RPC(method, (RPCMode)mode, args);
        }

        public static void Everything(NetworkView view, int mode, int player, NetworkViewID id)
        {
            view.RPC("Everything", (RPCMode)mode, true, -7, 2.5F, "héllo", new NetworkPlayer(player), id, new Vector3(1, 2, 3), new Quaternion(0, 0, 0, 1));
        }

        public static void Arrays(NetworkView view, int mode, NetworkViewID id)
        {
            view.RPC("Arrays", (RPCMode)mode, new int[] { 1, -2, 0x01020304 }, new bool[] { true, false }, new byte[] { 0, 255 }, new float[] { 0.5F },
                     new Vector3[] { new Vector3(1, 2, 3), new Vector3(-1, 0, 0) }, new NetworkViewID[] { id }, new NetworkPlayer[] { new NetworkPlayer(2) },
                     new Quaternion[] { new Quaternion(0, 0, 0, 1) });
        }

        public static void LongText(NetworkView view, int mode, int length)
        {
            view.RPC("Text", (RPCMode)mode, new string('q', length));
        }

        public static string Describe(StateScript script)
        {
            return script.Describe();
        }

        public static void SetState(StateScript script, int number, float real, bool flag, int letter, string text)
        {
            script.number = number;
            script.real = real;
            script.flag = flag;
            script.small = (short)(-number);
            script.letter = (char)letter;
            script.text = text;
            script.vector = new Vector3(number, real, 1);
            script.rotation = new Quaternion(0, 0, 0, 1);
            script.id = script.GetComponent<NetworkView>().viewID;
        }

        // The stream a script kept after its call: every use fails.
        public static string UseKeptStream()
        {
            string result = "";
            try
            {
                int value = 0;
                StateScript.s_Kept.Serialize(ref value);
                result += "serialized";
            }
            catch (NullReferenceException e)
            {
                result += e.Message;
            }
            try
            {
                result += StateScript.s_Kept.isReading;
            }
            catch (NullReferenceException e)
            {
                result += " " + e.Message;
            }
            return result;
        }

        public static string ViewIDs(NetworkView view)
        {
            NetworkViewID id = view.viewID;
            NetworkViewID none = NetworkViewID.unassigned;
            return id + " mine " + id.isMine + " owner " + id.owner + " equal " + (id == view.viewID) + " unassigned " + none + " " + (none == NetworkViewID.unassigned) +
                   " found " + (NetworkView.Find(id) == view);
        }
    }
}
