// A GMime filter that removes the mbox quoting of "From " lines, and its use on a message's parts.
#include "fromunquote.h"

#include <cstring>
#include <memory>

namespace {

// Where the filter is in the line it reads.
enum class LineState {
    Start, // at the start of a line
    Quotes, // after the line's first '>' (held back) and maybe more (passed on)
    Word, // after the quotes and `matched` bytes of "From " (held back)
    Rest, // the line is no quoted "From ": passed on up to its end
};

constexpr char kFrom[] = "From ";
constexpr std::size_t kFromLength = 5;

struct FromUnquoteFilter {
    GMimeFilter parent;
    LineState state;
    std::size_t matched;
};

struct FromUnquoteFilterClass {
    GMimeFilterClass parentClass;
};

GType FromUnquoteFilterType();

FromUnquoteFilter* AsFilter(GMimeFilter* filter)
{
    return G_TYPE_CHECK_INSTANCE_CAST(filter, FromUnquoteFilterType(), FromUnquoteFilter);
}

// Passes on what the line holds back: its first '>' and the part of "From " read so far.
char* ReleaseHeld(FromUnquoteFilter* self, char* out)
{
    if (self->state == LineState::Quotes || self->state == LineState::Word) {
        *out++ = '>';
        std::memcpy(out, kFrom, self->matched);
        out += self->matched;
    }
    self->matched = 0;
    return out;
}

// At most the held bytes (one '>' and four of "From ") come out beyond what goes in.
constexpr std::size_t kMostHeld = 1 + kFromLength;

void Filter(GMimeFilter* filter, char* in, std::size_t length, std::size_t, char** out,
    std::size_t* outLength, std::size_t* outPrespace)
{
    FromUnquoteFilter* self = AsFilter(filter);
    g_mime_filter_set_size(filter, length + kMostHeld, FALSE);
    char* to = filter->outbuf;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = in[i];
        if (c == '\n') {
            to = ReleaseHeld(self, to);
            *to++ = c;
            self->state = LineState::Start;
            continue;
        }
        switch (self->state) {
        case LineState::Start:
            if (c == '>') {
                self->state = LineState::Quotes;
            } else {
                *to++ = c;
                self->state = LineState::Rest;
            }
            break;
        case LineState::Quotes:
            if (c == '>') {
                // The '>' held back and this one are alike: this one goes on in its place.
                *to++ = c;
                break;
            }
            self->state = LineState::Word;
            [[fallthrough]];
        case LineState::Word:
            if (c == kFrom[self->matched]) {
                if (++self->matched == kFromLength) {
                    // A quoted "From " line: the held '>' is the one to drop.
                    std::memcpy(to, kFrom, kFromLength);
                    to += kFromLength;
                    self->matched = 0;
                    self->state = LineState::Rest;
                }
            } else {
                to = ReleaseHeld(self, to);
                *to++ = c;
                self->state = LineState::Rest;
            }
            break;
        case LineState::Rest:
            *to++ = c;
            break;
        }
    }
    *out = filter->outbuf;
    *outLength = static_cast<std::size_t>(to - filter->outbuf);
    *outPrespace = filter->outpre;
}

void Complete(GMimeFilter* filter, char* in, std::size_t length, std::size_t prespace, char** out,
    std::size_t* outLength, std::size_t* outPrespace)
{
    Filter(filter, in, length, prespace, out, outLength, outPrespace);
    FromUnquoteFilter* self = AsFilter(filter);
    // The content's last line, without a line feed, may still hold bytes back.
    g_mime_filter_set_size(filter, *outLength + kMostHeld, TRUE);
    char* end = ReleaseHeld(self, filter->outbuf + *outLength);
    self->state = LineState::Start;
    *out = filter->outbuf;
    *outLength = static_cast<std::size_t>(end - filter->outbuf);
}

void Reset(GMimeFilter* filter)
{
    FromUnquoteFilter* self = AsFilter(filter);
    self->state = LineState::Start;
    self->matched = 0;
}

GMimeFilter* Copy(GMimeFilter*)
{
    return NewFromUnquoteFilter();
}

void InitClass(gpointer klass, gpointer)
{
    GMimeFilterClass* filterClass = GMIME_FILTER_CLASS(klass);
    filterClass->copy = Copy;
    filterClass->filter = Filter;
    filterClass->complete = Complete;
    filterClass->reset = Reset;
}

void InitInstance(GTypeInstance* instance, gpointer)
{
    FromUnquoteFilter* self = reinterpret_cast<FromUnquoteFilter*>(instance);
    self->state = LineState::Start;
    self->matched = 0;
}

GType FromUnquoteFilterType()
{
    static const GType type = g_type_register_static_simple(GMIME_TYPE_FILTER,
        g_intern_static_string("TarnwickFromUnquoteFilter"), sizeof(FromUnquoteFilterClass), InitClass,
        sizeof(FromUnquoteFilter), InitInstance, GTypeFlags(0));
    return type;
}

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

void UnquotePart(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    GMimeStream* raw = content != nullptr ? g_mime_data_wrapper_get_stream(content) : nullptr;
    if (raw == nullptr || g_mime_data_wrapper_get_encoding(content) == GMIME_CONTENT_ENCODING_BASE64) {
        return;
    }
    std::unique_ptr<GMimeStream, Unref> filtered(g_mime_stream_filter_new(raw));
    std::unique_ptr<GMimeFilter, Unref> filter(NewFromUnquoteFilter());
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered.get()), filter.get());
    g_mime_data_wrapper_set_stream(content, filtered.get());
}

} // namespace

GMimeFilter* NewFromUnquoteFilter()
{
    return GMIME_FILTER(g_object_new(FromUnquoteFilterType(), nullptr));
}

void UnquoteFromLines(GMimeObject* object)
{
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        for (int i = 0; i < count; ++i) {
            UnquoteFromLines(g_mime_multipart_get_part(multipart, i));
        }
    } else if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        GMimeObject* body = inner != nullptr ? g_mime_message_get_mime_part(inner) : nullptr;
        if (body != nullptr) {
            UnquoteFromLines(body);
        }
    } else if (GMIME_IS_PART(object)) {
        UnquotePart(GMIME_PART(object));
    }
}
