// GUIText (class 132) stays registered by name only until the on-screen text
// element lands with the legacy GUI elements: the class table knows it, nothing
// produces it, and its script calls raise.
namespace TextRenderingPrivate
{
void RegisterClass_GUIText() {}
}
