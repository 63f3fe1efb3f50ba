using System;
using VezodEngine;

namespace Demo
{
    // On the navigation yard: sends the two agents to the flag across from
    // theirs and logs, for each, its first frame on the off-mesh link and its
    // arrival (no path pending, nothing left to go). Its picture ("-navigation",
    // taken after the scene's screenshot, see Snapshot) shows the yard from
    // above through its own camera, a child kept inactive until then, from
    // frame kPictureFrame; the picture's frame goes to the log with both
    // agents' positions, which the player test holds against vezod-crowd-sim.
    public class NavigationYard : MonoBehaviour
    {
        public const int kPictureFrame = 60;
        static readonly string[] s_Agents = { "AgentOne", "AgentTwo" };
        static readonly string[] s_Targets = { "FlagEast", "FlagWest" };
        NavMeshAgent[] m_Agents = new NavMeshAgent[2];
        bool[] m_Linked = new bool[2];
        bool[] m_Arrived = new bool[2];
        GameObject m_Eye;

        static void Log(string text)
        {
            Console.WriteLine("Demo: " + text);
        }

        static string Place(Vector3 p)
        {
            return "(" + p.x.ToString("F3") + " " + p.y.ToString("F3") + " " + p.z.ToString("F3") + ")";
        }

        void Start()
        {
            for (int i = 0; i < 2; ++i)
            {
                GameObject agent = GameObject.Find(s_Agents[i]);
                GameObject target = GameObject.Find(s_Targets[i]);
                m_Agents[i] = agent != null ? agent.GetComponent<NavMeshAgent>() : null;
                if (m_Agents[i] == null || target == null)
                {
                    Log("the navigation yard lacks " + s_Agents[i] + " or " + s_Targets[i]);
                    continue;
                }
                bool sent = m_Agents[i].SetDestination(target.transform.position);
                Log("agent " + (i + 1) + " on the mesh " + m_Agents[i].isOnNavMesh + " sets off for " + s_Targets[i] + ": " + sent);
            }
            if (transform.childCount == 0)
                return;
            m_Eye = transform.GetChild(0).gameObject;
            Snapshot.Picture picture = new Snapshot.Picture();
            picture.Suffix = "-navigation";
            // Shown the frame before its frame, taken in it.
            picture.Ready = () => Time.frameCount >= kPictureFrame - 1;
            picture.Show = () => m_Eye.SetActive(true);
            picture.Hide = () => m_Eye.SetActive(false);
            picture.Line = (frame, file) => "Navigation: screenshot of the yard from above, frame " + frame + ", agents at " +
                                            Place(m_Agents[0].transform.position) + " " + Place(m_Agents[1].transform.position) + ", into " + file;
            Snapshot.AddPicture(picture);
        }

        void Update()
        {
            for (int i = 0; i < 2; ++i)
            {
                NavMeshAgent agent = m_Agents[i];
                if (agent == null)
                    continue;
                if (!m_Linked[i] && agent.isOnOffMeshLink)
                {
                    m_Linked[i] = true;
                    OffMeshLinkData link = agent.currentOffMeshLinkData;
                    Log("agent " + (i + 1) + " takes the off-mesh link of " + (link.offMeshLink != null ? link.offMeshLink.name : "none") + " from x = " +
                        link.startPos.x.ToString("F1") + " to x = " + link.endPos.x.ToString("F1") + " in frame " + Time.frameCount);
                }
                if (!m_Arrived[i] && !agent.pathPending && agent.remainingDistance < 0.005f)
                {
                    m_Arrived[i] = true;
                    Log("agent " + (i + 1) + " arrived, remaining " + agent.remainingDistance.ToString("F2"));
                }
            }
        }
    }
}
