using System;
using System.Globalization;
using System.Reflection;
using System.Text;
using VezodEngine;
using Object = VezodEngine.Object;

namespace BindingProbes
{
    public static partial class Calls
    {
        static string NavNumber(float value)
        {
            return value.ToString("0.00", CultureInfo.InvariantCulture);
        }

        static string NavVector(Vector3 v)
        {
            return "(" + NavNumber(v.x) + " " + NavNumber(v.y) + " " + NavNumber(v.z) + ")";
        }

        static string NavHit(bool found, NavMeshHit hit)
        {
            return found + " " + NavVector(hit.position) + " " + NavNumber(hit.distance) + " " + NavVector(hit.normal) + " " + hit.hit;
        }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        // A member the engine assembly keeps to itself, called as scripts of the
        // assembly call it; what it raises comes out unwrapped.
        static object CallHidden(Type type, string name, object target, params object[] arguments)
        {
            MethodInfo method = type.GetMethod(name, BindingFlags.NonPublic | BindingFlags.Public | BindingFlags.Static | BindingFlags.Instance);
            try
            {
                return method.Invoke(target, arguments);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        // The floor's wall at x 4..6, z 2..8: queries towards it and a path
        // around it, the corners in their three forms.
        public static string NavQueries(object unused, object unused2)
        {
            StringBuilder text = new StringBuilder();
            NavMeshHit hit;
            bool found = NavMesh.SamplePosition(new Vector3(3, 1, 5), out hit, 2.0f, NavMesh.AllAreas);
            text.Append("sample " + NavHit(found, hit));
            found = NavMesh.Raycast(new Vector3(3, 0, 5), new Vector3(7, 0, 5), out hit, NavMesh.AllAreas);
            text.Append(" | ray " + NavHit(found, hit));
            found = NavMesh.FindClosestEdge(new Vector3(3, 0, 5), out hit, NavMesh.AllAreas);
            text.Append(" | edge " + NavHit(found, hit));
            // No area in the mask: nothing found, the hit made invalid.
            found = NavMesh.SamplePosition(new Vector3(3, 1, 5), out hit, 2.0f, 0);
            text.Append(" | masked " + found + " " + hit.hit);

            NavMeshPath path = new NavMeshPath();
            text.Append(" | empty " + path.status + " " + path.corners.Length);
            found = NavMesh.CalculatePath(new Vector3(3, 0, 5), new Vector3(7, 0, 5), NavMesh.AllAreas, path);
            text.Append(" | path " + found + " " + path.status);
            foreach (Vector3 corner in path.corners)
                text.Append(" " + NavVector(corner));
            Vector3[] two = new Vector3[2];
            text.Append(" | two " + path.GetCornersNonAlloc(two) + " " + NavVector(two[1]));
            text.Append(" | null " + Raised(() => path.GetCornersNonAlloc(null)));
            path.ClearCorners();
            text.Append(" | cleared " + path.corners.Length);
            return text.ToString();
        }

        // The area calls of the two names; a name lookup.
        public static string NavAreas(object target, object unused)
        {
            NavMeshAgent agent = ((GameObject)target).GetComponent<NavMeshAgent>();
            StringBuilder text = new StringBuilder();
            NavMesh.SetAreaCost(3, 4.5f);
            text.Append(NavNumber(NavMesh.GetLayerCost(3)) + " " + NavNumber(NavMesh.GetAreaCost(3)));
            NavMesh.SetLayerCost(3, 1.5f);
            text.Append(" " + NavNumber(NavMesh.GetAreaCost(3)) + " " + NavMesh.GetAreaFromName("Jump") + " " + NavMesh.GetNavMeshLayerFromName("Not Walkable"));
            agent.SetLayerCost(5, 7.0f);
            text.Append(" " + NavNumber(agent.GetAreaCost(5)));
            agent.SetAreaCost(5, 2.0f);
            text.Append(" " + NavNumber(agent.GetLayerCost(5)));
            agent.walkableMask = 6;
            text.Append(" " + agent.areaMask);
            return text.ToString();
        }

        // The path object's life: calls after DestroyNavMeshPath raise, a second
        // destroy does nothing; null paths raise "(null)" before the agent is
        // looked at, the agent's own calls on a destroyed agent raise empty.
        public static string NavPaths(object target, object unused)
        {
            NavMeshAgent agent = ((GameObject)target).GetComponent<NavMeshAgent>();
            StringBuilder text = new StringBuilder();
            text.Append(Raised(() => agent.SetPath(null)));
            text.Append(" | " + Raised(() => agent.CopyPathTo(null)));
            text.Append(" | " + Raised(() => CallHidden(typeof(NavMeshAgent), "CalculatePathInternal", agent, new Vector3(1, 0, 1), null)));
            text.Append(" | " + Raised(() => CallHidden(typeof(NavMesh), "CalculatePathInternal", null, new Vector3(1, 0, 1), new Vector3(2, 0, 1), NavMesh.AllAreas, null)));
            NavMeshPath path = new NavMeshPath();
            text.Append(" | agent " + agent.CalculatePath(new Vector3(7, 0, 1), path) + " " + path.corners.Length);
            path.DestroyNavMeshPath();
            path.DestroyNavMeshPath();
            text.Append(" | gone " + Raised(() => path.ClearCorners()));
            text.Append(" | " + Raised(() => { NavMeshPathStatus s = path.status; }));
            text.Append(" | " + Raised(() => path.GetCornersNonAlloc(new Vector3[1])));
            text.Append(" | " + Raised(() => agent.SetPath(path)));
            Object.DestroyImmediate(agent);
            text.Append(" | destroyed " + Raised(() => agent.SetPath(null)));
            text.Append(" | " + Raised(() => CallHidden(typeof(NavMeshAgent), "CalculatePathInternal", agent, new Vector3(1, 0, 1), null)));
            text.Append(" | " + Raised(() => agent.SetPath(new NavMeshPath())));
            text.Append(" | " + Raised(() => { float s = agent.speed; }));
            return text.ToString();
        }

        // Members that are more than a stored value.
        public static string NavComponents(object agentObject, object linkObject)
        {
            NavMeshAgent agent = ((GameObject)agentObject).GetComponent<NavMeshAgent>();
            NavMeshObstacle obstacle = ((GameObject)agentObject).GetComponent<NavMeshObstacle>();
            OffMeshLink link = ((GameObject)linkObject).GetComponent<OffMeshLink>();
            StringBuilder text = new StringBuilder();
            agent.speed = -3.0f;
            agent.avoidancePriority = 120;
            agent.updatePosition = false;
            agent.obstacleAvoidanceType = ObstacleAvoidanceType.LowQualityObstacleAvoidance;
            text.Append(NavNumber(agent.speed) + " " + agent.avoidancePriority + " " + agent.updatePosition + " " + agent.updateRotation + " " +
                        agent.obstacleAvoidanceType + " " + agent.isOnNavMesh);
            obstacle.size = new Vector3(2, 4, 6);
            text.Append(" | " + NavVector(obstacle.size) + " " + NavNumber(obstacle.height) + " " + NavNumber(obstacle.radius));
            obstacle.shape = NavMeshObstacleShape.Capsule;
            obstacle.carving = true;
            text.Append(" " + obstacle.shape + " " + obstacle.carving + " " + NavVector(obstacle.center));
            link.area = 2;
            link.costOverride = 3.0f;
            text.Append(" | " + link.navMeshLayer + " " + NavNumber(link.costOverride) + " " + link.activated + " " + link.occupied);
            text.Append(" " + (link.startTransform != null ? link.startTransform.name : "none"));
            return text.ToString();
        }

        public static string NavLinkLookup(object first, object second)
        {
            int linkID = ((OffMeshLink)first).GetInstanceID();
            int transformID = ((Transform)second).GetInstanceID();
            Func<int, object> lookup = id => CallHidden(typeof(OffMeshLinkData), "GetOffMeshLinkInternal", null, id);
            return (lookup(linkID) == first) + " " + (lookup(transformID) == null) + " " + (lookup(0) == null) + " " +
                   (lookup(123456789) == null) + " " + (new OffMeshLinkData().offMeshLink == null);
        }

        public static string NavLinkEnds(object first, object second)
        {
            OffMeshLink link = (OffMeshLink)first;
            link.startTransform = link.startTransform;
            link.endTransform = (Transform)second;
            return link.endTransform.name;
        }

        public static string NavTriangulation(object unused, object unused2)
        {
            NavMeshTriangulation triangulation = NavMesh.CalculateTriangulation();
            Vector3[] vertices;
            int[] indices;
            NavMesh.Triangulate(out vertices, out indices);
            return triangulation.vertices.Length + " " + triangulation.indices.Length + " " + triangulation.areas.Length + " " +
                   vertices.Length + " " + indices.Length;
        }
    }
}
