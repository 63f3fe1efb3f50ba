using System;
using VezodEngine;

namespace Demo
{
    // A sprite made at start from the warning texture (64 x 64, clear around a
    // yellow triangle), drawn on a quad by a sprite renderer the script adds,
    // one texel a pixel under the badge camera. The same rectangle made as a
    // tight mesh follows the triangle's alpha instead; only its counts are
    // logged.
    public class Badge : MonoBehaviour
    {
        void Start()
        {
            Texture2D texture = Resources.Load<Texture2D>("Textures/Warning");
            Rect rect = new Rect(0, 0, texture.width, texture.height);
            Vector2 centre = new Vector2(0.5f, 0.5f);
            Sprite quad = Sprite.Create(texture, rect, centre, 100.0f, 0, SpriteMeshType.FullRect);
            Console.WriteLine("Demo: sprite " + quad.rect.width + " x " + quad.rect.height + " at " + quad.pixelsPerUnit +
                              " pixels per unit, " + quad.vertices.Length + " vertices, " + quad.triangles.Length + " indices");
            Sprite tight = Sprite.Create(texture, rect, centre, 100.0f, 0, SpriteMeshType.Tight);
            Console.WriteLine("Demo: the tight sprite of the same rectangle has " + tight.vertices.Length + " vertices, " +
                              tight.triangles.Length + " indices");
            SpriteRenderer spriteRenderer = gameObject.AddComponent<SpriteRenderer>();
            spriteRenderer.sprite = quad;
        }
    }
}
