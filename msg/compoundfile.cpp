// Opening and reading compound files with libgsf, every size checked against the file first.
#include "compoundfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include "directorycheck.h"
#include "signatures.h"

namespace {

constexpr std::size_t kClassIdSize = 16;
// What stdio would take for a file of the usual block size: reads longer than it go straight into the
// reader's memory, with no copy through the buffer.
constexpr std::size_t kReadBufferBytes = 4096;
// Streams are copied in pieces of this size, so a copy holds no second whole stream.
constexpr std::size_t kCopyChunk = 1 << 20;

void InitializeLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // libgsf warns on standard error about the damage it meets (its reader, and its storages when
        // a child cannot be opened); the reader reports by its result.
        for (const char* domain : { "libgsf:msole", "libgsf" }) {
            g_log_set_handler(
                domain,
                static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        }
    });
}

CompoundOpen OpenOver(GObjectPtr<GsfInput> source, CompoundFile& file)
{
    if (!source) {
        return CompoundOpen::NotCompound;
    }
    const gsf_off_t size = gsf_input_size(source.get());
    unsigned char start[kCompoundFileSignature.size()] = {};
    if (size < static_cast<gsf_off_t>(sizeof start) || !gsf_input_read(source.get(), sizeof start, start)
        || !StartsAsCompoundFile(ByteSpan(start, sizeof start))
        || gsf_input_seek(source.get(), 0, G_SEEK_SET)) {
        return CompoundOpen::NotCompound;
    }
    // libgsf reads the whole directory as it opens the file: measured first, so that a crafted one
    // can neither overflow the stack nor take quadratic time.
    GsfInput* input = source.get();
    const DirectoryCheck check = CheckDirectory(
        static_cast<std::uint64_t>(size), [input](std::uint64_t offset, void* buffer, std::size_t count) {
            return gsf_input_seek(input, static_cast<gsf_off_t>(offset), G_SEEK_SET) == FALSE
                && gsf_input_read(input, count, static_cast<guint8*>(buffer)) != nullptr;
        });
    if (check == DirectoryCheck::TooDeep || check == DirectoryCheck::TooLarge
        || gsf_input_seek(input, 0, G_SEEK_SET)) {
        return CompoundOpen::Damaged;
    }
    GError* error = nullptr;
    GsfInfile* root = gsf_infile_msole_new(source.get(), &error);
    if (error) {
        g_error_free(error);
    }
    if (!root) {
        return CompoundOpen::Damaged;
    }
    file.root.reset(root);
    file.source = std::move(source);
    file.fileSize = static_cast<std::uint64_t>(size);
    file.unread = file.fileSize;
    return CompoundOpen::Opened;
}

} // namespace

void GObjectUnref::operator()(void* object) const
{
    if (object) {
        g_object_unref(object);
    }
}

CompoundOpen OpenCompoundMemory(ByteSpan bytes, CompoundFile& file)
{
    InitializeLibrary();
    if (!StartsAsCompoundFile(bytes)) {
        return CompoundOpen::NotCompound;
    }
    return OpenOver(
        GObjectPtr<GsfInput>(gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE)),
        file);
}

CompoundOpen OpenCompoundFile(int fd, CompoundFile& file)
{
    InitializeLibrary();
    // A stdio stream of libgsf's own over the open file, which it closes; the descriptor stays the
    // caller's.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* stream = own >= 0 ? ::fdopen(own, "rb") : nullptr;
    if (!stream) {
        if (own >= 0) {
            ::close(own);
        }
        return CompoundOpen::NotCompound;
    }
    // A buffer of the reader's own, so that stdio need not ask the file for a size to make one.
    file.readBuffer.resize(kReadBufferBytes);
    std::setvbuf(stream, file.readBuffer.data(), _IOFBF, file.readBuffer.size());
    std::rewind(stream);
    return OpenOver(GObjectPtr<GsfInput>(gsf_input_stdio_new_FILE("input", stream, FALSE)), file);
}

namespace {

// A child through the storage's own lookup, which says (unlike gsf_infile_child_by_name, which only
// warns) whether a child that is there could not be opened.
GObjectPtr<GsfInput> OpenChild(GsfInfile* storage, const char* name, int index, std::uint64_t* unopenable)
{
    if (!storage) {
        return nullptr;
    }
    GError* error = nullptr;
    GsfInfileClass* kind = GSF_INFILE_CLASS(G_OBJECT_GET_CLASS(storage));
    GObjectPtr<GsfInput> child(
        name ? kind->child_by_name(storage, name, &error) : kind->child_by_index(storage, index, &error));
    if (error) {
        g_error_free(error);
        if (unopenable) {
            ++*unopenable;
        }
        child.reset();
    }
    return child;
}

} // namespace

GObjectPtr<GsfInput> ChildByName(GsfInfile* storage, const char* name)
{
    return OpenChild(storage, name, 0, nullptr);
}

GObjectPtr<GsfInput> ChildByName(GsfInfile* storage, const char* name, CompoundFile& file)
{
    return OpenChild(storage, name, 0, &file.unopenable);
}

GObjectPtr<GsfInput> ChildByIndex(GsfInfile* storage, int index, CompoundFile& file)
{
    return OpenChild(storage, nullptr, index, &file.unopenable);
}

GsfInfile* AsStorage(GsfInput* child)
{
    if (!child || !GSF_IS_INFILE(child) || gsf_infile_num_children(GSF_INFILE(child)) < 0) {
        return nullptr;
    }
    return GSF_INFILE(child);
}

namespace {

// The stream's size when it can be read whole from what the file has left unread, which it takes.
std::optional<std::size_t> TakeSize(GsfInput* stream, CompoundFile& file)
{
    if (!stream || AsStorage(stream)) {
        return std::nullopt;
    }
    const gsf_off_t size = gsf_input_size(stream);
    if (size < 0 || static_cast<std::uint64_t>(size) > file.unread
        || static_cast<std::uint64_t>(size) >= SIZE_MAX) {
        return std::nullopt;
    }
    file.unread -= static_cast<std::uint64_t>(size);
    return static_cast<std::size_t>(size);
}

bool ReadInto(GsfInput* stream, unsigned char* buffer, std::size_t size)
{
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = size - done < kCopyChunk ? size - done : kCopyChunk;
        if (!gsf_input_read(stream, piece, buffer + done)) {
            return false;
        }
        done += piece;
    }
    return true;
}

} // namespace

std::optional<std::vector<unsigned char>> ReadWholeStream(GsfInput* stream, CompoundFile& file)
{
    const std::optional<std::size_t> size = TakeSize(stream, file);
    if (!size) {
        return std::nullopt;
    }
    std::vector<unsigned char> bytes(*size);
    if (!ReadInto(stream, bytes.data(), bytes.size())) {
        return std::nullopt;
    }
    return bytes;
}

const unsigned char* StreamInPlace(GsfInput* stream, const CompoundFile& file)
{
    if (!stream || file.inPlace.empty() || AsStorage(stream)) {
        return nullptr;
    }
    const gsf_off_t size = gsf_input_size(stream);
    if (size <= 0 || static_cast<std::uint64_t>(size) > file.inPlace.size()
        || gsf_input_seek(stream, 0, G_SEEK_SET)) {
        return nullptr;
    }
    // Without a buffer of ours libgsf hands out its source's bytes when the sectors are contiguous,
    // else a buffer of its own (which is no view).
    const guint8* bytes = gsf_input_read(stream, static_cast<std::size_t>(size), nullptr);
    const unsigned char* start = file.inPlace.data();
    const unsigned char* end = start + file.inPlace.size();
    if (!bytes || bytes < start || bytes > end
        || static_cast<std::uint64_t>(end - bytes) < static_cast<std::uint64_t>(size)) {
        return nullptr;
    }
    return bytes;
}

unsigned char* ReadWholeStreamForRecord(GsfInput* stream, CompoundFile& file, std::size_t& size, bool& ok)
{
    size = 0;
    ok = false;
    const std::optional<std::size_t> checked = TakeSize(stream, file);
    if (!checked) {
        return nullptr;
    }
    auto* buffer = static_cast<unsigned char*>(std::malloc(*checked + 1));
    if (!buffer) {
        return nullptr;
    }
    if (!ReadInto(stream, buffer, *checked)) {
        std::free(buffer);
        return nullptr;
    }
    buffer[*checked] = 0;
    size = *checked;
    ok = true;
    return buffer;
}

namespace {

bool CopyChildren(GsfInfile* from, GsfOutfile* to, CompoundFile& file, int depthLeft)
{
    const int count = gsf_infile_num_children(from);
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(from, i);
        GObjectPtr<GsfInput> child(gsf_infile_child_by_index(from, i));
        if (!name || !child) {
            return false;
        }
        GsfInfile* storage = AsStorage(child.get());
        if (storage && depthLeft <= 0) {
            return false;
        }
        GObjectPtr<GsfOutput> out(gsf_outfile_new_child(to, name, storage != nullptr));
        if (!out) {
            return false;
        }
        bool copied = true;
        if (storage) {
            copied = CopyChildren(storage, GSF_OUTFILE(out.get()), file, depthLeft - 1);
        } else if (const std::optional<std::size_t> size = TakeSize(child.get(), file)) {
            std::vector<unsigned char> chunk(*size < kCopyChunk ? *size : kCopyChunk);
            for (std::size_t done = 0; copied && done < *size;) {
                const std::size_t piece = *size - done < chunk.size() ? *size - done : chunk.size();
                copied = gsf_input_read(child.get(), piece, chunk.data())
                    && gsf_output_write(out.get(), piece, chunk.data());
                done += piece;
            }
        } else {
            copied = false;
        }
        if (!gsf_output_close(out.get()) || !copied) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::vector<unsigned char>> CopyStorage(GsfInfile* storage, CompoundFile& file, int maxDepth)
{
    GObjectPtr<GsfOutput> memory(gsf_output_memory_new());
    GObjectPtr<GsfOutfile> copy(gsf_outfile_msole_new(memory.get()));
    if (!memory || !copy) {
        return std::nullopt;
    }
    if (GSF_IS_INFILE_MSOLE(storage)) {
        guint8 classId[kClassIdSize] = {};
        if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(storage), classId)) {
            gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(copy.get()), classId);
        }
    }
    const bool copied = CopyChildren(storage, copy.get(), file, maxDepth);
    if (!gsf_output_close(GSF_OUTPUT(copy.get())) || !copied) {
        return std::nullopt;
    }
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
    const gsf_off_t size = gsf_output_size(memory.get());
    if (!bytes || size <= 0) {
        return std::nullopt;
    }
    return std::vector<unsigned char>(bytes, bytes + size);
}
