using System.Collections;

namespace VezodEngine
{
    // The hierarchy node of a game object: local and world pose, parent and children.
    public partial class Transform : Component, IEnumerable
    {
        public Transform parent
        {
            get { return parentInternal; }
            set { parentInternal = value; }
        }

        public void SetParent(Transform parent)
        {
            SetParent(parent, true);
        }

        public void Translate(Vector3 translation)
        {
            Translate(translation, Space.Self);
        }

        public void Translate(Vector3 translation, Space relativeTo)
        {
            if (relativeTo == Space.World)
                position = position + translation;
            else
                position = position + TransformDirection(translation);
        }

        public void Translate(float x, float y, float z)
        {
            Translate(new Vector3(x, y, z), Space.Self);
        }

        // Degrees about the axis (local unless relativeTo is World).
        public void Rotate(Vector3 axis, float angle)
        {
            Rotate(axis, angle, Space.Self);
        }

        public void Rotate(Vector3 axis, float angle, Space relativeTo)
        {
            if (relativeTo == Space.Self)
                RotateAroundInternal(TransformDirection(axis), angle * Mathf.Deg2Rad);
            else
                RotateAroundInternal(axis, angle * Mathf.Deg2Rad);
        }

        public void LookAt(Transform target)
        {
            if (target != null)
                LookAt(target.position, Vector3.up);
        }

        public void LookAt(Vector3 worldPosition)
        {
            LookAt(worldPosition, Vector3.up);
        }

        public Vector3 forward
        {
            get { return TransformDirection(Vector3.forward); }
        }

        public Vector3 right
        {
            get { return TransformDirection(Vector3.right); }
        }

        public Vector3 up
        {
            get { return TransformDirection(Vector3.up); }
        }

        public IEnumerator GetEnumerator()
        {
            return new Enumerator(this);
        }

        sealed class Enumerator : IEnumerator
        {
            readonly Transform m_Outer;
            int m_Current = -1;

            internal Enumerator(Transform outer)
            {
                m_Outer = outer;
            }

            public object Current
            {
                get { return m_Outer.GetChild(m_Current); }
            }

            public bool MoveNext()
            {
                return ++m_Current < m_Outer.childCount;
            }

            public void Reset()
            {
                m_Current = -1;
            }
        }
    }
}
