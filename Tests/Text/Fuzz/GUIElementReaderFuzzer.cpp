// Reads arbitrary bytes as the stored fields of a legacy screen element (a
// GUIText or a GUITexture) through the classes' own transfers on the real
// object model, in either byte order, then uses the element as a camera's
// layer does: it awakes, lays its text out with a dynamic font over DejaVu
// Sans (glyphs rendered by FreeType into the font's texture), gives its screen
// rectangle for a camera rectangle and answers hit tests at the rectangle's
// corners and centre. Whatever the bytes, the reads stay inside them (an
// allocation of exactly their size), a text's mesh holds at most four
// vertices a character and four more, and an element read once writes and
// reads back to the same bytes.
//
// Input: a header byte (bit 0 chooses the class, bit 3 the byte order, bit 4
// cuts the record at the input's end), then bytes laid over the class's own
// stored fields, which start after the component base's fields; an input
// longer than the fields runs past them. A stored font or texture reference
// that names nothing leaves the element on the harness's font and texture.
// Each class's own record in both byte orders goes to VEZOD_FUZZ_SEED_DIR as a
// seed when it is set.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"
#include "Tools/TextDump/TextKit.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::GUIText;
using EngineFuzz::Check;

namespace
{
struct Elements
{
    Vezod::GameObject* object = nullptr;
    GUIText* text = nullptr;
    GUITexture* texture = nullptr;
    Font* font = nullptr;
    Texture2D* image = nullptr;
    std::vector<uint8_t> defaults[2][2];
    size_t base[2] = {};
};
Elements s_Elements;

Object& Element(int which)
{
    return which == 0 ? static_cast<Object&>(*s_Elements.text) : static_cast<Object&>(*s_Elements.texture);
}

void Build()
{
    EngineFuzz::SetName("FuzzGUIElementReaders");
    EngineFuzz::StartEngine(true);
    EnsureTextEngine();
    Elements& e = s_Elements;
    std::string bytes;
    if (!ReadWholeFile(kDejaVuSansPath, bytes))
        EngineFuzz::Fail("DejaVu Sans could not be read");
    std::vector<int> objects;
    e.font = MakeDynamicFontObject(bytes, 16, 0, objects);
    Check(e.font != nullptr, "the font could not be made");
    e.image = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    e.image->Reset();
    e.image->InitTexture(8, 4, kTexFormatRGBA32, 0, 1);
    e.image->AwakeFromLoad(kDefaultAwakeFromLoad);

    e.object = CreateGameObject("elements", "Transform", nullptr);
    Transform& transform = *static_cast<Transform*>(e.object->QueryComponentTransform());
    transform.SetPosition(Vector3f(0.5f, 0.25f, 1.0f));
    transform.SetLocalScale(Vector3f(0.2f, 0.1f, 1.0f));
    e.text = static_cast<GUIText*>(AddComponent(*e.object, "GUIText", nullptr));
    Vezod::GameObject* second = CreateGameObject("texture", "Transform", nullptr);
    static_cast<Transform*>(second->QueryComponentTransform())->SetPosition(Vector3f(0.25f, 0.75f, 0.0f));
    e.texture = static_cast<GUITexture*>(AddComponent(*second, "GUITexture", nullptr));
    Check(e.text != nullptr && e.texture != nullptr, "the elements could not be added");
    e.text->SetFont(PPtr<Font>(e.font));
    e.text->SetText("Score 10\n<b>Lives</b> 3");
    e.texture->SetTexture(e.image);
    for (int which = 0; which < 2; ++which)
    {
        e.defaults[which][0] = WriteStreamed<false>(Element(which));
        e.defaults[which][1] = WriteStreamed<true>(Element(which));
        e.base[which] = EngineFuzz::ComponentBaseBytes(Element(which));
    }
}

void UseElement(int which)
{
    Elements& e = s_Elements;
    GUIElement& element = which == 0 ? static_cast<GUIElement&>(*e.text) : static_cast<GUIElement&>(*e.texture);
    element.AwakeFromLoad(kDefaultAwakeFromLoad);
    if (which == 0)
    {
        if (e.text->GetFont() == nullptr)
            e.text->SetFont(PPtr<Font>(e.font));
        // The layout the element draws with: four corners a character and
        // four more.
        UTF16String text(e.text->GetText().c_str());
        TextRenderingPrivate::TextMeshGenerator* generator = TextRenderingPrivate::TextMeshGenerator::Get(
            text, e.text->GetFont(), static_cast<TextAnchor>(e.text->GetAnchor()), static_cast<TextAlignment>(e.text->GetAlignment()),
            0.0f, e.text->GetTabSize(), e.text->GetLineSpacing(), e.text->GetRichText(), e.text->GetPixelCorrect(), e.text->GetColor(), 1.0f,
            e.text->GetFontSize(), e.text->GetFontStyle());
        if (generator != nullptr && generator->GetMesh() != nullptr)
            Check(generator->GetMesh()->GetVertexCount() <= 4 * static_cast<size_t>(text.length) + 4, "the text's mesh holds too many vertices");
    }
    else if (e.texture->GetTexture() == nullptr)
        e.texture->SetTexture(e.image);
    const Rectf camera(0, 0, 640, 480);
    const Rectf rect = element.GetScreenRect(camera);
    // A text's height is turned the right way up (a stored NaN spacing or
    // offset leaves it NaN, which hits nothing).
    if (which == 0 && std::isfinite(rect.height))
        Check(rect.height >= 0, "a text's screen rectangle is turned over");
    const Vector2f points[] = {Vector2f(rect.x, rect.y), Vector2f(rect.x + rect.width, rect.y + rect.height),
                               Vector2f(rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f), Vector2f(320, 240)};
    for (const Vector2f& point : points)
        (void)element.HitTest(point, camera);
}

template<bool kSwap>
void ReadOne(int which, const uint8_t* data, size_t size, bool cut)
{
    Elements& e = s_Elements;
    Object& element = Element(which);
    const std::vector<uint8_t>& defaults = e.defaults[which][kSwap ? 1 : 0];
    const ReadResult read = ReadStreamed<kSwap>(element, EngineFuzz::Overlay(defaults, e.base[which], data, size, cut));
    if (!read.outOfBounds)
        EngineFuzz::CheckWritesBackWhole<kSwap>(element);
    UseElement(which);
    // The next input starts from the element as made.
    Check(!ReadStreamed<kSwap>(element, defaults).outOfBounds, "an element's own record reads out of bounds");
    TextRenderingPrivate::TextMeshGenerator::Flush();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Build();
    if (const char* folder = std::getenv("VEZOD_FUZZ_SEED_DIR"))
        for (int which = 0; which < 2; ++which)
            for (int swap = 0; swap < 2; ++swap)
                EngineFuzz::WriteSeed(folder, "seed-" + std::to_string(which) + "-" + std::to_string(swap),
                                      static_cast<uint8_t>(which | (swap << 3)), s_Elements.defaults[which][swap], s_Elements.base[which]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t header = data[0];
    const int which = header & 1;
    if ((header & 8) != 0)
        ReadOne<true>(which, data + 1, size - 1, (header & 16) != 0);
    else
        ReadOne<false>(which, data + 1, size - 1, (header & 16) != 0);
    return 0;
}
