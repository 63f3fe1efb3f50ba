namespace VezodEngine
{
    // The 2D physics components; their members arrive with the module's internal calls.
    public sealed partial class Rigidbody2D : Component
    {
    }

    public partial class Collider2D : Behaviour
    {
    }

    public sealed partial class BoxCollider2D : Collider2D
    {
    }

    public sealed partial class CircleCollider2D : Collider2D
    {
    }

    public sealed partial class PolygonCollider2D : Collider2D
    {
    }

    public sealed partial class PhysicsMaterial2D : Object
    {
    }
}
