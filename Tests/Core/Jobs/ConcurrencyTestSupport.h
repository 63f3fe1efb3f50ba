// Bounded waiting for concurrency tests: a fault that loses a wake-up must fail
// the test within seconds instead of hanging the run.
#pragma once

#include <sched.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace concurrencytest
{
// Generous: sanitizer builds on a 2-core machine run these 10-50 times slower.
const double kDeadlineSeconds = 60.0;

template<class Condition>
bool WaitUntil(Condition condition, double seconds = kDeadlineSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        sched_yield();
    }
    return true;
}

// Runs body on its own thread. Finished() answers whether it returned before
// the deadline; if not, the thread is abandoned (detached) and whatever it uses
// must stay alive, so callers keep shared state on the heap and leak it then.
class BoundedThread
{
public:
    explicit BoundedThread(std::function<void()> body)
        : m_Done(std::make_shared<std::atomic<bool>>(false))
    {
        std::shared_ptr<std::atomic<bool>> done = m_Done;
        m_Thread = std::thread([body, done]() {
            body();
            done->store(true);
        });
    }
    ~BoundedThread()
    {
        if (m_Thread.joinable())
            Finished();
    }

    bool Finished(double seconds = kDeadlineSeconds)
    {
        if (!m_Thread.joinable())
            return m_Done->load();
        if (WaitUntil([this]() { return m_Done->load(); }, seconds))
        {
            m_Thread.join();
            return true;
        }
        m_Thread.detach();
        return false;
    }

private:
    std::shared_ptr<std::atomic<bool>> m_Done;
    std::thread m_Thread;
};
}
