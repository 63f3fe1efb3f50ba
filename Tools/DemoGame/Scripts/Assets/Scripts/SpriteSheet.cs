using System;
using VezodEngine;

namespace Demo
{
    // The demo's sprites in a picture of their own ("-sprites", taken after the
    // scene's screenshot, see Snapshot), all made at start from the warning
    // texture (64 x 64, clear around a yellow triangle) at 100 pixels per unit
    // and drawn through the board's own orthographic camera (a child kept
    // inactive until then, 1.2 units half high over the 240 rows: one texel a
    // pixel). Across the top, centred 0.5 above the camera's centre: the whole
    // rectangle as a quad at x -0.96, the same rectangle as a tight mesh at 0
    // (its triangles cover every texel the quad shows, so both look alike) and
    // the quad again tinted at 0.96. Below them a sheet of 40 sprites of the
    // rectangle (24, 8, 16, 16), a yellow square with the mark's dot and the
    // foot of its stroke, in ten columns 0.24 apart from x -1.08 and four rows
    // 0.24 apart from y -0.2 down, each with a tint of its own, all drawn in one
    // dynamic batch (one material and texture). Every sprite is on layer 12,
    // inactive but for the picture; every edge falls on a pixel edge.
    public class SpriteSheet : MonoBehaviour
    {
        public const int kLayer = 12;
        public const int kColumns = 10;
        public const int kRows = 4;
        public static readonly Color kTint = new Color(1.0f, 0.5f, 0.25f, 1.0f);
        GameObject m_Eye;
        GameObject m_Board;

        // The tint of the sheet's sprite in a column and a row: whole bytes.
        public static Color SheetTint(int column, int row)
        {
            return new Color((255 - 12 * column) / 255.0f, (255 - 40 * row) / 255.0f, (100 + 15 * column) / 255.0f, 1.0f);
        }

        GameObject Add(string name, Sprite sprite, float x, float y, Color tint)
        {
            GameObject part = new GameObject(name);
            part.layer = kLayer;
            part.transform.SetParent(m_Board.transform, false);
            part.transform.localPosition = new Vector3(x, y, 0.0f);
            SpriteRenderer spriteRenderer = part.AddComponent<SpriteRenderer>();
            spriteRenderer.sprite = sprite;
            spriteRenderer.color = tint;
            return part;
        }

        void Start()
        {
            if (transform.childCount == 0)
                return;
            m_Eye = transform.GetChild(0).gameObject;
            Texture2D texture = Resources.Load<Texture2D>("Textures/Warning");
            if (texture == null)
            {
                Console.WriteLine("Demo: the sprite sheet lacks the warning texture");
                return;
            }
            m_Board = new GameObject("SpriteBoard");
            m_Board.transform.SetParent(transform, false);
            Rect whole = new Rect(0, 0, texture.width, texture.height);
            Vector2 centre = new Vector2(0.5f, 0.5f);
            Sprite quad = Sprite.Create(texture, whole, centre, 100.0f, 0, SpriteMeshType.FullRect);
            Sprite tight = Sprite.Create(texture, whole, centre, 100.0f, 0, SpriteMeshType.Tight);
            Sprite tile = Sprite.Create(texture, new Rect(24, 8, 16, 16), centre, 100.0f, 0, SpriteMeshType.FullRect);
            Add("SpriteQuad", quad, -0.96f, 0.5f, Color.white);
            Add("SpriteTight", tight, 0.0f, 0.5f, Color.white);
            Add("SpriteTinted", quad, 0.96f, 0.5f, kTint);
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column)
                    Add("SpriteTile" + (row * kColumns + column), tile, -1.08f + 0.24f * column, -0.2f - 0.24f * row, SheetTint(column, row));
            m_Board.SetActive(false);
            Console.WriteLine("Demo: the sprite sheet holds a quad and a tight sprite of " + tight.rect.width + " x " + tight.rect.height +
                              " texels (" + tight.vertices.Length + " and " + quad.vertices.Length + " vertices), a tinted one and " +
                              kRows * kColumns + " of " + tile.rect.width + " x " + tile.rect.height + " texels, " + tile.triangles.Length +
                              " indices each");

            Snapshot.Picture picture = new Snapshot.Picture();
            picture.Suffix = "-sprites";
            picture.Show = () => Show(true);
            picture.Hide = () => Show(false);
            picture.Line = (frame, file) => "Sprites: the sprite sheet through its own camera, frame " + frame + ", into " + file;
            Snapshot.AddPicture(picture);
        }

        void Show(bool shown)
        {
            m_Eye.SetActive(shown);
            m_Board.SetActive(shown);
        }
    }
}
