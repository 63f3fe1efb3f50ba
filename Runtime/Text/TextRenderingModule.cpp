// The text module "TextRendering": its classes, its internal calls, the text
// interface other modules reach the text mesh cache through, and the hooks that
// tie the cache and the fonts to the frame, scene loads and the device.
#include "Runtime/Text/TextRenderingModule.h"

#include <new>

#include "Runtime/Text/Generated/ExportTextRenderingBindings.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Startup/ModuleManager.h"
#include "Runtime/Core/Startup/PlayerLoopCallbacks.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
void RegisterClass_Font();
void RegisterClass_GUIText();
void RegisterClass_TextMesh();
}

namespace
{
using TextRenderingPrivate::TextMeshGenerator;

// Adapter without fields: each override passes its arguments on unchanged to the mesh cache, a
// cache entry or a font. The overrides can therefore all be const, and one shared instance serves
// every caller of the interface.
class TextRenderingModule : public TextRendering::ITextRendering
{
public:
    // The entry returned still belongs to the cache. Once it has gone unrequested for more than
    // kFramesKept (5) frames the collection destroys it, so callers ask again with the same
    // arguments rather than hold the pointer.
    TextRendering::TextMeshGenerator* TMGenGet(const UTF16String& text, TextRendering::Font* font, TextAnchor anchor, TextAlignment alignment,
                                               float wordWrapWidth, float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                               ColorRGBA32 color, float fontScale, int fontSize, int fontStyle) const override
    {
        return TextMeshGenerator::Get(text, font, anchor, alignment, wordWrapWidth, tabSize, lineSpacing, richText, pixelCorrect, color,
                                      fontScale, fontSize, fontStyle);
    }
    // The generator is dereferenced without a test, so it must be a live entry obtained from
    // TMGenGet, never null.
    Vector2f TMGenGetCursorPosition(TextRendering::TextMeshGenerator* generator, const RectT<float>& rect, int index) const override
    {
        return generator->GetCursorPosition(rect, index);
    }
    int TMGenGetCursorIndexAtPosition(TextRendering::TextMeshGenerator* generator, const RectT<float>& rect, const Vector2f& point) const override
    {
        return generator->GetCursorIndexAtPosition(rect, point);
    }
    void TMGenFlush() const override { TextMeshGenerator::Flush(); }
    int FontGetNumCharactersThatFitWithinWidth(TextRendering::Font* font, const UTF16String& text, float width, int size,
                                               unsigned int style) const override
    {
        return font->GetNumCharactersThatFitWithinWidth(text, width, size, style);
    }
};

void GarbageCollectTextMeshes()
{
    TextMeshGenerator::GarbageCollect();
}

// Serves two callback lists, after a scene load and at device cleanup. Unregistering passes this
// same address again, so both lists need a named function here.
void FlushTextMeshes()
{
    TextMeshGenerator::Flush();
}

void LoadAllFonts()
{
    TextRenderingPrivate::Font::LoadAllFonts();
}
}  // namespace

// The context goes unnamed because the three functions below take no arguments; the parameter only
// keeps the signature the module manager expects.
void RegisterModuleClasses_TextRendering(ClassRegistrationContext&)
{
    TextRenderingPrivate::RegisterClass_Font();
    TextRenderingPrivate::RegisterClass_GUIText();
    TextRenderingPrivate::RegisterClass_TextMesh();
}

void RegisterTextRenderingNativeStorageCalls();

void RegisterModuleICalls_TextRendering()
{
    ExportTextRenderingBindings();
    RegisterTextRenderingNativeStorageCalls();
}

void InitializeTextRenderingModule()
{
    // Raw memory plus placement new, because cleanup releases the block with VEZOD_FREE under the
    // same kMemFont label. The two labels must stay in step.
    void* memory = VEZOD_MALLOC_ALIGNED(kMemFont, sizeof(TextRenderingModule), 16);
    TextRendering::SetITextRendering(new (memory) TextRenderingModule());
    // This hook is a single pointer that is assigned, unlike the three callback lists below, so
    // cleanup sets it to null instead of unregistering.
    gPlayerLoopCallbacks.TextRenderingGarbageCollect = &GarbageCollectTextMeshes;
    GlobalCallbacks::Get().cleanupAfterLoad.Register(&FlushTextMeshes);
    // Fonts load when the device's resources are initialized; the line below drops the cached
    // meshes when those resources are cleaned up, and later requests lay the text out again.
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Register(&LoadAllFonts);
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Register(&FlushTextMeshes);
}

// The module holds no state, so it is freed without a destructor call: the
// interface has no destructor slot.
void CleanupTextRenderingModule()
{
    // A null interface, as after an earlier cleanup, skips the free, so the block is released
    // once. The slot is cleared right afterwards so that nobody can fetch the freed object.
    if (TextRendering::ITextRendering* text = TextRendering::GetITextRendering())
        VEZOD_FREE(kMemFont, text);
    TextRendering::SetITextRendering(nullptr);
    // Calls the cache directly, not through the interface, which is already null at this point.
    TextMeshGenerator::Flush();
    gPlayerLoopCallbacks.TextRenderingGarbageCollect = nullptr;
    GlobalCallbacks::Get().cleanupAfterLoad.Unregister(&FlushTextMeshes);
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Unregister(&LoadAllFonts);
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Unregister(&FlushTextMeshes);
}

void InitializeModule_TextRendering()
{
    InitializeTextRenderingModule();
}

void CleanupModule_TextRendering()
{
    CleanupTextRenderingModule();
}

void RegisterModule_TextRendering()
{
    // The four callbacks go in as classes, internal calls, initialize and cleanup.
    ModuleManager::Get().AddModule(&RegisterModuleClasses_TextRendering, &RegisterModuleICalls_TextRendering, &InitializeModule_TextRendering,
                                   &CleanupModule_TextRendering);
}

namespace
{
// Constructed along with the program's other statics, which ties the module's ID to its
// registration function without an explicit call from elsewhere.
StaticModuleRegistration s_TextRenderingModuleRegistration(kModuleTextRendering, &RegisterModule_TextRendering);
}  // namespace
