// A thread with the stack the readers need: libgsf walks a compound file's directory recursively, one
// frame for each link it follows, as deep as the directory check allows.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// Enough for the deepest directory the check lets through, with room to spare; only touched pages
// take memory.
constexpr std::size_t kReaderStackBytes = std::size_t { 32 } * 1024 * 1024;

class ReaderThread {
public:
    // Starts `work` at once; throws std::system_error when no thread can be made.
    explicit ReaderThread(std::function<void()> work);
    // Waits for the work to end.
    ~ReaderThread();
    ReaderThread(ReaderThread&&) noexcept;
    ReaderThread& operator=(ReaderThread&&) = delete;
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
