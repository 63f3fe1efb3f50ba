namespace VezodEngine
{
    // The component that makes a game object take part in the session: its view
    // ID, group and observed component, and the remote procedure calls of the
    // scripts beside it.
    public partial class NetworkView
    {
        // Calls the method marked RPC of that name on the scripts of this view's
        // game object on the peers the mode names.
        public void RPC(string name, RPCMode mode, params object[] args)
        {
            Internal_RPC(name, (int)mode, args);
        }

        // The same for one player only.
        public void RPC(string name, NetworkPlayer target, params object[] args)
        {
            Internal_RPC_Target(name, target.index, args);
        }

        public NetworkViewID viewID
        {
            get
            {
                NetworkViewID id;
                Internal_GetViewID(out id);
                return id;
            }
            set { Internal_SetViewID(value); }
        }

        public bool isMine
        {
            get { return viewID.isMine; }
        }

        public NetworkPlayer owner
        {
            get { return viewID.owner; }
        }

        // Whether the player receives this view's state.
        public bool SetScope(NetworkPlayer player, bool relevant)
        {
            return SetScope(player.index, relevant);
        }
    }
}
