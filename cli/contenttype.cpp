// libmagic behind one function, one handle per thread.
#include "contenttype.h"

#include <magic.h>
#include <memory>

namespace {

// Deleter that closes the handle with magic_close whenever the owning pointer is reset or
// destroyed.
struct MagicCloser {
    void operator()(magic_t handle) const { magic_close(handle); }
};
using MagicPtr = std::unique_ptr<std::remove_pointer_t<magic_t>, MagicCloser>;

MagicPtr OpenMagic()
{
    // MAGIC_MIME_TYPE asks for the bare type, such as "image/png". If the default database (null
    // path) fails to load, the handle is dropped, so callers see a null handle.
    MagicPtr handle(magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR));
    if (handle && magic_load(handle.get(), nullptr) != 0) {
        handle.reset();
    }
    return handle;
}

} // namespace

std::string ContentTypeOf(std::string_view bytes)
{
    // Opened once per thread, on that thread's first call; a thread whose open failed keeps the
    // null handle, and every call there returns empty.
    thread_local const MagicPtr handle = OpenMagic();
    if (!handle) {
        return {};
    }
    const char* type = magic_buffer(handle.get(), bytes.data(), bytes.size());
    return type ? std::string(type) : std::string();
}
