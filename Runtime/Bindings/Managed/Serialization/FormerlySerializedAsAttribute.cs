using System;

namespace VezodEngine.Serialization
{
    // The name a field was stored under before it was renamed.
    [AttributeUsage(AttributeTargets.Field, AllowMultiple = true, Inherited = false)]
    public class FormerlySerializedAsAttribute : Attribute
    {
        string m_OldName;

        public FormerlySerializedAsAttribute(string oldName)
        {
            m_OldName = oldName;
        }

        public string oldName
        {
            get { return m_OldName; }
        }
    }
}
