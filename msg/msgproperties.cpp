// Property streams and value streams of an Outlook item (MS-OXMSG 2.1, 2.2.3, 2.4).
#include "msgproperties.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "compoundfile.h"
#include "mapiproplist.h"
#include "mapitags.h"

namespace {

constexpr char kPropertyStream[] = "__properties_version1.0";
constexpr char kNameStorage[] = "__nameid_version1.0";
constexpr std::uint16_t kFirstNamedId = 0x8000;
constexpr std::size_t kEntrySize = 16; // tag, flags, value (MS-OXMSG 2.4.2)
constexpr std::uint16_t kPtClsid = 0x0048;
// Names of named properties are short (MS-OXMSG 2.2.3.1.4: a few dozen characters in practice); a
// longer one, which every property of its id would copy, is refused as damage.
constexpr std::size_t kMaxNameBytes = 4096;
// Values of one multi-valued property between two looks at the stop token.
constexpr std::size_t kValuesPerStopCheck = 1024;

// The property sets that a name entry gives by number (MS-OXMSG 2.2.3.1.2): PS_MAPI, PS_PUBLIC_STRINGS.
constexpr unsigned char kPsMapi[16]
    = { 0x28, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };
constexpr unsigned char kPsPublicStrings[16]
    = { 0x29, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 };

// Types whose value stands in the property stream itself (MS-OXMSG 2.1.1), with their size as the
// record keeps them: PT_I2 two bytes, PT_BOOLEAN four, as the TNEF readers store them.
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
    default:
        return 0;
    }
}

std::string StreamName(std::uint16_t id, std::uint16_t type)
{
    char name[32];
    std::snprintf(name, sizeof name, "__substg1.0_%04X%04X", unsigned { id }, unsigned { type });
    return name;
}

std::string ValueStreamName(std::uint16_t id, std::uint16_t type, std::uint32_t index)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08X", index);
    return StreamName(id, type) + suffix;
}

// One value as the record keeps it: PT_UNICODE as UTF-8 with one zero byte, empty values as
// null with size 0, others as their bytes.
bool StoreValue(std::uint16_t base, ByteSpan bytes, variableLength& value)
{
    if (bytes.empty()) {
        value = { nullptr, 0 };
        return true;
    }
    if (base == PT_UNICODE) {
        value = ConvertUnicodeValue(bytes);
        return value.data != nullptr;
    }
    value.data = static_cast<BYTE*>(std::malloc(bytes.size()));
    if (!value.data) {
        return false;
    }
    std::memcpy(value.data, bytes.data(), bytes.size());
    value.size = static_cast<int>(bytes.size());
    return true;
}

void FreeValues(MAPIProperty& property)
{
    for (ULONG i = 0; property.data && i < property.count; ++i) {
        std::free(property.data[i].data);
    }
    std::free(property.data);
    std::free(property.propnames ? property.propnames[0].data : nullptr);
    std::free(property.propnames);
    property = MAPIProperty {};
}

bool AllocateValues(MAPIProperty& property, std::size_t count)
{
    property.data = static_cast<variableLength*>(std::calloc(count, sizeof(variableLength)));
    return property.data != nullptr;
}

class StorageReader {
public:
    StorageReader(GsfInfile* storage, CompoundFile& file)
        : m_storage(storage)
        , m_file(file)
    {
    }

    // A value stream; nothing when it is missing (`damaged` stays) or cannot be read (`damaged` set).
    std::optional<std::vector<unsigned char>> Stream(const std::string& name)
    {
        const int index = ChildIndex(name);
        if (index < 0) {
            return std::nullopt;
        }
        GObjectPtr<GsfInput> child = ChildByIndex(m_storage, index, m_file);
        std::optional<std::vector<unsigned char>> bytes;
        if (child) {
            bytes = ReadWholeStream(child.get(), m_file);
        }
        if (!bytes) {
            m_damaged = true;
        }
        return bytes;
    }

    // Reads the values of one property; false when it has none that could be read.
    bool ReadValues(std::uint16_t id, std::uint16_t type, ByteSpan inlineValue, MAPIProperty& property)
    {
        const std::uint16_t base = type & ~mapi_tags::kMvFlag;
        const bool multi = (type & mapi_tags::kMvFlag) != 0;
        const std::size_t fixedSize = base == kPtClsid && multi ? 16 : FixedValueSize(base);
        if (!multi && fixedSize != 0) {
            if (!m_file.Charge(ReadBudget::kPerValue) || !AllocateValues(property, 1)
                || !StoreValue(base, inlineValue.first(fixedSize), property.data[0])) {
                return false;
            }
            if (base == PT_BOOLEAN) {
                // Only the first two bytes are the value; the rest is padding of any content.
                const bool set = inlineValue[0] != 0 || inlineValue[1] != 0;
                std::memset(property.data[0].data, 0, 4);
                property.data[0].data[0] = set ? 1 : 0;
            }
            property.count = 1;
            return true;
        }
        if (!multi) {
            if (base != PT_STRING8 && base != PT_UNICODE && base != PT_BINARY && base != kPtClsid) {
                return false; // PT_OBJECT and unknown types: read, if at all, by the caller
            }
            std::optional<std::vector<unsigned char>> bytes = Stream(StreamName(id, type));
            if (!bytes || !m_file.Charge(ReadBudget::kPerValue) || !AllocateValues(property, 1)
                || !StoreValue(base, *bytes, property.data[0])) {
                return false;
            }
            property.count = 1;
            return true;
        }
        std::optional<std::vector<unsigned char>> bytes = Stream(StreamName(id, type));
        if (!bytes) {
            return false;
        }
        if (fixedSize != 0) {
            // Multiple fixed-size values: one stream holding them one after the other.
            const std::size_t count = bytes->size() / fixedSize;
            if (count == 0 || !m_file.Charge(std::uint64_t { count } * ReadBudget::kPerValue)
                || !AllocateValues(property, count)) {
                return false;
            }
            for (std::size_t i = 0; i < count; ++i) {
                if (!StoreValue(base, ByteSpan(*bytes).subspan(i * fixedSize, fixedSize), property.data[i])) {
                    return false;
                }
                property.count = static_cast<ULONG>(i + 1);
            }
            return true;
        }
        if (base != PT_STRING8 && base != PT_UNICODE && base != PT_BINARY) {
            return false;
        }
        // Multiple variable-size values: a stream of their lengths (8 bytes each for binary, 4 for
        // strings), and one stream per value. The length stream bounds the count; a missing value
        // stream ends the values.
        const std::size_t lengthSize = base == PT_BINARY ? 8 : 4;
        const std::size_t declared = bytes->size() / lengthSize;
        std::vector<variableLength> values;
        for (std::size_t i = 0; i < declared; ++i) {
            if (i % kValuesPerStopCheck == 0 && m_file.stop.stop_requested()) {
                break;
            }
            std::optional<std::vector<unsigned char>> value
                = Stream(ValueStreamName(id, type, static_cast<std::uint32_t>(i)));
            variableLength stored {};
            if (!value || !m_file.Charge(ReadBudget::kPerValue) || !StoreValue(base, *value, stored)) {
                break;
            }
            values.push_back(stored);
        }
        if (values.empty() || !AllocateValues(property, values.size())) {
            for (variableLength& value : values) {
                std::free(value.data);
            }
            return false;
        }
        std::copy(values.begin(), values.end(), property.data);
        property.count = static_cast<ULONG>(values.size());
        return true;
    }

    bool Damaged() const { return m_damaged; }
    void SetDamaged() { m_damaged = true; }

private:
    // The child of that name by its index: the storage's names are read once into an index, as
    // libgsf looks a name up through all the children (a storage may hold thousands of values).
    int ChildIndex(const std::string& name)
    {
        if (!m_indexed) {
            m_indexed = true;
            const int count = gsf_infile_num_children(m_storage);
            m_children.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
            for (int i = 0; i < count; ++i) {
                if (const char* child = gsf_infile_name_by_index(m_storage, i)) {
                    m_children.emplace(child, i);
                }
            }
        }
        const auto found = m_children.find(name);
        return found == m_children.end() ? -1 : found->second;
    }

    GsfInfile* m_storage;
    CompoundFile& m_file;
    bool m_damaged = false;
    bool m_indexed = false;
    std::unordered_map<std::string, int> m_children;
};

// The low byte of each UTF-16 unit in a zero-filled buffer of the name's size, as the TNEF readers
// keep string names: they only identify properties.
variableLength NameValue(const std::vector<unsigned char>& utf16)
{
    variableLength name { static_cast<BYTE*>(std::calloc(utf16.size() + 1, 1)),
        static_cast<int>(utf16.size()) };
    for (std::size_t unit = 0; name.data && unit < utf16.size() / 2; ++unit) {
        name.data[unit] = utf16[unit * 2];
    }
    return name;
}

bool NameProperty(const PropertyName& name, std::uint16_t type, std::uint16_t id, MAPIProperty& property,
    CompoundFile& file)
{
    property.custom = 1;
    std::memcpy(property.guid, name.guid, sizeof property.guid);
    if (!name.byString) {
        property.id = PROP_TAG(type, name.number);
        return true;
    }
    property.id = PROP_TAG(type, id);
    // Every property of the id holds a copy of the name.
    if (!file.Charge(name.text.size())) {
        return false;
    }
    property.propnames = static_cast<variableLength*>(std::calloc(1, sizeof(variableLength)));
    if (!property.propnames) {
        return false;
    }
    property.propnames[0] = NameValue(name.text);
    property.namedproperty = 1;
    return property.propnames[0].data != nullptr;
}

} // namespace

NameMap ReadNameMap(CompoundFile& file, bool& damaged)
{
    NameMap names;
    GObjectPtr<GsfInput> child = ChildByName(file.root.get(), kNameStorage);
    GsfInfile* storage = AsStorage(child.get());
    if (!storage) {
        return names;
    }
    StorageReader reader(storage, file);
    const auto guids = reader.Stream(StreamName(0x0002, PT_BINARY));
    const auto entries = reader.Stream(StreamName(0x0003, PT_BINARY));
    const auto strings = reader.Stream(StreamName(0x0004, PT_BINARY));
    damaged = reader.Damaged();
    if (!entries) {
        return names;
    }
    const ByteSpan entryBytes(*entries);
    const ByteSpan guidBytes = guids ? ByteSpan(*guids) : ByteSpan();
    const ByteSpan stringBytes = strings ? ByteSpan(*strings) : ByteSpan();
    for (std::size_t offset = 0; offset + 8 <= entryBytes.size(); offset += 8) {
        const std::uint32_t nameOrOffset = *ReadU32(entryBytes, offset);
        const std::uint16_t kindAndGuid = *ReadU16(entryBytes, offset + 4);
        const std::uint16_t index = *ReadU16(entryBytes, offset + 6);
        const std::uint16_t guidIndex = kindAndGuid >> 1;
        PropertyName name;
        if (guidIndex == 1) {
            std::memcpy(name.guid, kPsMapi, 16);
        } else if (guidIndex == 2) {
            std::memcpy(name.guid, kPsPublicStrings, 16);
        } else if (guidIndex >= 3 && (guidIndex - 3u) < guidBytes.size() / 16) {
            std::memcpy(name.guid, guidBytes.data() + (guidIndex - 3u) * 16, 16);
        } else {
            continue; // no such set: the entry names nothing
        }
        name.byString = (kindAndGuid & 1) != 0;
        if (name.byString) {
            const auto length = ReadU32(stringBytes, nameOrOffset);
            if (!length || *length > stringBytes.size() - nameOrOffset - 4) {
                continue;
            }
            if (*length > kMaxNameBytes) {
                damaged = true;
                continue;
            }
            const ByteSpan text = stringBytes.subspan(nameOrOffset + 4, *length);
            name.text.assign(text.begin(), text.end());
        } else {
            name.number = nameOrOffset;
        }
        // The index is a 16-bit number: the map never grows beyond 65,536 entries.
        if (index >= names.size()) {
            names.resize(std::size_t { index } + 1);
        }
        names[index] = std::move(name);
    }
    return names;
}

StorageProperties ReadStorageProperties(GsfInfile* storage, PropertyHeader header, const NameMap& names,
    CompoundFile& file, const std::vector<std::uint16_t>& skipped)
{
    StorageProperties result;
    StorageReader reader(storage, file);
    const std::optional<std::vector<unsigned char>> stream = reader.Stream(kPropertyStream);
    const std::size_t headerSize = static_cast<std::size_t>(header);
    if (!stream || stream->size() < headerSize) {
        result.damaged = true;
        return result;
    }
    const ByteSpan bytes(*stream);
    if (header != PropertyHeader::Other) {
        result.recipientCount = *ReadU32(bytes, 16);
        result.attachmentCount = *ReadU32(bytes, 20);
    }
    MAPIProps& props = result.props;
    std::size_t capacity = 0;
    // A tag the stream names again names the same values: they are read once.
    std::unordered_set<std::uint32_t> seen;
    for (std::size_t offset = headerSize; offset + kEntrySize <= bytes.size(); offset += kEntrySize) {
        if (file.stop.stop_requested()) {
            break;
        }
        const std::uint32_t tag = *ReadU32(bytes, offset);
        const auto type = static_cast<std::uint16_t>(tag & 0xFFFF);
        const auto id = static_cast<std::uint16_t>(tag >> 16);
        if (std::find(skipped.begin(), skipped.end(), id) != skipped.end() || !seen.insert(tag).second) {
            continue;
        }
        if (!file.Charge(ReadBudget::kPerProperty)) {
            break;
        }
        MAPIProperty property {};
        const std::uint16_t tagType = type & ~mapi_tags::kMvFlag;
        property.id = PROP_TAG(tagType, id);
        bool ok = reader.ReadValues(id, type, bytes.subspan(offset + 8, 8), property);
        if (ok && id >= kFirstNamedId && std::size_t { id } - kFirstNamedId < names.size()) {
            ok = NameProperty(names[id - kFirstNamedId], tagType, id, property, file);
        }
        if (!ok || property.count == 0) {
            FreeValues(property);
            continue;
        }
        // The list grows with what is really there (the stream's size would bound it only loosely).
        if (props.count == capacity) {
            const std::size_t grown = capacity == 0 ? 16 : capacity * 2;
            auto* larger
                = static_cast<MAPIProperty*>(std::realloc(props.properties, grown * sizeof(MAPIProperty)));
            if (!larger) {
                FreeValues(property);
                reader.SetDamaged();
                break;
            }
            props.properties = larger;
            capacity = grown;
        }
        props.properties[props.count++] = property;
    }
    result.damaged = reader.Damaged();
    return result;
}
