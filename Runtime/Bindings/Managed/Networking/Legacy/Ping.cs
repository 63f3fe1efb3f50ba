namespace VezodEngine
{
    // An ICMP echo of an address, run on the network manager's ping thread one
    // after another: isDone once the answer came (or did not within a
    // second), time in milliseconds (-1 without an answer).
    public sealed partial class Ping
    {
        ~Ping()
        {
            DestroyPing();
        }
    }
}
