#include "Runtime/Networking/Sockets/StreamRingbuffer.h"

#include <algorithm>

#include "Runtime/Core/Memory/MemoryMacros.h"

StreamRingbuffer::StreamRingbuffer(size_t maxSize)
    : m_MaxSize(maxSize)
    , m_Capacity(kFirstBlockSize)
{
    m_Head = m_Tail = NewBlock(kFirstBlockSize);
    m_DataWritten.semaphore.Create();
    m_DataRead.semaphore.Create();
}

StreamRingbuffer::~StreamRingbuffer()
{
    for (Block* block = m_Head; block != nullptr;)
    {
        Block* next = block->next.load();
        DeleteBlock(block);
        block = next;
    }
}

StreamRingbuffer::Block* StreamRingbuffer::NewBlock(size_t size)
{
    Block* block = VEZOD_NEW(Block, kMemNetwork);
    block->data = static_cast<char*>(VEZOD_MALLOC_ALIGNED(kMemNetwork, size, 16));
    block->size = size;
    return block;
}

void StreamRingbuffer::DeleteBlock(Block* block)
{
    VEZOD_FREE(kMemNetwork, block->data);
    VEZOD_DELETE(block, kMemNetwork);
}

char* StreamRingbuffer::WritePointer(size_t* contiguous)
{
    Block* tail = m_Tail;
    const size_t write = tail->write.load();
    const size_t freeInBlock = tail->size - (write - tail->read.load());
    const size_t toBlockEnd = tail->size - (write & (tail->size - 1));
    const size_t held = m_Held.load();
    const size_t room = held < m_MaxSize ? m_MaxSize - held : 0;
    *contiguous = std::min({room, freeInBlock, toBlockEnd});
    return tail->data + (write & (tail->size - 1));
}

void StreamRingbuffer::WritePtrUpdate(size_t count)
{
    Block* tail = m_Tail;
    tail->write.fetch_add(count);
    const size_t held = m_Held.fetch_add(count) + count;
    if (tail->write.load() - tail->read.load() == tail->size && held < m_MaxSize)
    {
        // The next block doubles the total capacity: 1,024, 1,024, 2,048, 4,096...
        size_t size = kFirstBlockSize;
        while (size < m_Capacity.load())
            size <<= 1;
        Block* block = NewBlock(size);
        m_Capacity.fetch_add(size);
        tail->next.store(block);
        m_Tail = block;
    }
    Notify(m_DataWritten);
}

void StreamRingbuffer::ReleaseExhaustedHead()
{
    Block* head = m_Head;
    Block* next = head->next.load();
    if (next != nullptr && head->read.load() == head->write.load())
    {
        m_Capacity.fetch_sub(head->size);
        m_Head = next;
        DeleteBlock(head);
    }
}

const char* StreamRingbuffer::ReadPointer(size_t* contiguous)
{
    // A block the producer finished after our last read may still be the head.
    ReleaseExhaustedHead();
    Block* head = m_Head;
    const size_t read = head->read.load();
    const size_t inBlock = head->write.load() - read;
    const size_t toBlockEnd = head->size - (read & (head->size - 1));
    *contiguous = std::min({m_Held.load(), inBlock, toBlockEnd});
    return head->data + (read & (head->size - 1));
}

void StreamRingbuffer::ReadPtrUpdate(size_t count)
{
    m_Head->read.fetch_add(count);
    m_Held.fetch_sub(count);
    ReleaseExhaustedHead();
    Notify(m_DataRead);
}

void StreamRingbuffer::Notify(Waiter& waiter)
{
    if (!waiter.noWaiter.load())
        waiter.semaphore.Signal();
}

template<class Condition>
void StreamRingbuffer::Wait(Waiter& waiter, Condition stillWaiting)
{
    waiter.semaphore.Reset();
    waiter.noWaiter.store(false);
    if (stillWaiting() && !m_Released.load() && !waiter.noWaiter.load())
        waiter.semaphore.WaitForSignal();
    waiter.noWaiter.store(true);
    waiter.semaphore.Signal();
}

void StreamRingbuffer::WaitForData()
{
    Wait(m_DataWritten, [this] { return IsEmpty(); });
}

void StreamRingbuffer::WaitForSpace()
{
    Wait(m_DataRead, [this] { return IsFull(); });
}

void StreamRingbuffer::Release()
{
    m_Released.store(true);
    for (Waiter* waiter : {&m_DataWritten, &m_DataRead})
    {
        waiter->noWaiter.store(true);
        waiter->semaphore.Signal();
    }
}
