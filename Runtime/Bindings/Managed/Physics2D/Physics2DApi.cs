namespace VezodEngine
{
    // The script-facing forms of the 2D queries and conversions over the
    // generated internal calls: defaults for the trailing arguments.
    public sealed partial class Physics2D
    {
        public const int IgnoreRaycastLayer = 1 << 2;
        public const int DefaultRaycastLayers = ~IgnoreRaycastLayer;
        public const int AllLayers = ~0;

        public static void IgnoreCollision(Collider2D collider1, Collider2D collider2)
        {
            IgnoreCollision(collider1, collider2, true);
        }

        public static void IgnoreLayerCollision(int layer1, int layer2)
        {
            IgnoreLayerCollision(layer1, layer2, true);
        }

        public static bool IsTouchingLayers(Collider2D collider)
        {
            return IsTouchingLayers(collider, AllLayers);
        }

        public static RaycastHit2D Linecast(Vector2 start, Vector2 end, int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity,
                                            float maxDepth = float.PositiveInfinity)
        {
            return Internal_Linecast(start, end, layerMask, minDepth, maxDepth);
        }

        public static RaycastHit2D[] LinecastAll(Vector2 start, Vector2 end)
        {
            return LinecastAll(start, end, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static int LinecastNonAlloc(Vector2 start, Vector2 end, RaycastHit2D[] results)
        {
            return LinecastNonAlloc(start, end, results, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = float.PositiveInfinity, int layerMask = DefaultRaycastLayers,
                                           float minDepth = float.NegativeInfinity, float maxDepth = float.PositiveInfinity)
        {
            return Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth);
        }

        public static RaycastHit2D[] RaycastAll(Vector2 origin, Vector2 direction)
        {
            return RaycastAll(origin, direction, float.PositiveInfinity, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static RaycastHit2D[] RaycastAll(Vector2 origin, Vector2 direction, float distance)
        {
            return RaycastAll(origin, direction, distance, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static int RaycastNonAlloc(Vector2 origin, Vector2 direction, RaycastHit2D[] results)
        {
            return RaycastNonAlloc(origin, direction, results, float.PositiveInfinity, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static int RaycastNonAlloc(Vector2 origin, Vector2 direction, RaycastHit2D[] results, float distance)
        {
            return RaycastNonAlloc(origin, direction, results, distance, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance = float.PositiveInfinity,
                                              int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity,
                                              float maxDepth = float.PositiveInfinity)
        {
            return Internal_CircleCast(origin, radius, direction, distance, layerMask, minDepth, maxDepth);
        }

        public static RaycastHit2D[] CircleCastAll(Vector2 origin, float radius, Vector2 direction)
        {
            return CircleCastAll(origin, radius, direction, float.PositiveInfinity, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static int CircleCastNonAlloc(Vector2 origin, float radius, Vector2 direction, RaycastHit2D[] results)
        {
            return CircleCastNonAlloc(origin, radius, direction, results, float.PositiveInfinity, DefaultRaycastLayers, float.NegativeInfinity,
                                      float.PositiveInfinity);
        }

        public static RaycastHit2D BoxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance = float.PositiveInfinity,
                                           int layerMask = DefaultRaycastLayers, float minDepth = float.NegativeInfinity,
                                           float maxDepth = float.PositiveInfinity)
        {
            return Internal_BoxCast(origin, size, angle, direction, distance, layerMask, minDepth, maxDepth);
        }

        public static RaycastHit2D[] BoxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction)
        {
            return BoxCastAll(origin, size, angle, direction, float.PositiveInfinity, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static int BoxCastNonAlloc(Vector2 origin, Vector2 size, float angle, Vector2 direction, RaycastHit2D[] results)
        {
            return BoxCastNonAlloc(origin, size, angle, direction, results, float.PositiveInfinity, DefaultRaycastLayers, float.NegativeInfinity,
                                   float.PositiveInfinity);
        }

        public static RaycastHit2D GetRayIntersection(Ray ray, float distance = float.PositiveInfinity, int layerMask = DefaultRaycastLayers)
        {
            return Internal_GetRayIntersection(ray, distance, layerMask);
        }

        public static RaycastHit2D[] GetRayIntersectionAll(Ray ray)
        {
            return GetRayIntersectionAll(ray, float.PositiveInfinity, DefaultRaycastLayers);
        }

        public static int GetRayIntersectionNonAlloc(Ray ray, RaycastHit2D[] results)
        {
            return GetRayIntersectionNonAlloc(ray, results, float.PositiveInfinity, DefaultRaycastLayers);
        }

        public static Collider2D OverlapPoint(Vector2 point)
        {
            return OverlapPoint(point, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static Collider2D[] OverlapPointAll(Vector2 point)
        {
            return OverlapPointAll(point, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static int OverlapPointNonAlloc(Vector2 point, Collider2D[] results)
        {
            return OverlapPointNonAlloc(point, results, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static Collider2D OverlapCircle(Vector2 point, float radius)
        {
            return OverlapCircle(point, radius, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static Collider2D[] OverlapCircleAll(Vector2 point, float radius)
        {
            return OverlapCircleAll(point, radius, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static int OverlapCircleNonAlloc(Vector2 point, float radius, Collider2D[] results)
        {
            return OverlapCircleNonAlloc(point, radius, results, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static Collider2D OverlapArea(Vector2 pointA, Vector2 pointB)
        {
            return OverlapArea(pointA, pointB, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static Collider2D[] OverlapAreaAll(Vector2 pointA, Vector2 pointB)
        {
            return OverlapAreaAll(pointA, pointB, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }

        public static int OverlapAreaNonAlloc(Vector2 pointA, Vector2 pointB, Collider2D[] results)
        {
            return OverlapAreaNonAlloc(pointA, pointB, results, DefaultRaycastLayers, float.NegativeInfinity, float.PositiveInfinity);
        }
    }

    public sealed partial class Rigidbody2D
    {
        public void AddForce(Vector2 force)
        {
            AddForce(force, ForceMode2D.Force);
        }

        public void AddRelativeForce(Vector2 relativeForce)
        {
            AddRelativeForce(relativeForce, ForceMode2D.Force);
        }

        public void AddForceAtPosition(Vector2 force, Vector2 position)
        {
            AddForceAtPosition(force, position, ForceMode2D.Force);
        }

        public void AddTorque(float torque)
        {
            AddTorque(torque, ForceMode2D.Force);
        }

        public bool IsTouchingLayers()
        {
            return IsTouchingLayers(Physics2D.AllLayers);
        }

        public Vector2 GetPoint(Vector2 point)
        {
            Vector2 value;
            Rigidbody2D_CUSTOM_INTERNAL_GetPoint(point, out value);
            return value;
        }

        public Vector2 GetRelativePoint(Vector2 relativePoint)
        {
            Vector2 value;
            Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint(relativePoint, out value);
            return value;
        }

        public Vector2 GetVector(Vector2 vector)
        {
            Vector2 value;
            Rigidbody2D_CUSTOM_INTERNAL_GetVector(vector, out value);
            return value;
        }

        public Vector2 GetRelativeVector(Vector2 relativeVector)
        {
            Vector2 value;
            Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector(relativeVector, out value);
            return value;
        }

        public Vector2 GetPointVelocity(Vector2 point)
        {
            Vector2 value;
            Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity(point, out value);
            return value;
        }

        public Vector2 GetRelativePointVelocity(Vector2 relativePoint)
        {
            Vector2 value;
            Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity(relativePoint, out value);
            return value;
        }
    }

    public partial class Collider2D
    {
        public bool IsTouchingLayers()
        {
            return IsTouchingLayers(Physics2D.AllLayers);
        }
    }

    public sealed partial class PolygonCollider2D
    {
        public void CreatePrimitive(int sides)
        {
            CreatePrimitive(sides, new Vector2(1.0f, 1.0f), new Vector2(0.0f, 0.0f));
        }

        public void CreatePrimitive(int sides, Vector2 scale)
        {
            CreatePrimitive(sides, scale, new Vector2(0.0f, 0.0f));
        }
    }

    public sealed partial class PhysicsMaterial2D
    {
        public PhysicsMaterial2D()
        {
            Internal_Create(this, null);
        }

        public PhysicsMaterial2D(string name)
        {
            Internal_Create(this, name);
        }
    }

    public sealed partial class SpringJoint2D
    {
        public Vector2 GetReactionForce(float timeStep)
        {
            Vector2 value;
            SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out value);
            return value;
        }
    }

    public sealed partial class DistanceJoint2D
    {
        public Vector2 GetReactionForce(float timeStep)
        {
            Vector2 value;
            DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out value);
            return value;
        }
    }

    public sealed partial class HingeJoint2D
    {
        public Vector2 GetReactionForce(float timeStep)
        {
            Vector2 value;
            HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out value);
            return value;
        }
    }
}
