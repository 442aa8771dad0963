// Reader threads made with an explicit stack size, which std::thread cannot set.
#include "readerthread.h"

#include <pthread.h>
#include <system_error>

// The State sits on the heap, so the new thread's pointer to `work` stays valid when a
// ReaderThread is moved: a move hands over only the pointer.
struct ReaderThread::State {
    std::function<void()> work;
    pthread_t thread {};
};

namespace {

void* RunWork(void* state)
{
    static_cast<std::function<void()>*>(state)->operator()();
    return nullptr;
}

} // namespace

ReaderThread::ReaderThread(std::function<void()> work)
    : m_state(std::make_unique<State>())
{
    // Stored before the thread is created, since the new thread may run it at once.
    m_state->work = std::move(work);
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error == 0) {
        error = pthread_attr_setstacksize(&attributes, kReaderStackBytes);
        if (error == 0) {
            error = pthread_create(&m_state->thread, &attributes, RunWork, &m_state->work);
        }
        pthread_attr_destroy(&attributes);
    }
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), "cannot start a reader thread");
    }
}

ReaderThread::ReaderThread(ReaderThread&&) noexcept = default;

ReaderThread::~ReaderThread()
{
    // A moved-from ReaderThread holds no State and joins nothing.
    if (m_state) {
        pthread_join(m_state->thread, nullptr);
    }
}
