using System;

namespace VezodEngine
{
    // The navigation components; their members arrive with the navigation
    // module's internal calls (the generated part) and the wrappers here.
    public enum ObstacleAvoidanceType
    {
        NoObstacleAvoidance = 0,
        LowQualityObstacleAvoidance = 1,
        MedQualityObstacleAvoidance = 2,
        GoodQualityObstacleAvoidance = 3,
        HighQualityObstacleAvoidance = 4
    }

    public enum NavMeshObstacleShape
    {
        Capsule = 0,
        Box = 1
    }

    public enum OffMeshLinkType
    {
        LinkTypeManual = 0,
        LinkTypeDropDown = 1,
        LinkTypeJumpAcross = 2
    }

    public sealed partial class NavMeshAgent : Behaviour
    {
        public void Stop()
        {
            StopInternal();
        }

        public bool CalculatePath(Vector3 targetPosition, NavMeshPath path)
        {
            if (path == null)
                throw new NullReferenceException("(null)");
            path.ClearCorners();
            return CalculatePathInternal(targetPosition, path);
        }

        // A copy of the agent's current path; setting it gives the agent a copy.
        public NavMeshPath path
        {
            get
            {
                NavMeshPath result = new NavMeshPath();
                CopyPathTo(result);
                return result;
            }
            set
            {
                if (value == null)
                    throw new NullReferenceException();
                SetPath(value);
            }
        }

        public OffMeshLinkData currentOffMeshLinkData
        {
            get { OffMeshLinkData value; GetCurrentOffMeshLinkDataInternal(out value); return value; }
        }

        public OffMeshLinkData nextOffMeshLinkData
        {
            get { OffMeshLinkData value; GetNextOffMeshLinkDataInternal(out value); return value; }
        }
    }

    public sealed partial class NavMeshObstacle : Behaviour
    {
    }

    public sealed partial class OffMeshLink : Behaviour
    {
    }

    // An off-mesh link as an agent sees it, by value. The engine fills its
    // fields; scripts only read them.
    public partial struct OffMeshLinkData
    {
#pragma warning disable 0649
        int m_Valid;
        int m_Activated;
        int m_InstanceID;
        OffMeshLinkType m_LinkType;
        Vector3 m_StartPos;
        Vector3 m_EndPos;
#pragma warning restore 0649

        public bool valid { get { return m_Valid != 0; } }
        public bool activated { get { return m_Activated != 0; } }
        public OffMeshLinkType linkType { get { return m_LinkType; } }
        public Vector3 startPos { get { return m_StartPos; } }
        public Vector3 endPos { get { return m_EndPos; } }
        // The component of a link placed by a component; null for a baked link.
        public OffMeshLink offMeshLink { get { return GetOffMeshLinkInternal(m_InstanceID); } }
    }
}
