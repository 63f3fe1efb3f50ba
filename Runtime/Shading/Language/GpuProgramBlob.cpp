/*
 * Turns a compiled program blob into a new ParserSubProgram, reading it strictly front to back.
 * BlobReader holds the position and a failure flag that is never cleared, and the helpers below
 * read one parameter or one resource record through it. The order of reads is the format itself:
 * header, keywords, program text, channels, parameter groups, then resources. Failure shows up as
 * zeros and empty strings along the way, so callers test the flag before they store what they
 * read, and the loader tests it once more before it hands the record out.
 */
#include "Runtime/Shading/Language/GpuProgramBlob.h"

#include <cstdint>
#include <memory>
#include <string>

#include "Runtime/GraphicsDevice/Properties/ShaderKeywords.h"
#include "Runtime/Shading/Language/ParserRecords.h"

namespace
{
    constexpr uint32_t kGpuProgramBlobMagic = 0x0C02B50Au;
    // Magic, four words nobody reads, the keyword count.
    constexpr size_t kHeaderSize = 24;

    // Reads items front to back. Every read first checks that the bytes left hold
    // the item; after a failed read every later read fails too, so a loop over a
    // count taken from the data ends as soon as the data does, and nothing is
    // ever sized from a count.
    class BlobReader
    {
    public:
        BlobReader(const unsigned char* begin, const unsigned char* end) : m_Position(begin), m_End(end) {}

        bool Failed() const { return m_Failed; }

        // Gives 0 on failure, so a count read past the end makes its loop run zero times.
        uint32_t ReadWord()
        {
            if (m_Failed || static_cast<size_t>(m_End - m_Position) < 4)
            {
                m_Failed = true;
                return 0;
            }
            // Built byte by byte, so neither alignment nor the host's byte order matters: bytes 0A
            // B5 02 0C give 0x0C02B50A. Widening before the shift keeps the top byte from being
            // shifted into the sign bit of an int.
            const uint32_t value = static_cast<uint32_t>(m_Position[0]) | static_cast<uint32_t>(m_Position[1]) << 8
                                   | static_cast<uint32_t>(m_Position[2]) << 16 | static_cast<uint32_t>(m_Position[3]) << 24;
            m_Position += 4;
            return value;
        }

        int ReadInt() { return static_cast<int>(ReadWord()); }

        std::string ReadString()
        {
            const uint32_t length = ReadWord();
            // Compares the length with the bytes left instead of adding it to the pointer, so a
            // huge length cannot wrap past the end.
            if (m_Failed || static_cast<size_t>(m_End - m_Position) < length)
            {
                m_Failed = true;
                return std::string();
            }
            std::string text(reinterpret_cast<const char*>(m_Position), length);
            m_Position += length;
            return text;
        }

        void Skip(size_t bytes)
        {
            if (m_Failed || static_cast<size_t>(m_End - m_Position) < bytes)
                m_Failed = true;
            else
                m_Position += bytes;
        }

    private:
        const unsigned char* m_Position;
        const unsigned char* m_End;
        bool m_Failed = false;
    };

    void ReadParameter(BlobReader& reader, Rizuzev::ParserSubProgram& subProgram)
    {
        const std::string name = reader.ReadString();
        const ShaderParamType type = static_cast<ShaderParamType>(reader.ReadInt());
        const int rows = reader.ReadInt();
        const int columns = reader.ReadInt();
        const bool isMatrix = reader.ReadWord() != 0;
        // This word is unused but must be consumed, or the index would be read from the wrong
        // place.
        reader.Skip(4);
        const int index = reader.ReadInt();
        if (reader.Failed())
            return;
        // A matrix keeps only its row count and a vector only its column count. Both land in the
        // constant buffer started last, which ties this call to the group loop in the loader.
        if (isMatrix)
            subProgram.AddMatrixParam(type, index, name, rows);
        else
            subProgram.AddVectorParam(type, index, columns, name);
    }

    void ReadResource(BlobReader& reader, Rizuzev::ParserSubProgram& subProgram)
    {
        const std::string name = reader.ReadString();
        const uint32_t kind = reader.ReadWord();
        const int index = reader.ReadInt();
        const uint32_t extra = reader.ReadWord();
        // Must precede the switch: a failed read yields kind 0, which would otherwise add a
        // texture.
        if (reader.Failed())
            return;
        // All four fields are read before the kind is looked at, so an unknown kind is dropped
        // without shifting the records after it.
        switch (kind)
        {
            case 0:
            {
                // Dimension in the low byte, sampler above it; the top values mean none.
                const TextureDimension dimension = static_cast<TextureDimension>(extra & 0xFF);
                // For example 0x00000302 means dimension 2 and sampler 3. Without the first test,
                // 0xFFFFFF02 would give sampler 16777215 instead of -1.
                const int sampler = extra >= 0xFFFFFF00u ? -1 : static_cast<int>(extra >> 8);
                subProgram.AddTextureParam(index, name, dimension, sampler);
                break;
            }
            case 1: subProgram.BindCB(name, index); break;
            case 2: subProgram.AddBufferParam(index, name); break;
            default: break;
        }
    }
}

namespace Rizuzev
{
    ParserSubProgram* LoadGpuProgramFromData(const unsigned char* begin, const unsigned char* end)
    {
        // The order of the tests matters: a negative difference cast to size_t would pass as a
        // huge size.
        if (!begin || end < begin || static_cast<size_t>(end - begin) < kHeaderSize)
            return nullptr;
        BlobReader reader(begin, end);
        if (reader.ReadWord() != kGpuProgramBlobMagic)
            return nullptr;
        reader.Skip(16);

        std::unique_ptr<ParserSubProgram> subProgram(new ParserSubProgram);
        for (uint32_t i = 0, count = reader.ReadWord(); i < count && !reader.Failed(); ++i)
        {
            const std::string keyword = reader.ReadString();
            // Keeps a keyword that was cut off from being registered as an empty name.
            if (!reader.Failed())
                subProgram->keywords.Enable(keywords::Create(keyword.c_str()));
        }

        subProgram->programText = reader.ReadString();
        subProgram->channels.m_UsedChannels |= reader.ReadWord();
        for (uint32_t i = 0, count = reader.ReadWord(); i < count && !reader.Failed(); ++i)
        {
            const ShaderChannel channel = static_cast<ShaderChannel>(reader.ReadInt());
            const VertexComponent component = static_cast<VertexComponent>(reader.ReadInt());
            // Passes no error sink and skips the pair check, but Bind still drops values outside
            // its tables.
            if (!reader.Failed())
                subProgram->channels.Bind(channel, component, false, nullptr);
        }

        // The first group holds the sub-program's own parameters; every later one
        // is a constant buffer.
        for (uint32_t group = 0, groupCount = reader.ReadWord(); group < groupCount && !reader.Failed(); ++group)
        {
            const std::string name = reader.ReadString();
            const int size = reader.ReadInt();
            const uint32_t parameterCount = reader.ReadWord();
            if (reader.Failed())
                break;
            // Group 0 has a name and size too, read only to stay in step. Starting no buffer for
            // it leaves its parameters in the sub-program's own lists.
            if (group > 0)
                subProgram->SetConstBuffer(name, size);
            for (uint32_t i = 0; i < parameterCount && !reader.Failed(); ++i)
                ReadParameter(reader, *subProgram);
        }

        for (uint32_t i = 0, count = reader.ReadWord(); i < count && !reader.Failed(); ++i)
            ReadResource(reader, *subProgram);

        // A partly filled record is destroyed here by the unique_ptr, so the caller gets a
        // complete record or null.
        if (reader.Failed())
            return nullptr;
        return subProgram.release();
    }
}
