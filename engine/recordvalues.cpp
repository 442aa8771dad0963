// The values of a decoded message as bytes and text.
#include "recordvalues.h"

#include <cstring>

#include "codepages.h"
#include "mapitags.h"

// MAPI_UNDEFINED is compared by pointer. A negative size, or a positive size with null data,
// counts as absent.
bool IsValuePresent(const variableLength* value)
{
    if (value == nullptr || value == MAPI_UNDEFINED || value->size < 0) {
        return false;
    }
    return value->size == 0 || value->data != nullptr;
}

// Data with a size of 0 or below gives an empty span, as an absent value does.
ByteSpan ValueBytes(const variableLength* value)
{
    if (value == nullptr || value == MAPI_UNDEFINED || value->data == nullptr || value->size <= 0) {
        return {};
    }
    return { value->data, static_cast<std::size_t>(value->size) };
}

std::string_view ValueText(const variableLength* value)
{
    // A present value of size 0 has no bytes to scan, so it gives an empty view.
    if (!IsValuePresent(value) || value->size == 0) {
        return {};
    }
    const char* bytes = reinterpret_cast<const char*>(value->data);
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(value->size));
    // The bytes "ab\0cd" with size 5 give length 2. With no zero byte the whole size is taken.
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes)
                                    : static_cast<std::size_t>(value->size);
    return { bytes, length };
}

// Falls back to 1252 when no number can be read from attOemCodepage, or when it does not fit in an
// int.
int MessageCodePage(const TNEFStruct& message)
{
    const variableLength& codePage = message.CodePage;
    const auto number = codePage.data && codePage.size > 0
        ? ReadU32(ByteSpan(codePage.data, static_cast<std::size_t>(codePage.size)))
        : std::nullopt;
    return number && *number <= 0x7FFFFFFF ? static_cast<int>(*number) : 1252;
}

std::optional<int> ItemCodePage(MAPIProps& props)
{
    const auto number = [&](std::uint16_t id) -> std::optional<std::uint32_t> {
        return ReadU32(ValueBytes(MAPIFindProperty(&props, PROP_TAG(PT_LONG, id))));
    };
    // Code page numbers are below 2^31; a larger one is none.
    for (const std::uint16_t id : { mapi_tags::kPidTagMessageCodepage, mapi_tags::kPidTagInternetCodepage }) {
        if (const std::optional<std::uint32_t> codePage = number(id); codePage && *codePage != 0
            && *codePage <= 0x7FFFFFFF && !codepages::IsUnicodeCodePage(static_cast<int>(*codePage))) {
            return static_cast<int>(*codePage);
        }
    }
    // The locale is consulted only when neither code page property gives a usable number, and its
    // mapping may itself give nothing.
    const std::optional<std::uint32_t> locale = number(mapi_tags::kPidTagMessageLocaleId);
    return locale ? codepages::AnsiCodePageOfLocale(*locale) : std::nullopt;
}

int AttachmentCodePage(Attachment& attachment, int messageCodePage)
{
    return ItemCodePage(attachment.MAPI).value_or(messageCodePage);
}
