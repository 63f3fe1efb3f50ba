using VezodEngine;

namespace Game
{
    public interface IWieldable {}

    // Scriptable objects: a base, a class derived from it that implements the
    // interface, and an unrelated one that implements it too.
    public class Weapon : ScriptableObject
    {
        public int damage;
    }
    public class Sword : Weapon, IWieldable {}
    public class Shield : ScriptableObject, IWieldable {}

    // A script component of a prefab.
    public class Mover : MonoBehaviour
    {
        public float speed;
    }
}
