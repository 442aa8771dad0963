// The MAPI properties of one Outlook item storage (MS-OXMSG 2.4): the fixed-size values of its
// property stream and the variable-size values of its __substg1.0_ streams, into libytnef's MAPIProps
// the way the engine's TNEF reader fills it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gsf/gsf-infile.h>

#include "bytes.h"
#include "compoundfile.h"
#include "libytnef.h"

// Named property ids 0x8000 and up, by their index (MS-OXMSG 2.2.3): the set's GUID and the name,
// a number or a UTF-16 string.
struct PropertyName {
    unsigned char guid[16] = {};
    bool byString = false;
    std::uint32_t number = 0;
    std::vector<unsigned char> text; // UTF-16LE
};
using NameMap = std::vector<PropertyName>; // by id - 0x8000

// Reads the __nameid_version1.0 storage of the item's root; empty when there is none. `damaged` tells
// whether a stream of it could not be read or a name was refused (longer than any real one).
NameMap ReadNameMap(CompoundFile& file, bool& damaged);

// The size of the property stream's header (MS-OXMSG 2.4.1): a top-level message, an embedded one,
// or an attachment or recipient.
enum class PropertyHeader : std::size_t { TopMessage = 32, EmbeddedMessage = 24, Other = 8 };

struct StorageProperties {
    MAPIProps props {}; // freed by FreeOwnMapiProps
    std::uint32_t attachmentCount = 0; // as the header says (messages only)
    std::uint32_t recipientCount = 0;
    bool damaged = false; // a value or the stream itself could not be read whole
};

// Properties whose id is given in `skipped` are left out (the caller reads them itself). Each property,
// value and name is charged to the file's budget; where it runs out, or a stop is requested, the rest
// of the storage's properties is left out.
StorageProperties ReadStorageProperties(GsfInfile* storage, PropertyHeader header, const NameMap& names,
    CompoundFile& file, const std::vector<std::uint16_t>& skipped = {});
