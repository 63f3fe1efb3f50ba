namespace VezodEngine
{
    // The rig an Animator maps animation onto: a skeleton of Transform paths
    // and, for a humanoid, its human.
    public sealed partial class Avatar : Object
    {
        private Avatar()
        {
        }

        public Quaternion GetPreRotation(int humanId) { Quaternion value; GetPreRotation(humanId, out value); return value; }
        public Quaternion GetPostRotation(int humanId) { Quaternion value; GetPostRotation(humanId, out value); return value; }
        public Vector3 GetLimitSign(int humanId) { Vector3 value; GetLimitSign(humanId, out value); return value; }
    }
}

namespace VezodEngine
{
    // Builds avatars of a hierarchy at run time: a humanoid from a
    // description, or a generic one with an optional root-motion bone.
    public sealed partial class AvatarBuilder
    {
        public static Avatar BuildHumanAvatar(GameObject go, HumanDescription humanDescription)
        {
            return BuildHumanAvatarMono(go, humanDescription);
        }
    }
}
