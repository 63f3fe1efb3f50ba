using System;
using VezodEngine;

namespace Demo
{
    // On the terrain's own camera, which sees only the terrain's layer and is
    // stored off: the scene's screenshot queue (Snapshot) takes a picture of
    // its own with it alone, into a file named after the screenshot's with
    // "-terrain" added.
    public class TerrainShot : MonoBehaviour
    {
        void Start()
        {
            Camera own = GetComponent<Camera>();
            Console.WriteLine("Demo: the terrain's own camera is " + (own.enabled ? "on" : "off") + ", culls layer mask " + own.cullingMask +
                              " and waits for its shot");
            Snapshot.Picture shot = new Snapshot.Picture();
            shot.Suffix = "-terrain";
            shot.Show = () => own.enabled = true;
            shot.Hide = () => own.enabled = false;
            shot.Line = (frame, file) => "Snapshot: terrain screenshot, frame " + frame + ", into " + file;
            Snapshot.AddPicture(shot);
        }
    }
}
