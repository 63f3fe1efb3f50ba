namespace VezodEngine
{
    // How a cursor image is shown, in the engine's numbering.
    public enum CursorMode
    {
        Auto = 0,
        ForceSoftware = 1
    }

    // How the cursor is held to the window, in the engine's numbering.
    public enum CursorLockMode
    {
        None = 0,
        Locked = 1,
        Confined = 2
    }
}
