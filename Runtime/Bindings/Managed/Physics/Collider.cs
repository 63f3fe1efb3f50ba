namespace VezodEngine
{
    public partial class Collider : Component
    {
        public bool Raycast(Ray ray, out RaycastHit hitInfo, float maxDistance)
        {
            return Internal_Raycast(this, ray, out hitInfo, maxDistance);
        }
    }
}
