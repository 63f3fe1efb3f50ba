namespace VezodEngine
{
    // The 2D physics components; their members arrive with the module's internal
    // calls (the generated part) and Physics2DApi.cs.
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

    public sealed partial class EdgeCollider2D : Collider2D
    {
    }

    public partial class PhysicsUpdateBehaviour2D : Behaviour
    {
    }

    public sealed partial class ConstantForce2D : PhysicsUpdateBehaviour2D
    {
    }

    public partial class Joint2D : Behaviour
    {
    }

    public partial class AnchoredJoint2D : Joint2D
    {
    }

    public sealed partial class SpringJoint2D : AnchoredJoint2D
    {
    }

    public sealed partial class DistanceJoint2D : AnchoredJoint2D
    {
    }

    public sealed partial class HingeJoint2D : AnchoredJoint2D
    {
    }

    public sealed partial class SliderJoint2D : AnchoredJoint2D
    {
    }

    public sealed partial class WheelJoint2D : AnchoredJoint2D
    {
    }

    public partial class Effector2D : Behaviour
    {
    }

    public sealed partial class AreaEffector2D : Effector2D
    {
    }

    public sealed partial class PointEffector2D : Effector2D
    {
    }

    public sealed partial class PlatformEffector2D : Effector2D
    {
    }

    public sealed partial class SurfaceEffector2D : Effector2D
    {
    }
}
