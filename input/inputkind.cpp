// Recognising an input by its first bytes: the signatures, then the start of an e-mail.
#include "inputkind.h"

#include <string_view>

#include "inputfile.h"
#include "signatures.h"

namespace {

// An e-mail starts with a header field: a name of printable ASCII but ':', optional blanks, then
// ':' (RFC 5322 2.2). An mbox starts with the "From " line before each of its e-mails. Either may come
// after a UTF-8 byte-order mark, which some programs write before a message they save.
InputKind MailKindOf(ByteSpan bytes)
{
    if (StartsWithByteOrderMark(bytes)) {
        bytes = bytes.subspan(kUtf8ByteOrderMark.size());
    }
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (head.starts_with("From ")) {
        return InputKind::Mbox;
    }
    std::size_t i = 0;
    while (i < head.size() && head[i] > ' ' && head[i] < 127 && head[i] != ':') {
        ++i;
    }
    if (i == 0) {
        return InputKind::Unknown;
    }
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) {
        ++i;
    }
    return i < head.size() && head[i] == ':' ? InputKind::Email : InputKind::Unknown;
}

} // namespace

InputKind KindOf(ByteSpan head)
{
    if (StartsAsTnefStream(head)) {
        return InputKind::Tnef;
    }
    if (StartsAsCompoundFile(head)) {
        return InputKind::CompoundFile;
    }
    return MailKindOf(head);
}

InputKind KindOf(const InputFile& input)
{
    return KindOf(input.Head());
}
