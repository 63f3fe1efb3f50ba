// vezod-crunch-pack: writes crunched texture data from a PNG picture.
//
//   vezod-crunch-pack [--dxt5] [--levels N] [--faces N] INPUT.png OUTPUT
//     --dxt5       compress with alpha (DXT5); DXT1 otherwise
//     --levels N   mip levels from 0 (default: the whole chain)
//     --faces N    the picture is N faces stacked vertically, the first at the
//                  top (default 1; 6 for a cube map)
//
// The output is the crunch container the texture code unpacks (texture formats
// 28 and 29). Exits 0 when it was written, 1 for a picture that cannot be
// read or sizes the container does not take, 2 for a bad command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/ImageFiles/ImageDecoders.h"
#include "Tools/CrunchPack/CrunchWriter.h"

int main(int argc, char** argv)
{
    bool alpha = false;
    int levels = 0, faces = 1;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--dxt5"))
            alpha = true;
        else if (!std::strcmp(argv[i], "--levels") && i + 1 < argc)
            levels = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--faces") && i + 1 < argc)
            faces = std::atoi(argv[++i]);
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2 || faces < 1)
    {
        std::fprintf(stderr, "usage: vezod-crunch-pack [--dxt5] [--levels N] [--faces N] INPUT.png OUTPUT\n");
        return 2;
    }
    std::ifstream in(paths[0], std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngDecoder decoder;
    decoder.SetData(file.data(), static_cast<unsigned>(file.size()));
    const int width = decoder.GetWidth(), height = decoder.GetHeight();
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    // Rows bottom first, as textures store them: the last face of the stack
    // comes first.
    if (decoder.HasError() || width <= 0 || height % faces != 0 || !decoder.DecodePixels(rgba.data(), width * 4, true, kTexFormatRGBA32))
    {
        std::fprintf(stderr, "vezod-crunch-pack: %s is no PNG picture of %d faces\n", paths[0].c_str(), faces);
        return 1;
    }
    const int faceHeight = height / faces;
    std::vector<uint8_t> ordered(rgba.size());
    const size_t faceBytes = static_cast<size_t>(width) * faceHeight * 4;
    for (int face = 0; face < faces; ++face)
        std::memcpy(ordered.data() + face * faceBytes, rgba.data() + (faces - 1 - face) * faceBytes, faceBytes);
    if (levels == 0)
        levels = CalculateMipMapCount3D(width, faceHeight, 1);
    std::vector<uint8_t> container;
    if (!WriteCrunchedTexture(ordered.data(), ordered.size(), width, faceHeight, levels, faces, alpha, container))
    {
        std::fprintf(stderr, "vezod-crunch-pack: the container takes no %d x %d picture of %d levels and %d faces\n", width, faceHeight, levels, faces);
        return 1;
    }
    std::ofstream out(paths[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
    if (!out)
    {
        std::fprintf(stderr, "vezod-crunch-pack: cannot write %s\n", paths[1].c_str());
        return 1;
    }
    std::printf("%s: %d x %d, %d levels, %d faces, %s, %zu bytes\n", paths[1].c_str(), width, faceHeight, levels, faces, alpha ? "DXT5" : "DXT1",
                container.size());
    return 0;
}
