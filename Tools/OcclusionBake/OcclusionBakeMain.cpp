// vezod-occlusion-bake <description.txt> <out.tome> [--check]
// Bakes an occlusion tome from a text description: "cell" lines (min and
// max corners), "gate" lines (user ID, the two cells it joins, its box) and
// "object" lines (user ID, box); '#' starts a comment. --check loads the
// written tome back and prints what it holds.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "External/Occlusion/OcclusionKit.h"

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: vezod-occlusion-bake <description.txt> <out.tome> [--check]\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
    {
        std::fprintf(stderr, "vezod-occlusion-bake: error: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    Umbra::BakeInput input;
    std::string error;
    if (!Umbra::ParseBakeDescription(text.str(), input, &error))
    {
        std::fprintf(stderr, "vezod-occlusion-bake: error: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::vector<uint8_t> tome = Umbra::BakeTome(input, &error);
    if (tome.empty())
    {
        std::fprintf(stderr, "vezod-occlusion-bake: error: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(tome.data()), static_cast<std::streamsize>(tome.size()));
    if (!out)
    {
        std::fprintf(stderr, "vezod-occlusion-bake: error: cannot write %s\n", argv[2]);
        return 1;
    }
    out.close();
    std::printf("vezod-occlusion-bake: %s: %zu bytes\n", argv[2], tome.size());
    if (argc > 3 && std::strcmp(argv[3], "--check") == 0)
    {
        std::ifstream back(argv[2], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
        Umbra::Tome* loaded = Umbra::TomeLoader::loadFromBuffer(bytes.data(), bytes.size());
        if (loaded->getStatus() != Umbra::kTomeOk)
        {
            std::fprintf(stderr, "vezod-occlusion-bake: error: the written tome does not load (status %d)\n", loaded->getStatus());
            Umbra::TomeLoader::freeTome(loaded);
            return 1;
        }
        uint32_t references = 0;
        for (int c = 0; c < loaded->getClusterCount(); ++c)
            references += loaded->getCell(c).referenceCount;
        std::printf("%d cells, %d gates, %d objects, %u cell references\n", loaded->getClusterCount(), loaded->getGateCount(),
                    loaded->getObjectCount(), references);
        Umbra::TomeLoader::freeTome(loaded);
    }
    return 0;
}
