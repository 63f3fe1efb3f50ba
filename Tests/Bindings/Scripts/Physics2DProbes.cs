using System;
using System.Globalization;
using System.Text;
using VezodEngine;
using Object = VezodEngine.Object;

namespace BindingProbes
{
    public static partial class Calls
    {
        static string Number2D(float value)
        {
            return value.ToString("0.00", CultureInfo.InvariantCulture);
        }

        static string HitText(RaycastHit2D hit)
        {
            return hit ? hit.collider.gameObject.name + "@" + Number2D(hit.distance) : "miss";
        }

        // Rays down a row of five boxes along x, from x = -1 looking right.
        public static string Physics2DQueries(object unused, object unused2)
        {
            StringBuilder text = new StringBuilder();
            text.Append(HitText(Physics2D.Raycast(new Vector2(-1.0f, 0.0f), new Vector2(1.0f, 0.0f))));
            // A miss leaves the record as made.
            RaycastHit2D miss = Physics2D.Raycast(new Vector2(-1.0f, 50.0f), new Vector2(1.0f, 0.0f));
            text.Append(" " + HitText(miss) + " " + Number2D(miss.distance));
            text.Append(" all " + Physics2D.RaycastAll(new Vector2(-1.0f, 0.0f), new Vector2(1.0f, 0.0f)).Length);
            text.Append(" null " + Physics2D.RaycastNonAlloc(new Vector2(-1.0f, 0.0f), new Vector2(1.0f, 0.0f), null));
            RaycastHit2D[] two = new RaycastHit2D[2];
            int written = Physics2D.RaycastNonAlloc(new Vector2(-1.0f, 0.0f), new Vector2(1.0f, 0.0f), two);
            text.Append(" two " + written + " " + HitText(two[0]) + " " + HitText(two[1]));
            Collider2D[] one = new Collider2D[1];
            text.Append(" circle " + Physics2D.OverlapCircleAll(new Vector2(2.0f, 0.0f), 2.0f).Length + " " +
                        Physics2D.OverlapCircleNonAlloc(new Vector2(2.0f, 0.0f), 2.0f, one) + " " + (one[0] != null));
            Collider2D atPoint = Physics2D.OverlapPoint(new Vector2(4.0f, 0.0f));
            text.Append(" point " + (atPoint != null ? atPoint.gameObject.name : "none"));
            text.Append(" line " + HitText(Physics2D.Linecast(new Vector2(-1.0f, 0.0f), new Vector2(0.2f, 0.0f))));
            return text.ToString();
        }

        // The members of algorithm 3 on a body with a box and a polygon.
        public static string Physics2DMembers(object target, object unused)
        {
            GameObject gameObject = (GameObject)target;
            Rigidbody2D body = gameObject.GetComponent<Rigidbody2D>();
            PolygonCollider2D polygon = gameObject.GetComponent<PolygonCollider2D>();
            StringBuilder text = new StringBuilder();
            body.fixedAngle = true;
            text.Append(body.freezeRotation + " " + body.constraints);
            body.freezeRotation = false;
            body.Sleep();
            text.Append(" " + body.IsAwake() + " " + body.IsSleeping());
            body.WakeUp();
            text.Append(" " + body.IsAwake());
            polygon.usedByEffector = true;
            text.Append(" " + polygon.usedByEffector + " " + (polygon.attachedRigidbody == body));
            polygon.pathCount = 2;
            text.Append(" " + polygon.pathCount + " " + polygon.GetTotalPointCount());
            foreach (int index in new int[] {-1, 2})
            {
                try
                {
                    polygon.GetPath(index);
                    text.Append(" no exception");
                }
                catch (ArgumentException exception)
                {
                    text.Append(" [" + exception.Message + "]");
                }
            }
            polygon.points = new Vector2[] {new Vector2(0.0f, 0.0f), new Vector2(1.0f, 0.0f), new Vector2(0.0f, 1.0f)};
            text.Append(" " + polygon.pathCount + " " + polygon.points.Length + " " + polygon.shapeCount);
            PhysicsMaterial2D material = new PhysicsMaterial2D("Slick");
            material.friction = 0.25f;
            polygon.sharedMaterial = material;
            text.Append(" " + polygon.sharedMaterial.name + " " + Number2D(polygon.sharedMaterial.friction));
            return text.ToString();
        }

        // Validation before the target: on a destroyed polygon the index and
        // the primitive's arguments are judged first.
        public static string Physics2DValidation(object target, object unused)
        {
            PolygonCollider2D polygon = (PolygonCollider2D)target;
            StringBuilder text = new StringBuilder();
            try
            {
                polygon.SetPath(-1, new Vector2[0]);
            }
            catch (ArgumentException exception)
            {
                text.Append("[" + exception.Message + "]");
            }
            polygon.CreatePrimitive(2);
            text.Append(" logged");
            try
            {
                polygon.CreatePrimitive(3, new Vector2(1.0f, 0.0f));
                text.Append(" logged");
            }
            catch (NullReferenceException)
            {
                text.Append(" raised");
            }
            try
            {
                polygon.CreatePrimitive(3);
            }
            catch (NullReferenceException)
            {
                text.Append(" raised");
            }
            return text.ToString();
        }

        // Every instance member on a destroyed object raises, getters included.
        public static string Physics2DDestroyed(object target, object unused)
        {
            GameObject gameObject = (GameObject)target;
            Rigidbody2D body = gameObject.GetComponent<Rigidbody2D>();
            BoxCollider2D box = gameObject.GetComponent<BoxCollider2D>();
            AreaEffector2D area = gameObject.GetComponent<AreaEffector2D>();
            Object.DestroyImmediate(gameObject);
            Action[] calls = {
                () => { float unusedMass = body.mass; },
                () => { Vector2 unusedVelocity = body.velocity; },
                () => body.AddForce(new Vector2(1.0f, 0.0f)),
                () => body.IsAwake(),
                () => body.GetPoint(new Vector2(0.0f, 0.0f)),
                () => { bool unusedTrigger = box.isTrigger; },
                () => { Vector2 unusedSize = box.size; },
                () => box.IsTouchingLayers(),
                () => { float unusedMagnitude = area.forceMagnitude; },
                () => area.forceAngle = 3.0f,
                () => { bool unusedDesigned = area.designedForTrigger; },
            };
            int raised = 0;
            foreach (Action call in calls)
            {
                try
                {
                    call();
                }
                catch (NullReferenceException)
                {
                    ++raised;
                }
            }
            // The statics never raise; a destroyed collider is passed on as null.
            bool touching = Physics2D.IsTouching(box, box);
            return raised + "/" + calls.Length + " " + touching;
        }

        // The effectors' settings through their properties.
        public static string Physics2DEffectors(object target, object unused)
        {
            GameObject gameObject = (GameObject)target;
            AreaEffector2D area = gameObject.GetComponent<AreaEffector2D>();
            StringBuilder text = new StringBuilder();
            area.forceAngle = 361.0f;
            area.forceTarget = EffectorSelection2D.Collider;
            area.colliderMask = 1 << 3;
            text.Append(area.forceAngle.ToString(CultureInfo.InvariantCulture) + " " + area.forceTarget + " " + area.colliderMask + " " +
                        area.designedForTrigger + " " + area.designedForNonTrigger + " " + area.requiresCollider + " " + area.useColliderMask);
            return text.ToString();
        }
    }
}
