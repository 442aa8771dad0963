// The values of a decoded message as bytes and text.
#include "recordvalues.h"

#include <cstring>

bool IsValuePresent(const variableLength* value)
{
    if (value == nullptr || value == MAPI_UNDEFINED || value->size < 0) {
        return false;
    }
    return value->size == 0 || value->data != nullptr;
}

ByteSpan ValueBytes(const variableLength* value)
{
    if (value == nullptr || value == MAPI_UNDEFINED || value->data == nullptr || value->size <= 0) {
        return {};
    }
    return { value->data, static_cast<std::size_t>(value->size) };
}

std::string_view ValueText(const variableLength* value)
{
    if (!IsValuePresent(value) || value->size == 0) {
        return {};
    }
    const char* bytes = reinterpret_cast<const char*>(value->data);
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(value->size));
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes)
                                    : static_cast<std::size_t>(value->size);
    return { bytes, length };
}

int MessageCodePage(const TNEFStruct& message)
{
    const variableLength& codePage = message.CodePage;
    const auto number = codePage.data && codePage.size > 0
        ? ReadU32(ByteSpan(codePage.data, static_cast<std::size_t>(codePage.size)))
        : std::nullopt;
    return number && *number <= 0x7FFFFFFF ? static_cast<int>(*number) : 1252;
}
