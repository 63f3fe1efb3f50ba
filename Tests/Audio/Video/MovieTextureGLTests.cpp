// A movie texture on both GL devices on Mesa (each in a child process, as
// start-up makes them): its frame buffer is uploaded as the device texture,
// the pictures that follow replace it through the sub-image update, and the
// texture read back from the device holds the converted picture, texel for
// texel, with opaque alpha.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/GraphicsDevice/Device/GfxDevice.h"
#include "Runtime/OpenGL/Legacy/GLIncludes.h"
#include "Runtime/Objects/Object.h"
#include "Tests/Textures/Support/GLDevicesInChild.h"
#include "Tools/MovieEncoder/MovieEncoder.h"

namespace
{
bool ReadBackMovieFrames(GfxDevice& device, const char* name, int)
{
    movieenc::MovieSpec spec;
    spec.audio = false;
    spec.frames = 4;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
    MovieTexture* movie = static_cast<MovieTexture*>(Object::Produce(kMovieTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
    movie->Reset();
    movie->SetMovieData(bytes.data(), long(bytes.size()));
    movie->AwakeFromLoad(kDefaultAwakeFromLoad);
    bool ok = movie->IsLoaded() && movie->GetImageBuffer() != nullptr;
    int pictures = 0;
    if (ok)
    {
        movie->Play();
        // Two pictures, each due a tenth of a second after the one before:
        // the clock is real time here, so wait for them (bounded).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (pictures < 2 && std::chrono::steady_clock::now() < deadline)
        {
            BaseVideoTexture::UpdateVideoTextures();
            if (movie->DidUpdateThisFrame())
                ++pictures;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ok = pictures == 2;
    }
    if (ok)
    {
        device.FinishRendering();
        const int width = movie->GetDataWidth(), height = movie->GetDataHeight();
        std::vector<uint8_t> texels(size_t(width) * height * 4, 0);
        glBindTexture(GL_TEXTURE_2D, GLuint(movie->GetNativeTextureID()));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        const uint8_t* buffer = reinterpret_cast<const uint8_t*>(movie->GetImageBuffer());
        size_t wrong = 0, coloured = 0;
        for (size_t i = 0; i < size_t(width) * height; ++i)
        {
            // The buffer's bytes are alpha, red, green, blue.
            if (texels[i * 4] != buffer[i * 4 + 1] || texels[i * 4 + 1] != buffer[i * 4 + 2] || texels[i * 4 + 2] != buffer[i * 4 + 3] ||
                texels[i * 4 + 3] != 255)
                ++wrong;
            coloured += buffer[i * 4 + 1] != buffer[i * 4 + 3] ? 1 : 0;
        }
        ok = wrong == 0 && coloured > 0 && glGetError() == GL_NO_ERROR;
        std::printf("%s: %d pictures, %zu of %d texels differ, %zu coloured\n", name, pictures, wrong, width * height, coloured);
    }
    DestroySingleObject(movie);
    return ok;
}
}  // namespace

TEST(MovieTextureGL, PicturesReachTheDeviceTexture)
{
    EXPECT_EXIT(gltextures::RunOnBothDevicesAndExit(&ReadBackMovieFrames), ::testing::ExitedWithCode(0), "");
}
