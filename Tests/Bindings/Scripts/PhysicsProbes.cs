using System;
using System.Globalization;
using System.Text;
using VezodEngine;
using Object = VezodEngine.Object;

namespace BindingProbes
{
    public static partial class Calls
    {
        static string PhysicsNumber(float value)
        {
            return value.ToString(CultureInfo.InvariantCulture);
        }

        public static string PhysicsSettings(object unused, object unused2)
        {
            StringBuilder text = new StringBuilder();
            Physics.solverIterationCount = 500;
            text.Append(Physics.solverIterationCount);
            Physics.solverIterationCount = 6;
            Physics.sleepVelocity = 3.0f;
            Physics.maxAngularVelocity = 5.0f;
            Physics.penetrationPenaltyForce = 5.0f;
            text.Append(" " + PhysicsNumber(Physics.sleepVelocity) + " " + PhysicsNumber(Physics.maxAngularVelocity) + " " +
                        PhysicsNumber(Physics.penetrationPenaltyForce));
            Vector3 gravity = Physics.gravity;
            Physics.gravity = new Vector3(0.0f, -5.0f, 0.0f);
            text.Append(" " + PhysicsNumber(Physics.gravity.y));
            Physics.gravity = gravity;
            Physics.IgnoreLayerCollision(3, 4, true);
            text.Append(" " + Physics.GetIgnoreLayerCollision(4, 3));
            Physics.IgnoreLayerCollision(3, 4, false);
            text.Append(" " + Physics.GetIgnoreLayerCollision(4, 3));
            return text.ToString();
        }

        public static string RigidbodyCalls(object target, object unused)
        {
            Rigidbody body = ((GameObject)target).GetComponent<Rigidbody>();
            StringBuilder text = new StringBuilder();
            body.interpolation = RigidbodyInterpolation.Extrapolate;
            text.Append(body.interpolation);
            body.sleepVelocity = 3.0f;
            text.Append(" " + PhysicsNumber(body.sleepVelocity));
            body.SetDensity(2.0f);
            text.Append(" " + PhysicsNumber(body.mass));
            body.constraints = RigidbodyConstraints.FreezePositionY;
            body.velocity = new Vector3(1.0f, 2.0f, 3.0f);
            text.Append(" " + PhysicsNumber(body.velocity.y) + " " + PhysicsNumber(body.velocity.z));
            body.constraints = RigidbodyConstraints.None;
            body.velocity = Vector3.zero;
            body.AddForce(new Vector3(3.0f, 0.0f, 0.0f), ForceMode.VelocityChange);
            text.Append(" " + (body.GetComponent<Collider>().attachedRigidbody == body));
            return text.ToString();
        }

        // The joint records through their properties: clamps, ordering and the
        // records as stored, on a hinge, a character, a configurable and a
        // spring joint of one body, the hinge connected to a second body.
        public static string JointCalls(object target, object other)
        {
            GameObject holder = (GameObject)target;
            Rigidbody second = ((GameObject)other).GetComponent<Rigidbody>();
            StringBuilder text = new StringBuilder();
            HingeJoint hinge = holder.GetComponent<HingeJoint>();
            hinge.connectedBody = second;
            text.Append(hinge.connectedBody == second);
            hinge.connectedBody = holder.GetComponent<Rigidbody>();
            text.Append(" " + (hinge.connectedBody == second));
            JointMotor motor = new JointMotor();
            motor.targetVelocity = -50.0f;
            motor.force = 7.0f;
            motor.freeSpin = true;
            hinge.motor = motor;
            hinge.useMotor = true;
            text.Append(" " + PhysicsNumber(hinge.motor.targetVelocity) + " " + PhysicsNumber(hinge.motor.force) + " " + hinge.motor.freeSpin + " " + hinge.useMotor);
            JointLimits limits = new JointLimits();
            limits.min = 30.0f;
            limits.max = -30.0f;
            hinge.limits = limits;
            text.Append(" " + PhysicsNumber(hinge.limits.min) + " " + PhysicsNumber(hinge.limits.max));
            text.Append(" " + float.IsPositiveInfinity(hinge.breakForce));
            hinge.anchor = new Vector3(0.0f, 2.0f, 0.0f);
            text.Append(" " + PhysicsNumber(hinge.anchor.y) + " " + PhysicsNumber(hinge.angle));

            CharacterJoint character = holder.GetComponent<CharacterJoint>();
            SoftJointLimit swing = new SoftJointLimit();
            swing.limit = 1.0f;
            character.swing1Limit = swing;
            character.projectionAngle = 270.0f;
            text.Append(" " + PhysicsNumber(character.swing1Limit.limit) + " " + PhysicsNumber(character.projectionAngle));

            ConfigurableJoint configurable = holder.GetComponent<ConfigurableJoint>();
            configurable.xMotion = ConfigurableJointMotion.Limited;
            configurable.angularZMotion = (ConfigurableJointMotion)3;
            configurable.targetRotation = new Quaternion(float.NaN, 0.0f, 0.0f, 1.0f);
            JointDrive drive = new JointDrive();
            drive.mode = JointDriveMode.Velocity;
            drive.positionDamper = -5.0f;
            drive.maximumForce = 50.0f;
            configurable.slerpDrive = drive;
            configurable.rotationDriveMode = RotationDriveMode.Slerp;
            text.Append(" " + configurable.xMotion + " " + (int)configurable.angularZMotion + " " + PhysicsNumber(configurable.targetRotation.w) + " " +
                        configurable.slerpDrive.mode + " " + PhysicsNumber(configurable.slerpDrive.positionDamper) + " " + configurable.rotationDriveMode);

            SpringJoint spring = holder.GetComponent<SpringJoint>();
            spring.minDistance = -1.0f;
            spring.spring = 12.5f;
            text.Append(" " + PhysicsNumber(spring.minDistance) + " " + PhysicsNumber(spring.spring) + " " + PhysicsNumber(spring.damper));
            return text.ToString();
        }

        // Convex before (false), the mesh taken, convex after.
        public static string TerrainColliderCalls(object target, object data)
        {
            TerrainCollider collider = (TerrainCollider)target;
            StringBuilder text = new StringBuilder();
            text.Append(collider.terrainData == null);
            collider.terrainData = (TerrainData)data;
            text.Append(" " + (collider.terrainData == (TerrainData)data));
            collider.terrainData = null;
            text.Append(" " + (collider.terrainData == null));
            collider.terrainData = (TerrainData)data;
            return text.ToString();
        }

        public static string MeshColliderCalls(object target, object mesh)
        {
            MeshCollider collider = (MeshCollider)target;
            StringBuilder text = new StringBuilder();
            text.Append(collider.convex);
            collider.convex = true;
            collider.sharedMesh = (Mesh)mesh;
            text.Append(" " + (collider.sharedMesh == (Mesh)mesh) + " " + collider.convex);
            return text.ToString();
        }

        public static string ColliderCalls(object target, object unused)
        {
            BoxCollider box = ((GameObject)target).GetComponent<BoxCollider>();
            StringBuilder text = new StringBuilder();
            text.Append(box.sharedMaterial == null);
            PhysicMaterial material = box.material;
            text.Append(" " + material.name + " " + (box.sharedMaterial == material) + " " + (box.material == material));
            Vector3 centre = box.bounds.center;
            RaycastHit hit;
            bool struck = box.Raycast(new Ray(centre + new Vector3(-5.0f, 0.0f, 0.0f), Vector3.right), out hit, float.PositiveInfinity);
            text.Append(" " + struck + " " + PhysicsNumber(hit.distance) + " " + (hit.collider == box));
            bool missed = box.Raycast(new Ray(centre + new Vector3(-5.0f, 50.0f, 0.0f), Vector3.right), out hit, 100.0f);
            text.Append(" " + missed + " " + (hit.collider == null));
            box.size = new Vector3(2.0f, 2.0f, 2.0f);
            text.Append(" " + PhysicsNumber(box.bounds.extents.x));
            box.size = Vector3.one;
            return text.ToString();
        }

        public static string WheelCalls(object target, object unused)
        {
            WheelCollider wheel = ((GameObject)target).GetComponent<WheelCollider>();
            StringBuilder text = new StringBuilder();
            wheel.mass = 0.0f;
            text.Append(PhysicsNumber(wheel.mass));
            wheel.steerAngle = 400.0f;
            text.Append(" " + PhysicsNumber(wheel.steerAngle));
            JointSpring spring = wheel.suspensionSpring;
            spring.spring = 20000.0f;
            wheel.suspensionSpring = spring;
            text.Append(" " + PhysicsNumber(wheel.suspensionSpring.spring) + " " + PhysicsNumber(wheel.suspensionSpring.targetPosition));
            text.Append(" " + PhysicsNumber(wheel.sidewaysFriction.asymptoteValue) + " " + PhysicsNumber(wheel.forwardFriction.extremumSlip));
            wheel.motorTorque = 100.0f;
            text.Append(" " + PhysicsNumber(wheel.motorTorque));
            WheelHit hit = new WheelHit();
            hit.force = 7.0f;
            text.Append(" " + wheel.GetGroundHit(out hit) + " " + wheel.isGrounded);
            Vector3 position;
            Quaternion rotation;
            wheel.GetWorldPose(out position, out rotation);
            text.Append(" " + PhysicsNumber(position.y) + " " + PhysicsNumber(wheel.sprungMass));
            wheel.center = new Vector3(0.0f, 0.25f, 0.0f);
            text.Append(" " + PhysicsNumber(wheel.center.y) + " " + PhysicsNumber(wheel.radius));
            return text.ToString();
        }

        public static string WheelGround(object target, object unused)
        {
            WheelCollider wheel = ((GameObject)target).GetComponent<WheelCollider>();
            WheelHit hit;
            bool found = wheel.GetGroundHit(out hit);
            return found + " " + wheel.isGrounded + " " + hit.collider.gameObject.name + " " + (hit.force > 0.0f) + " " +
                   PhysicsNumber(hit.normal.y) + " " + (wheel.rpm == 0.0f);
        }

        public static string ClothCalls(object target, object unused)
        {
            Cloth cloth = ((GameObject)target).GetComponent<Cloth>();
            StringBuilder text = new StringBuilder();
            cloth.solverFrequency = 0;
            text.Append(cloth.solverFrequency);
            cloth.stretchingStiffness = 1.5f;
            text.Append(" " + PhysicsNumber(cloth.stretchingStiffness));
            cloth.useContinuousCollision = 0.0f;
            cloth.useContinuousCollision = 0.5f;
            text.Append(" " + PhysicsNumber(cloth.useContinuousCollision));
            cloth.selfCollision = true;
            text.Append(" " + cloth.selfCollision);
            cloth.coefficients = new ClothSkinningCoefficient[1];
            text.Append(" " + cloth.coefficients.Length + " " + cloth.vertices.Length);
            cloth.externalAcceleration = new Vector3(0.0f, 2.0f, 0.0f);
            text.Append(" " + PhysicsNumber(cloth.externalAcceleration.y));
            SphereCollider sphere = ((GameObject)target).AddComponent<SphereCollider>();
            cloth.sphereColliders = new ClothSphereColliderPair[] { new ClothSphereColliderPair(sphere) };
            text.Append(" " + cloth.sphereColliders.Length + " " + (cloth.sphereColliders[0].first == sphere) + " " + (cloth.sphereColliders[0].second == null));
            cloth.capsuleColliders = new CapsuleCollider[] { null };
            text.Append(" " + cloth.capsuleColliders.Length + " " + (cloth.capsuleColliders[0] == null));
            try
            {
                cloth.sphereColliders = null;
            }
            catch (NullReferenceException e)
            {
                text.Append(" caught " + e.Message);
            }
            return text.ToString();
        }

        public static string MaterialCalls(object unused, object unused2)
        {
            PhysicMaterial material = new PhysicMaterial("Rubber");
            StringBuilder text = new StringBuilder();
            text.Append(material.name + " " + PhysicsNumber(material.dynamicFriction) + " " + PhysicsNumber(material.bounciness));
            material.frictionCombine = PhysicMaterialCombine.Multiply;
            material.bounceCombine = (PhysicMaterialCombine)7;
            text.Append(" " + material.frictionCombine + " " + material.bounceCombine);
            material.bounciness = 1.5f;
            text.Append(" " + PhysicsNumber(material.bounciness));
            material.dynamicFriction2 = 4.0f;
            text.Append(" " + PhysicsNumber(material.dynamicFriction2));
            Object.DestroyImmediate(material);
            return text.ToString();
        }
    }
}

namespace BindingProbes
{
    // Logs every hit its controller's moves report.
    public class ControllerHitLogger : MonoBehaviour
    {
        public static string log = "";

        void OnControllerColliderHit(ControllerColliderHit hit)
        {
            log += hit.collider.name + "@" + hit.normal.x.ToString(System.Globalization.CultureInfo.InvariantCulture) + "/" +
                   (hit.controller == GetComponent<CharacterController>()) + ";";
        }
    }

    public static partial class Calls
    {
        // Rays, casts, overlaps and a controller walking into a wall, from a script.
        public static string PhysicsQueries(object target, object unused)
        {
            GameObject walker = (GameObject)target;
            StringBuilder text = new StringBuilder();
            RaycastHit hit;
            Vector3 above = new Vector3(walker.transform.position.x, 40, 0);
            text.Append(Physics.Raycast(above, Vector3.down, out hit) + " " + hit.collider.name + " " +
                        hit.distance.ToString("F3", CultureInfo.InvariantCulture) + " " + hit.triangleIndex);
            text.Append(" " + Physics.Raycast(above, Vector3.zero));
            text.Append(" " + Physics.RaycastAll(new Ray(above, Vector3.down), 30.0f).Length);
            text.Append(" " + Physics.OverlapSphere(above, 0.1f).Length);
            text.Append(" " + Physics.CheckSphere(above - new Vector3(0, 20, 0), 0.1f));
            text.Append(" " + Physics.SphereCast(above + new Vector3(3, 0, 0), 0.5f, Vector3.down, out hit) + " " + PhysicsNumber(hit.distance));
            text.Append(" " + hit.textureCoord.x);

            CharacterController controller = walker.GetComponent<CharacterController>();
            controller.radius = 0.3f;
            walker.AddComponent(typeof(ControllerHitLogger));
            ControllerHitLogger.log = "";
            CollisionFlags flags = CollisionFlags.None;
            for (int i = 0; i < 10; ++i)
                flags = controller.Move(new Vector3(1.0f, -0.1f, 0));
            text.Append(" " + (int)flags + " " + controller.isGrounded + " " + PhysicsNumber(walker.transform.position.x));
            return text.ToString();
        }
    }
}
