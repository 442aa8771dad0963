// An optional value held on the heap, for records that rarely carry it: an absent value costs a pointer.
#pragma once

#include <memory>
#include <optional>
#include <utility>

// Reads like std::optional (bool test, *, ->, emplace, reset, = value, = std::nullopt) and copies its
// value like it; only where the value lives differs. A run keeps one summary per message, and most
// messages are neither meetings, tasks nor contacts.
template <typename T> class BoxedOptional {
public:
    BoxedOptional() = default;
    BoxedOptional(std::nullopt_t) { }
    BoxedOptional(T value)
        : m_value(std::make_unique<T>(std::move(value)))
    {
    }
    BoxedOptional(const BoxedOptional& other)
        : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr)
    {
    }
    BoxedOptional(BoxedOptional&&) noexcept = default;
    BoxedOptional& operator=(const BoxedOptional& other)
    {
        if (this != &other) {
            m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
        }
        return *this;
    }
    BoxedOptional& operator=(BoxedOptional&&) noexcept = default;
    BoxedOptional& operator=(std::nullopt_t)
    {
        m_value.reset();
        return *this;
    }
    BoxedOptional& operator=(T value)
    {
        m_value = std::make_unique<T>(std::move(value));
        return *this;
    }
    BoxedOptional& operator=(std::optional<T> value)
    {
        m_value = value ? std::make_unique<T>(std::move(*value)) : nullptr;
        return *this;
    }

    bool has_value() const { return m_value != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return m_value.get(); }
    const T* operator->() const { return m_value.get(); }
    template <typename... Args> T& emplace(Args&&... args)
    {
        m_value = std::make_unique<T>(std::forward<Args>(args)...);
        return *m_value;
    }
    void reset() { m_value.reset(); }

private:
    std::unique_ptr<T> m_value;
};
