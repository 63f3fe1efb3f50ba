namespace VezodEngine
{
    // A spring of the physics components: strength, damper rate and the
    // position it pulls towards.
    public struct JointSpring
    {
        public float spring;
        public float damper;
        public float targetPosition;
    }
}
