// MAPI property lists: counts, ordinary and named properties, fixed and variable-size values.
#include "mapiproplist.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "mapitags.h"

namespace {

constexpr std::uint16_t kFirstNamedId = 0x8000; // ids from here on are named (MS-OXPROPS 1.3.3)
constexpr std::uint32_t kNameById = 0;
constexpr std::uint32_t kNameByString = 1;

// Values are padded to four bytes; a list whose last padding is missing is still read.
void SkipPadding(ByteCursor& cursor, std::size_t size)
{
    cursor.SkipUpTo((4 - size % 4) % 4);
}

// The size of one value of a fixed-size type (MS-OXCDATA 2.11.1); 0 for a variable-size or unknown
// type. PT_I2 keeps its two bytes and PT_BOOLEAN four, as libytnef stores them.
std::size_t FixedValueSize(std::uint16_t type)
{
    switch (type) {
    case PT_I2:
        return 2;
    case PT_LONG:
    case PT_R4:
    case PT_ERROR:
    case PT_BOOLEAN:
        return 4;
    case PT_DOUBLE:
    case PT_CURRENCY:
    case PT_APPTIME:
    case PT_I8:
    case PT_SYSTIME:
        return 8;
    case PT_CLSID:
        return 16;
    default:
        return 0;
    }
}

bool IsVariableSize(std::uint16_t type)
{
    return type == PT_STRING8 || type == PT_UNICODE || type == PT_BINARY || type == PT_OBJECT;
}

BYTE* CopyBytes(ByteSpan bytes)
{
    auto* data = static_cast<BYTE*>(std::malloc(bytes.size()));
    if (data) {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    return data;
}

void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A string name as libytnef keeps it: the low byte of each UTF-16 unit, in a zero-filled buffer of
// the name's size. Names only identify properties; nothing is written from them.
variableLength NameValue(ByteSpan utf16)
{
    variableLength name { nullptr, static_cast<int>(utf16.size()) };
    name.data = static_cast<BYTE*>(std::calloc(utf16.size() + 1, 1));
    for (std::size_t unit = 0; name.data && unit < utf16.size() / 2; ++unit) {
        name.data[unit] = utf16[unit * 2];
    }
    return name;
}

void FreeProperty(MAPIProperty& property)
{
    for (ULONG i = 0; property.data && i < property.count; ++i) {
        std::free(property.data[i].data);
    }
    std::free(property.data);
    for (int i = 0; property.propnames && i < property.namedproperty; ++i) {
        std::free(property.propnames[i].data);
    }
    std::free(property.propnames);
    property = MAPIProperty {};
}

// Reads the values of one property; false when the list is damaged here.
bool ReadValues(ByteCursor& cursor, std::uint16_t type, MAPIProperty& property, ReadBudget* budget)
{
    const std::uint16_t base = type & ~mapi_tags::kMvFlag;
    const bool variable = IsVariableSize(base);
    const std::size_t fixedSize = FixedValueSize(base);
    if (!variable && fixedSize == 0) {
        return false; // unknown type: its size, and so everything after it, is unknown
    }
    // Variable-size values come with a count even when single; as for libytnef, a single-valued
    // property has one value whatever that count says.
    std::uint32_t count = 1;
    if ((variable || (type & mapi_tags::kMvFlag)) && !cursor.U32(count)) {
        return false;
    }
    if (!(type & mapi_tags::kMvFlag)) {
        count = 1;
    }
    if (count == 0) {
        return true; // a multi-valued property without values: the caller leaves it out
    }
    // Every value takes at least its size field or its fixed size: a larger count cannot be real.
    if (count > cursor.Remaining() / (variable ? 4 : fixedSize)) {
        return false;
    }
    if (budget && !budget->Take(std::uint64_t { count } * ReadBudget::kPerValue)) {
        return false;
    }
    property.data = static_cast<variableLength*>(std::calloc(count, sizeof(variableLength)));
    if (!property.data) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = static_cast<std::uint32_t>(fixedSize);
        if (variable && !cursor.U32(size)) {
            return false;
        }
        ByteSpan bytes;
        if (!cursor.Take(size, bytes)) {
            return false;
        }
        SkipPadding(cursor, size);
        variableLength& value = property.data[property.count++];
        if (size == 0) {
            value = { nullptr, 0 }; // present and empty, as libytnef leaves it
        } else if (base == PT_UNICODE) {
            value = ConvertUnicodeValue(bytes);
        } else {
            value = { CopyBytes(bytes), static_cast<int>(size) };
        }
        if (!value.data && size != 0) {
            return false;
        }
    }
    return true;
}

// Reads one property; false (with `property` freed) when the list is damaged here.
bool ReadProperty(ByteCursor& cursor, MAPIProperty& property, ReadBudget* budget)
{
    if (budget && !budget->Take(ReadBudget::kPerProperty)) {
        return false;
    }
    std::uint16_t type = 0;
    std::uint16_t id = 0;
    if (!cursor.U16(type) || !cursor.U16(id)) {
        return false;
    }
    // The tag keeps the type without its multi-valued flag; the value count tells.
    const std::uint16_t tagType = type & ~mapi_tags::kMvFlag;
    property.id = PROP_TAG(tagType, id);
    if (id >= kFirstNamedId) {
        ByteSpan guid;
        std::uint32_t kind = 0;
        if (!cursor.Take(16, guid) || !cursor.U32(kind)) {
            return false;
        }
        std::memcpy(property.guid, guid.data(), 16);
        property.custom = 1;
        if (kind == kNameById) {
            std::uint32_t numericId = 0;
            if (!cursor.U32(numericId)) {
                return false;
            }
            property.id = PROP_TAG(tagType, numericId);
        } else if (kind == kNameByString) {
            std::uint32_t size = 0;
            ByteSpan name;
            if (!cursor.U32(size) || !cursor.Take(size, name)) {
                return false;
            }
            SkipPadding(cursor, size);
            property.propnames = static_cast<variableLength*>(std::calloc(1, sizeof(variableLength)));
            if (!property.propnames) {
                return false;
            }
            property.propnames[0] = NameValue(name);
            property.namedproperty = 1;
        } else {
            return false;
        }
    }
    if (!ReadValues(cursor, type, property, budget)) {
        FreeProperty(property);
        return false;
    }
    return true;
}

} // namespace

variableLength ConvertUnicodeValue(ByteSpan utf16)
{
    std::string text;
    const std::size_t units = utf16.size() / 2; // an odd last byte is no unit
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint32_t unit = utf16[2 * i] | utf16[2 * i + 1] << 8;
        if (unit == 0) {
            break;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = utf16[2 * i + 2] | utf16[2 * i + 3] << 8;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(text, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
    const std::size_t size = text.size() + 1;
    variableLength value { static_cast<BYTE*>(std::calloc(size, 1)), static_cast<int>(size) };
    if (value.data) {
        std::memcpy(value.data, text.data(), text.size());
    }
    return value;
}

void ReadMapiPropertyList(ByteSpan bytes, MAPIProps& props, ReadBudget* budget)
{
    ByteCursor cursor(bytes);
    std::uint32_t declared = 0;
    if (!cursor.U32(declared)) {
        return;
    }
    // The declared count only bounds the loop; storage grows with what is really there, and every
    // property takes at least eight bytes. It grows in place: large blocks are remapped, not copied.
    std::size_t capacity = 0;
    while (props.count < declared && cursor.Remaining() >= 8) {
        MAPIProperty property {};
        if (!ReadProperty(cursor, property, budget)) {
            break;
        }
        if (property.count == 0) {
            FreeProperty(property);
            continue;
        }
        if (props.count == capacity) {
            const std::size_t grown = capacity == 0 ? 16 : capacity * 2;
            auto* larger
                = static_cast<MAPIProperty*>(std::realloc(props.properties, grown * sizeof(MAPIProperty)));
            if (!larger) {
                FreeProperty(property);
                break;
            }
            props.properties = larger;
            capacity = grown;
        }
        props.properties[props.count++] = property;
    }
}

void FreeOwnMapiProps(MAPIProps& props)
{
    for (DWORD i = 0; props.properties && i < props.count; ++i) {
        FreeProperty(props.properties[i]);
    }
    std::free(props.properties);
    props = MAPIProps {};
}

const MAPIProperty* FindSubjectProperty(const MAPIProps& props)
{
    for (DWORD i = 0; i < props.count; ++i) {
        const MAPIProperty& property = props.properties[i];
        if (mapi_tags::NamesSubject(property.id >> 16) && property.count != 0 && property.data) {
            return &property;
        }
    }
    return nullptr;
}
