// The parser's file stream: GMime's own file stream with reads served from blocks read ahead.
#include "blockreadstream.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>
#include <unistd.h>

#include "filedescriptor.h"
#include "mimeoutline.h"

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

struct BlockReadStream {
    GMimeStreamFs parent;
    char* block; // kBlockBytes, allocated on the first read
    gint64 blockStart; // the file offset of block[0]
    std::size_t blockLength; // bytes of the file held in the block
    OutlineFeed* outline; // fed each byte before the parser reads it; null once finished
    gint64 fedTo; // the file offset up to which the outline has been fed
    bool overCap; // the outline is over a cap: nothing more is read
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

// Feeds the outline the file from where it stopped up to `end`, the block's bytes from the block and
// any before it read anew; false once it is over a cap.
bool FeedOutline(BlockReadStream* self, gint64 end)
{
    if (self->outline == nullptr || self->overCap) {
        return !self->overCap;
    }
    const gint64 blockEnd = self->blockStart + static_cast<gint64>(self->blockLength);
    while (self->fedTo < end) {
        bool fed;
        if (self->block != nullptr && self->fedTo >= self->blockStart && self->fedTo < blockEnd) {
            const std::size_t offset = static_cast<std::size_t>(self->fedTo - self->blockStart);
            const std::size_t count = static_cast<std::size_t>(std::min(end, blockEnd) - self->fedTo);
            fed = self->outline->Feed(std::string_view(self->block + offset, count));
            self->fedTo += static_cast<gint64>(count);
        } else {
            // Bytes the parser has not read: past its reads, or the rest of the file at the end.
            std::array<char, 16384> gap;
            const std::size_t want = static_cast<std::size_t>(
                std::min<gint64>(static_cast<gint64>(gap.size()), end - self->fedTo));
            const ssize_t got = ReadAt(self->parent.fd, gap.data(), want, self->fedTo);
            if (got <= 0) {
                return true;
            }
            fed = self->outline->Feed(std::string_view(gap.data(), static_cast<std::size_t>(got)));
            self->fedTo += got;
        }
        if (!fed) {
            self->overCap = true;
            return false;
        }
    }
    return true;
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
    if (self->overCap) {
        return -1;
    }
    const gint64 position = stream->position;
    const bool inBlock = self->block != nullptr && position >= self->blockStart
        && position < self->blockStart + static_cast<gint64>(self->blockLength);
    if (!inBlock) {
        if (self->block == nullptr) {
            self->block = static_cast<char*>(g_malloc(kBlockBytes));
        }
        const ssize_t got = ReadAt(fs->fd, self->block, kBlockBytes, position);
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
        if (!FeedOutline(self, position + got)) {
            return -1;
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
    self->outline = nullptr;
    self->fedTo = 0;
    self->overCap = false;
}

GType BlockReadStreamType()
{
    static const GType type = g_type_register_static_simple(GMIME_TYPE_STREAM_FS,
        g_intern_static_string("TarnwickBlockReadStream"), sizeof(BlockReadStreamClass),
        InitBlockReadStreamClass, sizeof(BlockReadStream), InitBlockReadStream, GTypeFlags(0));
    return type;
}

} // namespace

GMimeStream* NewBlockReadStream(int fd, OutlineFeed& outline)
{
    GMimeStream* stream = GMIME_STREAM(g_object_new(BlockReadStreamType(), nullptr));
    GMimeStreamFs* fs = GMIME_STREAM_FS(stream);
    fs->fd = fd;
    fs->owner = TRUE;
    fs->eos = FALSE;
    const gint64 start = ::lseek(fd, 0, SEEK_CUR);
    g_mime_stream_construct(stream, start, -1);
    BlockReadStream* self = AsBlockReadStream(stream);
    self->outline = &outline;
    self->fedTo = std::max<gint64>(start, 0);
    return stream;
}

bool FinishOutline(GMimeStream* stream)
{
    BlockReadStream* self = AsBlockReadStream(stream);
    const bool within = FeedOutline(self, std::numeric_limits<gint64>::max());
    self->outline = nullptr;
    return within;
}
