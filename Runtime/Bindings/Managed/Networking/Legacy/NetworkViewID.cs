namespace VezodEngine
{
    // The name of a networked object on every peer: a scene ID with its level
    // prefix, or an ID allocated at run time. The fields are the engine's, in its
    // order.
    public partial struct NetworkViewID
    {
        int m_LevelPrefix;
        int m_ID;
        int m_Type;

        // Whether this peer allocated the ID.
        public bool isMine
        {
            get { return Internal_IsMine(this); }
        }

        // The player that allocated the ID.
        public NetworkPlayer owner
        {
            get
            {
                int player;
                Internal_GetOwner(this, out player);
                return new NetworkPlayer(player);
            }
        }

        public static bool operator ==(NetworkViewID lhs, NetworkViewID rhs)
        {
            return Internal_Compare(lhs, rhs);
        }

        public static bool operator !=(NetworkViewID lhs, NetworkViewID rhs)
        {
            return !Internal_Compare(lhs, rhs);
        }

        public override bool Equals(object other)
        {
            return other is NetworkViewID && Internal_Compare(this, (NetworkViewID)other);
        }

        public override int GetHashCode()
        {
            return m_ID ^ m_LevelPrefix ^ (m_Type << 30);
        }

        public override string ToString()
        {
            return Internal_GetString(this);
        }
    }
}
