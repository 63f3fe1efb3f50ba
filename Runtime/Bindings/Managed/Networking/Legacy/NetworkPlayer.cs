namespace VezodEngine
{
    // A peer of the session by its player ID: 0 is the server, clients count
    // from 1.
    public partial struct NetworkPlayer
    {
        internal int index;

        public NetworkPlayer(int playerIndex)
        {
            index = playerIndex;
        }

        public static bool operator ==(NetworkPlayer lhs, NetworkPlayer rhs)
        {
            return lhs.index == rhs.index;
        }

        public static bool operator !=(NetworkPlayer lhs, NetworkPlayer rhs)
        {
            return lhs.index != rhs.index;
        }

        public override bool Equals(object other)
        {
            return other is NetworkPlayer && ((NetworkPlayer)other).index == index;
        }

        public override int GetHashCode()
        {
            return index.GetHashCode();
        }

        public override string ToString()
        {
            return index.ToString();
        }
    }
}
