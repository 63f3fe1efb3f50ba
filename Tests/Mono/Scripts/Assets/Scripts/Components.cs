using System.Reflection;
using VezodEngine;

namespace Game
{
    // Named like the engine class the tests register.
    public class MonoTestComponent : Component
    {
    }

    public class PlainClass
    {
    }

    public class TestScriptBehaviour : MonoBehaviour
    {
    }

    public static class WrapperSink
    {
        static int s_LastInstanceID;

        public static void Take(Object engineObject)
        {
            s_LastInstanceID = engineObject.GetInstanceID();
        }

        public static int LastInstanceID()
        {
            return s_LastInstanceID;
        }
    }

    public static class CollisionText
    {
        // The instance IDs are the engine's business; scripts read them through the colliders.
        static object Field(ContactPoint contact, string name)
        {
            return typeof(ContactPoint).GetField(name, BindingFlags.NonPublic | BindingFlags.Instance).GetValue(contact);
        }

        public static string Describe(Collision collision)
        {
            string text = string.Format("impulse {0},{1},{2} velocity {3},{4},{5} body {6} collider {7} contacts {8}",
                                        collision.impulse.x, collision.impulse.y, collision.impulse.z, collision.relativeVelocity.x,
                                        collision.relativeVelocity.y, collision.relativeVelocity.z,
                                        collision.rigidbody == null ? "null" : "set", collision.collider == null ? "null" : "set",
                                        collision.contacts.Length);
            foreach (ContactPoint contact in collision.contacts)
                text += string.Format(" [{0},{1},{2} n {3},{4},{5} ids {6},{7}]", contact.point.x, contact.point.y, contact.point.z,
                                      contact.normal.x, contact.normal.y, contact.normal.z, Field(contact, "m_ThisColliderInstanceID"),
                                      Field(contact, "m_OtherColliderInstanceID"));
            return text;
        }
    }
}
