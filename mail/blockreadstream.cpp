// The parser's file stream: GMime's own file stream with reads served from blocks read ahead.
#include "blockreadstream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

struct BlockReadStream {
    GMimeStreamFs parent;
    char* block; // kBlockBytes, allocated on the first read
    gint64 blockStart; // the file offset of block[0]
    std::size_t blockLength; // bytes of the file held in the block
};

struct BlockReadStreamClass {
    GMimeStreamFsClass parentClass;
};

GType BlockReadStreamType();
gpointer g_parentClass = nullptr;

BlockReadStream* AsBlockReadStream(GMimeStream* stream)
{
    return G_TYPE_CHECK_INSTANCE_CAST(stream, BlockReadStreamType(), BlockReadStream);
}

ssize_t ReadFromBlock(GMimeStream* stream, char* buffer, std::size_t length)
{
    BlockReadStream* self = AsBlockReadStream(stream);
    GMimeStreamFs* fs = &self->parent;
    // As GMimeStreamFs reads: -1 at the end of a bounded stream, at most up to the bound.
    if (stream->bound_end != -1) {
        if (stream->position >= stream->bound_end) {
            return -1;
        }
        length = static_cast<std::size_t>(
            std::min<gint64>(stream->bound_end - stream->position, static_cast<gint64>(length)));
    }
    const gint64 position = stream->position;
    const bool inBlock = self->block != nullptr && position >= self->blockStart
        && position < self->blockStart + static_cast<gint64>(self->blockLength);
    if (!inBlock) {
        if (self->block == nullptr) {
            self->block = static_cast<char*>(g_malloc(kBlockBytes));
        }
        ssize_t got;
        do {
            got = ::pread(fs->fd, self->block, kBlockBytes, static_cast<off_t>(position));
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            self->blockLength = 0;
            return -1;
        }
        self->blockStart = position;
        self->blockLength = static_cast<std::size_t>(got);
        if (got == 0) {
            fs->eos = TRUE;
            return 0;
        }
    }
    const std::size_t offset = static_cast<std::size_t>(position - self->blockStart);
    const std::size_t count = std::min(length, self->blockLength - offset);
    std::memcpy(buffer, self->block + offset, count);
    stream->position += static_cast<gint64>(count);
    return static_cast<ssize_t>(count);
}

void FinalizeBlockReadStream(GObject* object)
{
    g_free(AsBlockReadStream(GMIME_STREAM(object))->block);
    G_OBJECT_CLASS(g_parentClass)->finalize(object);
}

void InitBlockReadStreamClass(gpointer klass, gpointer)
{
    g_parentClass = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = FinalizeBlockReadStream;
    GMIME_STREAM_CLASS(klass)->read = ReadFromBlock;
}

void InitBlockReadStream(GTypeInstance* instance, gpointer)
{
    BlockReadStream* self = reinterpret_cast<BlockReadStream*>(instance);
    self->block = nullptr;
    self->blockStart = 0;
    self->blockLength = 0;
}

GType BlockReadStreamType()
{
    static const GType type = g_type_register_static_simple(GMIME_TYPE_STREAM_FS,
        g_intern_static_string("TarnwickBlockReadStream"), sizeof(BlockReadStreamClass),
        InitBlockReadStreamClass, sizeof(BlockReadStream), InitBlockReadStream, GTypeFlags(0));
    return type;
}

} // namespace

GMimeStream* NewBlockReadStream(int fd)
{
    GMimeStream* stream = GMIME_STREAM(g_object_new(BlockReadStreamType(), nullptr));
    GMimeStreamFs* fs = GMIME_STREAM_FS(stream);
    fs->fd = fd;
    fs->owner = TRUE;
    fs->eos = FALSE;
    g_mime_stream_construct(stream, ::lseek(fd, 0, SEEK_CUR), -1);
    return stream;
}
