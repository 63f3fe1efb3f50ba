#include "Platform/Linux/NScreen/NScreenSharedMem.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"

std::string NScreenSegmentName(int id)
{
    return "/VezodRemoteGameNScreen" + std::to_string(id);
}

NScreenSharedMem::NScreenSharedMem(const std::string& name, size_t size, bool owner)
    : m_FileDescriptor(-1), m_Length(size + kNScreenHeaderBytes), m_Name(name), m_Owner(owner), m_Mapping(nullptr), m_Frame(nullptr)
{
}

NScreenSharedMem::~NScreenSharedMem()
{
    Close();
}

bool NScreenSharedMem::Init()
{
    const std::string path = m_Name.empty() || m_Name[0] != '/' ? "/" + m_Name : m_Name;
    m_Name = path;
    // Only the owner creates: a player that created a missing segment would
    // map an empty object and fault at its first access.
    const int flags = m_Owner ? O_CREAT | O_EXCL | O_RDWR : O_RDWR;
    m_FileDescriptor = shm_open(path.c_str(), flags, 0600);
    if (m_FileDescriptor < 0)
    {
        printf_console("NScreenSharedMem: Unable to open shared memory: %d, errno: %s\n", m_FileDescriptor, strerror(errno));
        return false;
    }
    if (m_Owner)
    {
        if (ftruncate(m_FileDescriptor, static_cast<off_t>(m_Length)) != 0)
        {
            printf_console("NScreenSharedMem: Unable to size shared memory: %d, errno: %s\n", m_FileDescriptor, strerror(errno));
            Close();
            return false;
        }
    }
    else
    {
        struct stat status = {};
        if (fstat(m_FileDescriptor, &status) != 0 || status.st_size < static_cast<off_t>(m_Length))
        {
            printf_console("NScreenSharedMem: the shared memory %s holds %lld bytes, not the %zu of the remote screen\n", path.c_str(),
                           static_cast<long long>(status.st_size), m_Length);
            Close();
            return false;
        }
    }
    void* mapping = mmap(nullptr, m_Length, PROT_READ | PROT_WRITE, MAP_SHARED, m_FileDescriptor, 0);
    if (mapping == MAP_FAILED)
    {
        printf_console("NScreenSharedMem: Unable to map shared memory: %d, errno: %s\n", m_FileDescriptor, strerror(errno));
        Close();
        return false;
    }
    m_Mapping = mapping;
    m_Frame = static_cast<uint8_t*>(mapping) + kNScreenHeaderBytes;
    if (m_Owner && !InitializeMutex())
    {
        Close();
        return false;
    }
    return true;
}

void NScreenSharedMem::Close()
{
    if (m_Mapping != nullptr)
    {
        if (m_Owner)
            ShutdownMutex();
        munmap(m_Mapping, m_Length);
    }
    m_Mapping = nullptr;
    m_Frame = nullptr;
    if (m_FileDescriptor >= 0)
    {
        close(m_FileDescriptor);
        if (m_Owner)
            shm_unlink(m_Name.c_str());
    }
    m_FileDescriptor = -1;
}

bool NScreenSharedMem::InitializeMutex()
{
    if (m_Mapping == nullptr)
        return false;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const int result = pthread_mutex_init(Mutex(), &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (result != 0)
        printf_console("NScreenSharedMem: Unable to initialise the mutex: %s\n", strerror(result));
    return result == 0;
}

void NScreenSharedMem::ShutdownMutex()
{
    if (m_Mapping != nullptr)
        pthread_mutex_destroy(Mutex());
}

bool NScreenSharedMem::Lock(int timeoutMilliseconds)
{
    if (m_Mapping == nullptr)
        return false;
    // A bounded wait: a host that stops while holding the mutex costs the
    // player a skipped exchange, not its frames.
    timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeoutMilliseconds / 1000;
    deadline.tv_nsec += long(timeoutMilliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    const int result = pthread_mutex_timedlock(Mutex(), &deadline);
    if (result == EOWNERDEAD)
    {
        // The other side died holding it; what it left in the header is
        // checked like any other value.
        pthread_mutex_consistent(Mutex());
        return true;
    }
    return result == 0;
}

void NScreenSharedMem::Unlock()
{
    if (m_Mapping != nullptr)
        pthread_mutex_unlock(Mutex());
}
