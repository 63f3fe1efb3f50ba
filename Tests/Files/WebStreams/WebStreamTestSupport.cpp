/*
 * Builds the inputs of the web stream tests and the reference results they are compared with. The
 * stream builders fill a layout, and TestWebStream writes it as header fields followed by the data
 * section, patching sizes in once they are known. LZMA data and CRCs come from one Python child
 * process, started on first use and asked through a pair of pipes under a mutex. When that child
 * is not running its answers are empty, so compressed data comes back empty and a CRC reads as 0.
 */
#include "Tests/Files/WebStreams/WebStreamTestSupport.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/WebStreams/VezodWebStream.h"

namespace
{
// One Python process per test process answers every request: starting the interpreter
// costs far more than the work asked of it.
class PythonOracle
{
public:
    static PythonOracle& Get()
    {
        static PythonOracle s_Oracle;
        return s_Oracle;
    }

    // 'l' (lzma, argument the preset) or 'c' (crc32); empty when the helper is not there.
    Bytes Call(char operation, int argument, const Bytes& data)
    {
        // The lock spans request and reply: both pipes are shared, so two interleaved calls would
        // mix their bytes.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Pid <= 0)
            return Bytes();
        // Preset 6 over 1000 bytes is sent as "l 6 1000" and a newline, then the 1000 raw bytes;
        // the script reads exactly that count.
        std::string line = std::string(1, operation) + " " + std::to_string(argument) + " " + std::to_string(data.size()) + "\n";
        if (!WriteAll(line.data(), line.size()) || !WriteAll(data.data(), data.size()))
            return Bytes();
        std::string length;
        char c;
        // Read one byte at a time so that nothing of the payload after the newline is consumed.
        while (read(m_FromChild, &c, 1) == 1 && c != '\n')
            length += c;
        Bytes result(strtoul(length.c_str(), nullptr, 10));
        size_t got = 0;
        while (got < result.size())
        {
            ssize_t n = read(m_FromChild, result.data() + got, result.size() - got);
            if (n <= 0)
                return Bytes();
            got += size_t(n);
        }
        return result;
    }

private:
    PythonOracle()
    {
        static const char* const kScript =
            "import sys, lzma, zlib\n"
            "i = sys.stdin.buffer; o = sys.stdout.buffer\n"
            "while True:\n"
            "    line = i.readline()\n"
            "    if not line: break\n"
            "    op, arg, n = line.split(); d = i.read(int(n))\n"
            "    r = lzma.compress(d, format=lzma.FORMAT_ALONE, preset=int(arg)) if op == b'l' else str(zlib.crc32(d)).encode()\n"
            "    o.write(b'%d\\n' % len(r)); o.write(r); o.flush()\n";
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        // The child must not keep the write end of its own stdin, or closing the parent's end
        // would not give it end of file.
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        char python[] = "python3";
        char flag[] = "-c";
        std::string script = kScript;
        char* argv[] = {python, flag, &script[0], nullptr};
        if (posix_spawnp(&m_Pid, "python3", &actions, nullptr, argv, environ) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        m_ToChild = toChild[1];
        m_FromChild = fromChild[0];
    }
    ~PythonOracle()
    {
        if (m_Pid <= 0)
            return;
        // Closing the child's stdin ends its read loop; without it waitpid would block for good.
        close(m_ToChild);
        close(m_FromChild);
        waitpid(m_Pid, nullptr, 0);
    }

    bool WriteAll(const void* bytes, size_t count)
    {
        const char* at = static_cast<const char*>(bytes);
        while (count > 0)
        {
            ssize_t n = write(m_ToChild, at, count);
            if (n <= 0)
                return false;
            at += n;
            count -= size_t(n);
        }
        return true;
    }

    std::mutex m_Mutex;
    pid_t m_Pid = -1;
    int m_ToChild = -1;
    int m_FromChild = -1;
};

void PatchTrueSize(Bytes& alone, size_t size)
{
    // A .lzma header is 13 bytes: one of properties, four of dictionary size, eight of unpacked
    // size in little-endian order from offset 5. Size 300 (0x12C) writes 2C 01 and six zeros.
    // Shorter input, such as an empty answer, is left alone.
    if (alone.size() < 13)
        return;
    for (int i = 0; i < 8; ++i)
        alone[5 + i] = uint8_t(uint64_t(size) >> (8 * i));
}
}  // namespace

Bytes TestWebStream(const TestStreamLayout& layout)
{
    ByteWriter w;
    w.Str(layout.compressed ? "VezodWeb" : "VezodRaw").U32(layout.version).Str("5.x.x").Str("5.2.0v3").U32(0);
    size_t headerSizeAt = w.Size();
    w.U32(0);
    std::vector<std::pair<uint32_t, uint32_t> > levels = layout.levels;
    // The default level ends at the section's size; its data end is dataSize, or the section's
    // size again when dataSize is 0, as for a raw stream.
    if (levels.empty())
        levels.push_back({uint32_t(layout.section.size()), layout.dataSize ? layout.dataSize : uint32_t(layout.section.size())});
    w.U32(layout.levelsNeeded).U32(uint32_t(levels.size()));
    for (const auto& level : levels)
        w.U32(level.first).U32(level.second);
    size_t completeAt = w.Size();
    if (layout.version >= 2)
        w.U32(0);
    if (layout.version >= 3)
        w.U32(0);
    // The header size covers everything written so far, so it is patched before the section is
    // appended; the complete size is patched after it.
    w.PatchU32(headerSizeAt, uint32_t(w.Size()));
    w.Raw(layout.section);
    if (layout.version >= 2)
        w.PatchU32(completeAt, uint32_t(w.Size()));
    return w.bytes;
}

Bytes RawTestStream(const std::vector<std::pair<std::string, Bytes> >& files, uint32_t version)
{
    TestStreamLayout layout;
    layout.version = version;
    layout.section = BuildLegacyPayload(files);
    return TestWebStream(layout);
}

Bytes CompressedTestStream(const std::vector<std::pair<std::string, Bytes> >& files, uint32_t version)
{
    Bytes data = BuildLegacyPayload(files);
    TestStreamLayout layout;
    layout.compressed = true;
    layout.version = version;
    layout.section = PythonLzmaAlone(data);
    layout.dataSize = uint32_t(data.size());
    return TestWebStream(layout);
}

Bytes PythonLzmaAlone(const Bytes& data, int preset)
{
    Bytes alone = PythonOracle::Get().Call('l', preset, data);
    PatchTrueSize(alone, data.size());
    return alone;
}

Bytes XzLzmaAloneWithSize(const Bytes& data, const std::string& options)
{
    Bytes alone = XzLzmaAlone(data, options);
    PatchTrueSize(alone, data.size());
    return alone;
}

uint32_t PythonCrc32(const Bytes& data)
{
    Bytes text = PythonOracle::Get().Call('c', 0, data);
    return uint32_t(strtoul(std::string(text.begin(), text.end()).c_str(), nullptr, 10));
}

Bytes ReadThroughFileSystem(const std::string& path)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    if (!IsFileCreated(path) || !ReadBufferFromFile(buffer, path))
        return Bytes{'?'};
    return Bytes(buffer.begin(), buffer.end());
}

void FinishStream(VezodWebStream& stream)
{
    stream.WaitForThreadDecompression();
}
