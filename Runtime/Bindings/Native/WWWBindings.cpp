// VezodEngine.WWW and VezodEngine.Caching: the managed download owns one
// reference to its native download through its pointer field; its results are
// read through the download's own operations, the clip and movie of a
// download come from the audio module, and the caching calls work on the
// caching manager and its current cache.
#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Bindings/Generated/ExportUtilsBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/Hash128.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Modules/ModuleInterfaces.h"
#include "Runtime/Engine/SystemInfo/EngineVersion.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/WWW.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/AssetBundles/AssetBundle.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleUtility.h"
#include "Runtime/Serialization/AssetBundles/WWWCached.h"
#include "Runtime/Textures/ImageFiles/ImageFileLoading.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"

namespace
{
// Passed as an argument to a "%s" format, so the text itself is not parsed for format characters.
const char kDisposed[] = "WWW class has already been disposed.";
const char kCachedData[] = "WWWCached data can only be accessed using the assetBundle property!";
// The longest expiration a cache takes: 150 days.
const int kMaximumExpirationDelay = 12960000;

// The download, or null after setting the disposed exception.
WWW* DownloadOf(ScriptingObjectWithIntPtrField<WWW> self)
{
    // A null managed object and a cleared pointer field are treated alike. DestroyWWW clears that
    // field, so a property read after disposal ends here with the exception pending, and the
    // caller returns its default value.
    WWW* download = self.GetScriptingObject() != nullptr ? self.GetPtr() : nullptr;
    if (download == nullptr)
        Scripting::SetPendingNullException("%s", kDisposed);
    return download;
}

// True means the caller has to stop: the error is already logged. It takes a reference, so callers
// test the result of DownloadOf for null first and rely on the short circuit of || to keep that
// order.
bool IsCachedDownload(WWW& download)
{
    if (download.GetType() != WWW::kTypeCached)
        return false;
    ErrorString(kCachedData);
    return true;
}

// Lets scripts compare the property with null: no text gives null and not an empty string.
MonoString* StringOrNull(const std::string& text)
{
    return text.empty() ? nullptr : scripting_string_new(text);
}

// Name-value pairs of a flat string array; an unpaired last element is left out.
WWW::HeaderMap HeadersOf(MonoArray* pairs)
{
    WWW::HeaderMap headers;
    if (pairs == nullptr)
        return headers;
    const intptr_t length = intptr_t(scripting_array_length(pairs));
    // The test on i + 1 is what drops an unpaired last element: with length 5 the pairs are (0, 1)
    // and (2, 3), and element 4 is not read.
    for (intptr_t i = 0; i + 1 < length; i += 2)
    {
        MonoString* name = *reinterpret_cast<MonoString**>(scripting_array_element_ptr(pairs, i, sizeof(MonoString*)));
        MonoString* value = *reinterpret_cast<MonoString**>(scripting_array_element_ptr(pairs, i + 1, sizeof(MonoString*)));
        // Assignment through the index operator means that a name given twice keeps its last
        // value.
        headers[ICallString(name).AsUTF8()] = ICallString(value).AsUTF8();
    }
    return headers;
}

// Makes an empty texture that has already been reset and awakened, ready for the image loader to
// fill. GetTexture then wraps it for scripts.
Texture2D* NewDownloadTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(kTexture2DClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return texture;
}
}  // namespace

// --- Creation and disposal

void WWW_CUSTOM_DestroyWWW(ScriptingObjectWithIntPtrField<WWW> self, ScriptingBool cancel)
{
    // Gives back the managed object's reference. A null receiver is ignored here without an
    // exception, unlike in the property getters.
    if (self.GetScriptingObject() == nullptr)
        return;
    WWW* download = self.GetPtr();
    // The field is cleared before the reference is given up, so a second call finds null and
    // returns, and the reference is not released twice.
    self.SetPtr(nullptr);
    if (download == nullptr)
        return;
    // Cancelling has to come before Release, because after Release this code no longer holds a
    // reference that keeps the download alive.
    if (cancel)
        download->Cancel();
    download->Release();
}

void WWW_CUSTOM_InitWWW(ScriptingObjectWithIntPtrField<WWW> self, ICallString url, MonoArray* postData, MonoArray* iHeaders)
{
    const std::string text = url.AsUTF8();
    // Taken from the script first, so the version header set below replaces one that a script
    // passes under the same name. The four-letter prefix test matches https addresses as well.
    WWW::HeaderMap headers = HeadersOf(iHeaders);
    // Requests to web servers say which engine asks.
    if (text.size() >= 4 && text.compare(0, 4, "http") == 0)
        headers["X-Vezod-Version"] = GetEngineVersionText();
    const char* data = postData != nullptr ? scripting_array_element_ptr(postData, 0, 1) : nullptr;
    // A length of -1 with null data stands for no post data, as in GetURL, while an empty array
    // gives length 0. Create can therefore tell a request without a body from one with an empty
    // body.
    const int length = postData != nullptr ? int(scripting_array_length(postData)) : -1;
    // The pointer field now holds the reference that DestroyWWW later releases.
    self.SetPtr(WWW::Create(text.c_str(), data, length, headers, true, false, Hash128(), 0));
}

void WWW_CUSTOM_INTERNAL_CALL_WWW(ScriptingObjectWithIntPtrField<WWW> self, ICallString url, Hash128& hash, unsigned int crc)
{
    const std::string text = url.AsUTF8();
    // A download made here is the cached kind: IsCachedDownload turns away bytes, textures, clips
    // and movies, and the asset bundle property takes its own branch for it.
    self.SetPtr(new WWWCached(text.c_str(), hash, crc));
}

ScriptingBool WWW_CUSTOM_enforceWebSecurityRestrictions(ScriptingObjectWithIntPtrField<WWW>)
{
    return 0;
}

// Runs a whole download inside one call and keeps no managed object for it. Failure to create the
// download, or data that is not there, gives an empty string and not null.
MonoString* WWW_CUSTOM_GetURL(ICallString url)
{
    const std::string text = url.AsUTF8();
    WWW* download = WWW::Create(text.c_str(), nullptr, -1, WWW::HeaderMap(), true, false, Hash128(), 0);
    if (download == nullptr)
        return scripting_string_new("");
    MonoString* result = nullptr;
    if (download->HasDownloadedOrMayBlock())
    {
        const uint8_t* data = download->GetData();
        // With null data the length is forced to 0, so the string call gets a consistent pair of
        // arguments.
        result = scripting_string_new(reinterpret_cast<const char*>(data), unsigned(data ? download->GetSize() : 0));
    }
    else
        result = scripting_string_new("");
    // Release comes after the string has been built, since the bytes it is built from belong to
    // the download.
    download->Release();
    return result;
}

// --- Results

ScriptingBool WWW_Get_Custom_PropIsDone(ScriptingObjectWithIntPtrField<WWW> self)
{
    WWW* download = DownloadOf(self);
    // The pattern of the simple getters here: a disposed download leaves an exception pending, and
    // the value returned beside it is a plain default.
    return download != nullptr ? Bindings::ToScripting(download->IsDone()) : 0;
}

float WWW_Get_Custom_PropProgress(ScriptingObjectWithIntPtrField<WWW> self)
{
    WWW* download = DownloadOf(self);
    return download != nullptr ? download->GetProgress() : 0.0f;
}

float WWW_Get_Custom_PropUploadProgress(ScriptingObjectWithIntPtrField<WWW> self)
{
    WWW* download = DownloadOf(self);
    return download != nullptr ? download->GetUploadProgress() : 0.0f;
}

int WWW_Get_Custom_PropBytesDownloaded(ScriptingObjectWithIntPtrField<WWW> self)
{
    // Scripts poll it every frame while the download runs: the count so far,
    // never a wait for the end (which a server that never answers would make
    // endless).
    WWW* download = DownloadOf(self);
    return download != nullptr ? int(download->GetPartialSize()) : 0;
}

int WWW_Get_Custom_PropSize(ScriptingObjectWithIntPtrField<WWW> self)
{
    WWW* download = DownloadOf(self);
    // Unlike the count of bytes so far, the size reads as 0 until HasDownloadedOrMayBlock agrees.
    if (download == nullptr || !download->HasDownloadedOrMayBlock())
        return 0;
    return int(download->GetSize());
}

MonoString* WWW_Get_Custom_PropUrl(ScriptingObjectWithIntPtrField<WWW> self)
{
    WWW* download = DownloadOf(self);
    // A download without an address gives an empty string; null is returned for a disposed one,
    // next to the exception.
    return download != nullptr ? scripting_string_new(download->GetUrl() ? download->GetUrl() : "") : nullptr;
}

MonoString* WWW_Get_Custom_PropError(ScriptingObjectWithIntPtrField<WWW> self)
{
    WWW* download = DownloadOf(self);
    // Null stands for no error, through StringOrNull, so a script can test the property against
    // null.
    return download != nullptr ? StringOrNull(download->GetError()) : nullptr;
}

MonoString* WWW_Get_Custom_PropResponseHeadersString(ScriptingObjectWithIntPtrField<WWW> self)
{
    WWW* download = DownloadOf(self);
    return download != nullptr ? scripting_string_new(download->GetResponseHeaders()) : nullptr;
}

MonoArray* WWW_Get_Custom_PropBytes(ScriptingObjectWithIntPtrField<WWW> self)
{
    WWW* download = DownloadOf(self);
    if (download == nullptr || IsCachedDownload(*download))
        return nullptr;
    // An unfinished download without an error gives an empty array. When there is an error this
    // test is passed over, and whatever data the download holds is copied, possibly none.
    if (download->GetError().empty() && !download->HasDownloadedOrMayBlock())
        return scripting_array_new(mono_get_byte_class(), 1, 0);
    const uint8_t* data = download->GetData();
    // Null data counts as size 0 whatever the download reports. The copy below is then skipped, so
    // memcpy does not see a null source.
    const size_t size = data != nullptr ? download->GetSize() : 0;
    MonoArray* array = scripting_array_new(mono_get_byte_class(), 1, size);
    if (size > 0)
        std::memcpy(scripting_array_element_ptr(array, 0, 1), data, size);
    return array;
}

MonoObject* WWW_CUSTOM_GetTexture(ScriptingObjectWithIntPtrField<WWW> self, ScriptingBool markNonReadable)
{
    WWW* download = DownloadOf(self);
    if (download == nullptr || IsCachedDownload(*download))
        return nullptr;
    // The texture is created after both checks, so a disposed or cached download does not leave a
    // new texture object behind.
    Texture2D* texture = NewDownloadTexture();
    // Scripts get a texture object in both cases. Without downloaded data the loader is called
    // with null and size 0, and it decides what the texture then shows.
    if (download->HasDownloadedOrMayBlock())
        LoadMemoryBufferIntoTexture(*texture, download->GetData(), download->GetSize(), kLoadImageUncompressed, markNonReadable != 0);
    else
        LoadMemoryBufferIntoTexture(*texture, nullptr, 0, kLoadImageUncompressed, markNonReadable != 0);
    return Scripting::ScriptingWrapperFor(texture);
}

void WWW_CUSTOM_LoadImageIntoTexture(ScriptingObjectWithIntPtrField<WWW> self, ReadOnlyScriptingObjectOfType<Texture2D> tex)
{
    WWW* download = DownloadOf(self);
    // The order of the three tests matters: the null test protects the two that follow, and a
    // cached download is reported before its data state is asked for.
    if (download == nullptr || IsCachedDownload(*download) || !download->HasDownloadedOrMayBlock())
        return;
    Texture2D* texture = Bindings::Resolve(tex);
    if (texture == nullptr)
        return;
    const int format = int(texture->GetDataFormat());
    // A target whose data format number is 10, 11 or 12 is loaded with dithered DXT compression;
    // for other formats the image is loaded uncompressed.
    const LoadImageCompression compression = format >= 10 && format <= 12 ? kLoadImageDXTCompressDithered : kLoadImageUncompressed;
    // The last argument is fixed to false here, where GetTexture passes the script's
    // markNonReadable choice.
    LoadMemoryBufferIntoTexture(*texture, download->GetData(), download->GetSize(), compression, false);
}

MonoObject* WWW_CUSTOM_GetAudioClipInternal(ScriptingObjectWithIntPtrField<WWW> self, ScriptingBool, ScriptingBool stream, ScriptingBool compressed,
                                            int audioType)
{
    // Looked up before the audio module is tested, so a disposed download raises its exception
    // even when no audio module is there. The cached-data error, tested last, is logged only when
    // the module exists.
    WWW* download = DownloadOf(self);
    IAudio* audio = GetIAudio();
    if (download == nullptr || audio == nullptr || IsCachedDownload(*download))
        return nullptr;
    return Scripting::ScriptingWrapperFor(audio->CreateAudioClipFromWWW(*download, stream != 0, compressed != 0, audioType));
}

MonoObject* WWW_Get_Custom_PropMovie(ScriptingObjectWithIntPtrField<WWW> self)
{
    WWW* download = DownloadOf(self);
    if (download == nullptr || IsCachedDownload(*download))
        return nullptr;
    IAudio* audio = GetIAudio();
    // Without an audio module the wrapper call gets a null object, while the clip version returns
    // before reaching it.
    return Scripting::ScriptingWrapperFor(audio != nullptr ? audio->CreateMovieTextureFromWWW(*download) : nullptr);
}

MonoObject* WWW_Get_Custom_PropAssetBundle(ScriptingObjectWithIntPtrField<WWW> self)
{
    WWW* download = DownloadOf(self);
    if (download == nullptr)
        return nullptr;
    // The type has to be tested before the cast: static_cast to WWWCached checks nothing at run
    // time. This branch also comes before the download test below, so a cached download does not
    // go through it.
    if (download->GetType() == WWW::kTypeCached)
        return Scripting::ScriptingWrapperFor(static_cast<WWWCached*>(download)->GetAssetBundle());
    if (!download->HasDownloadedOrMayBlock())
        return nullptr;
    // The bundle is extracted from the download's data, so the download has to be complete before
    // ExtractAssetBundle reads it.
    download->BlockUntilDone();
    return Scripting::ScriptingWrapperFor(ExtractAssetBundle(*download));
}

int WWW_Get_Custom_PropThreadPriority(ScriptingObjectWithIntPtrField<WWW> self)
{
    WWW* download = DownloadOf(self);
    return download != nullptr ? int(download->GetThreadPriority()) : 0;
}

void WWW_Set_Custom_PropThreadPriority(ScriptingObjectWithIntPtrField<WWW> self, int value)
{
    if (WWW* download = DownloadOf(self))
        download->SetThreadPriority(ThreadPriority(value));
}

// --- Caching

ScriptingBool Caching_CUSTOM_CleanCache()
{
    Cache* cache = GetCachingManager().GetCurrentCache();
    // With no current cache there is nothing to clean, and the call reports false.
    return cache != nullptr ? Bindings::ToScripting(cache->CleanCache()) : 0;
}

// The name stays below the cache root: names that climb out of it are refused.
ScriptingBool Caching_CUSTOM_CleanNamedCache(ICallString name)
{
    return Bindings::ToScripting(GetCachingManager().CleanCache(name.AsUTF8()));
}

ScriptingBool Caching_CUSTOM_DeleteFromCache(ICallString)
{
    return 0;
}

int Caching_CUSTOM_GetVersionFromCache(ICallString)
{
    return -1;
}

ScriptingBool Caching_CUSTOM_INTERNAL_CALL_IsVersionCached(ICallString url, Hash128& hash)
{
    return Bindings::ToScripting(GetCachingManager().IsCached(url.AsUTF8(), hash));
}

ScriptingBool Caching_CUSTOM_INTERNAL_CALL_MarkAsUsed(ICallString url, Hash128& hash)
{
    return Bindings::ToScripting(GetCachingManager().MarkAsUsed(url.AsUTF8(), hash));
}

int64_t Caching_Get_Custom_PropSpaceFree()
{
    return GetCachingManager().GetCachingDiskSpaceFree();
}

int64_t Caching_Get_Custom_PropSpaceAvailable()
{
    // Reads the same figure as spaceFree; the two properties differ in name alone. spaceOccupied
    // and spaceUsed below form a second pair of this kind.
    return GetCachingManager().GetCachingDiskSpaceFree();
}

int64_t Caching_Get_Custom_PropSpaceOccupied()
{
    return int64_t(GetCachingManager().GetCachingDiskSpaceUsed());
}

int64_t Caching_Get_Custom_PropSpaceUsed()
{
    return int64_t(GetCachingManager().GetCachingDiskSpaceUsed());
}

int64_t Caching_Get_Custom_PropMaximumAvailableDiskSpace()
{
    return int64_t(GetCachingManager().GetMaximumDiskSpaceAvailable());
}

void Caching_Set_Custom_PropMaximumAvailableDiskSpace(int64_t value)
{
    GetCachingManager().SetMaximumDiskSpaceAvailable(uint64_t(value));
}

int Caching_Get_Custom_PropExpirationDelay()
{
    return int(GetCachingManager().GetExpirationDelay());
}

void Caching_Set_Custom_PropExpirationDelay(int value)
{
    // The limit is in seconds: 150 x 86400 = 12960000. A value of 13000000 is logged as an error
    // and then stored as 12960000, so the call still takes effect.
    if (value > kMaximumExpirationDelay)
    {
        ErrorString(Format("Cache expiration may not be higher then %d", kMaximumExpirationDelay).c_str());
        value = kMaximumExpirationDelay;
    }
    // The delay belongs to the current cache and not to the manager; without a current cache the
    // value is dropped.
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        cache->SetExpirationDelay(value);
}

ScriptingBool Caching_Get_Custom_PropEnabled()
{
    return Bindings::ToScripting(GetCachingManager().GetEnabled());
}

void Caching_Set_Custom_PropEnabled(ScriptingBool value)
{
    GetCachingManager().SetEnabled(value != 0);
}

ScriptingBool Caching_Get_Custom_PropReady()
{
    return Bindings::ToScripting(GetCachingManager().GetIsReady());
}

namespace
{
// The managed CacheIndex, field for field: the name, the low 32 bits of the
// bytes used and the expiry.
struct CacheIndexElement
{
    // This slot is a reference that the garbage collector follows, so it has to sit where the
    // managed field sits. With 8-byte pointers the struct is 8 + 4 + 4 = 16 bytes.
    MonoString* name;
    int32_t bytesUsed;
    int32_t expires;
};
}  // namespace

// Builds an array of CacheIndex values, one per cache of the global caching manager, by writing
// the fields directly into the array's memory.
MonoArray* Caching_Get_Custom_PropIndex()
{
    MonoClass* klass = GetScriptingManager().GetCommonClasses().cacheIndex;
    if (klass == nullptr)
        return nullptr;
    // Elements are written with the native stride. If the managed struct had another size, the
    // writes would run over neighbouring elements, so a mismatch is logged and gives an empty
    // array.
    if (mono_class_value_size(klass, nullptr) != int(sizeof(CacheIndexElement)))
    {
        ErrorString("Caching.index: the managed CacheIndex does not have the native layout");
        return scripting_array_new(klass, sizeof(CacheIndexElement), 0);
    }
    const std::vector<Cache*>& caches = GetGlobalCachingManager().GetCacheIndices();
    MonoArray* array = scripting_array_new(klass, sizeof(CacheIndexElement), caches.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < caches.size(); ++i)
    {
        Cache& cache = *caches[i];
        CacheIndexElement* element =
            reinterpret_cast<CacheIndexElement*>(scripting_array_element_ptr(array, static_cast<intptr_t>(i), static_cast<int>(sizeof(CacheIndexElement))));
        // Going through uint32_t keeps the low 32 bits: 5368709120 bytes read as 1073741824.
        // Counts with bit 31 set read as negative, so 3000000000 becomes -1294967296.
        element->bytesUsed = static_cast<int32_t>(static_cast<uint32_t>(cache.GetBytesUsed()));
        // Expiry times are 32-bit in the managed struct; later ones read as the latest it holds.
        element->expires = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(cache.GetExpires(), INT32_MIN), INT32_MAX));
        // The array lives in the managed heap: the reference is stored through the collector's barrier.
        mono_gc_wbarrier_generic_store(&element->name, reinterpret_cast<MonoObject*>(scripting_string_new(cache.GetName().c_str())));
    }
    return array;
}
