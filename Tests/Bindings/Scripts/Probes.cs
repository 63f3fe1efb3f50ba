using System;
using System.Collections;
using System.Collections.Generic;
using VezodEngine;
using Object = VezodEngine.Object;

namespace BindingProbes
{
    // A script component that records what reaches it.
    public class Probe : MonoBehaviour
    {
        public static string log = "";

        public int invoked;

        void OnMessage(string text)
        {
            log += name + ":" + text + ";";
        }

        void DestroyOwnObject(string text)
        {
            log += name + ":" + text + ";";
            DestroyImmediate(gameObject);
        }

        public void Counted()
        {
            ++invoked;
        }

        IEnumerator Waits()
        {
            yield return null;
        }
    }

    public class NotAComponent
    {
    }

    // What the native tests call: each returns what happened as text.
    public static class Calls
    {
        static string Describe(Exception e)
        {
            return e.GetType().Name + ":" + e.Message;
        }

        public static string GetChild(Transform t, object index)
        {
            try
            {
                return t.GetChild((int)index).name;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string SetLayer(GameObject go, object layer)
        {
            go.layer = (int)layer;
            return go.layer.ToString();
        }

        public static string CompareTag(GameObject go, object tag)
        {
            try
            {
                return go.CompareTag((string)tag) ? "true" : "false";
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string SetTag(GameObject go, object tag)
        {
            try
            {
                go.tag = (string)tag;
                return go.tag;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string InvokeRepeating(Probe probe, object rate)
        {
            try
            {
                probe.InvokeRepeating("Counted", 0.0f, (float)rate);
                return probe.IsInvoking("Counted") ? "invoking" : "idle";
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string Message(GameObject go, object kind)
        {
            Probe.log = "";
            switch ((string)kind)
            {
                case "send": go.SendMessage("OnMessage", "send"); break;
                case "upwards": go.SendMessageUpwards("OnMessage", "up"); break;
                case "broadcast": go.BroadcastMessage("OnMessage", "down"); break;
                case "destroying": go.BroadcastMessage("DestroyOwnObject", "gone"); break;
            }
            return Probe.log;
        }

        public static string DestroyNow(Behaviour behaviour, object unused)
        {
            Object.Destroy(behaviour);
            return (behaviour.enabled ? "enabled" : "disabled") + "," + (behaviour == null ? "gone" : "alive");
        }

        public static string IsNull(Object o, object unused)
        {
            return (o == null ? "null" : "alive") + "," + (o ? "true" : "false") + "," + o.ToString();
        }

        public static string GetComponentKinds(GameObject go, object unused)
        {
            Transform t = go.GetComponent<Transform>();
            Probe p = go.GetComponent<Probe>();
            Component byName = go.GetComponent("Probe");
            Transform viaComponent = p != null ? p.GetComponent<Transform>() : null;
            return (t == go.transform) + "," + (p != null) + "," + (byName == p) + "," + (viaComponent == t);
        }

        public static string FillList(GameObject go, object count)
        {
            List<Component> list = new List<Component>();
            for (int i = 0; i < (int)count; ++i)
                list.Add(go.transform);
            go.GetComponents(typeof(Component), list);
            return list.Count.ToString();
        }

        public static string NewGameObject(object name, object unused)
        {
            GameObject go = name == null ? new GameObject() : new GameObject((string)name);
            return go.name + "," + go.GetComponents(typeof(Component)).Length;
        }

        public static string Parenting(Transform child, Transform parent)
        {
            child.localPosition = new Vector3(1, 2, 3);
            parent.position = new Vector3(10, 0, 0);
            child.SetParent(parent, true);
            string kept = child.position.ToString();
            child.SetParent(null, false);
            string local = child.position.ToString();
            child.SetParent(parent, false);
            return kept + "|" + local + "|" + child.position + "|" + child.IsChildOf(parent) + "|" + parent.childCount;
        }

        public static string Siblings(Transform parent, object unused)
        {
            Transform first = parent.GetChild(0);
            first.SetSiblingIndex(-1);
            string moved = first.GetSiblingIndex().ToString();
            first.SetAsFirstSibling();
            return moved + "," + first.GetSiblingIndex() + "," + parent.Find(first.name).name;
        }
    }
}
