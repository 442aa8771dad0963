// Choosing the reader for a stream, and freeing what either made.
#include "tnefrecord.h"

#include <cstring>
#include <string_view>

#include "convert.h"
#include "mapiproplist.h"
#include "mapitags.h"
#include "recorddescribe.h"
#include "textcodec.h"
#include "tnefreader.h"
#include "tnefsource.h"

bool g_compareReaders = false;
int g_readerMismatches = 0;
std::string g_firstReaderMismatch;

namespace {

// libytnef reads the file through these; the file itself is opened and closed by the caller, since
// TNEFParse leaves its file open when it stops at a damaged attribute.
int OpenFileSource(TNEFIOStruct*)
{
    return 0;
}

int ReadFileSource(TNEFIOStruct* io, int size, int count, void* destination)
{
    // A cancelled run reads no further: libytnef then stops as at the end of a cut-off stream.
    if (size <= 0 || count <= 0 || g_cancelRun) {
        return 0;
    }
    return static_cast<int>(std::fread(destination, static_cast<std::size_t>(size),
        static_cast<std::size_t>(count), static_cast<std::FILE*>(io->data)));
}

int CloseFileSource(TNEFIOStruct*)
{
    return 0;
}

bool IsValueComplete(std::uint32_t type, const variableLength& value)
{
    if (value.size > 0 && value.data == nullptr) {
        return false; // a value libytnef refused to allocate
    }
    if (type != PT_UNICODE || value.size <= 0) {
        return true;
    }
    // libytnef converts into a buffer of the UTF-16 size: text longer than that loses its end, and
    // characters beyond U+FFFF come out as surrogate halves.
    const char* bytes = reinterpret_cast<const char*>(value.data);
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(value.size));
    return zero && IsValidUtf8(std::string_view(bytes, static_cast<const char*>(zero) - bytes));
}

bool AreMapiPropsComplete(const MAPIProps& props)
{
    for (DWORD i = 0; i < props.count; ++i) {
        const MAPIProperty& property = props.properties[i];
        const std::uint32_t type = (property.id & 0xFFFF) & ~std::uint32_t { mapi_tags::kMvFlag };
        // libytnef reads PT_CURRENCY and PT_APPTIME as four bytes where the stream holds eight, so
        // what follows them in the list is misread.
        if (type == PT_CURRENCY || type == PT_APPTIME) {
            return false;
        }
        for (ULONG j = 0; property.data && j < property.count; ++j) {
            if (!IsValueComplete(type, property.data[j])) {
                return false;
            }
        }
    }
    return true;
}

bool IsFieldComplete(const variableLength& field)
{
    return field.size <= 0 || field.data != nullptr;
}

// Whether the subject is libytnef's copy of a PT_UNICODE property that names it: it then holds the undefined
// bytes after the converted text.
bool IsSubjectFromUnicode(const TNEFStruct& record, const MAPIProps& props)
{
    const MAPIProperty* property = FindSubjectProperty(props);
    if (!property) {
        return false;
    }
    const variableLength& value = property->data[0];
    if ((property->id & 0xFFFF) != PT_UNICODE || value.size != record.subject.size || !value.data) {
        return false;
    }
    for (int j = 0; j < value.size; ++j) {
        if (record.subject.data[j] != mapi_tags::SubjectByte(value.data[j])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool IsLibraryRecordComplete(int result, const TNEFStruct& record)
{
    if (result != 0 || !AreMapiPropsComplete(record.MapiProperties)) {
        return false;
    }
    const bool subject = record.subject.data && record.subject.size > 0;
    if (subject && IsSubjectFromUnicode(record, record.MapiProperties)) {
        return false;
    }
    for (const Attachment* attachment = &record.starting_attach; attachment; attachment = attachment->next) {
        if (!AreMapiPropsComplete(attachment->MAPI) || !IsFieldComplete(attachment->Title)
            || !IsFieldComplete(attachment->FileData)
            || (subject && IsSubjectFromUnicode(record, attachment->MAPI))) {
            return false;
        }
    }
    return true;
}

TnefRecord::TnefRecord()
    : m_record(std::make_unique<TNEFStruct>())
{
    TNEFInitialize(m_record.get());
    m_record->Debug = 0;
}

TnefRecord::~TnefRecord()
{
    Release();
}

void TnefRecord::Release()
{
    if (!m_record) {
        return;
    }
    if (m_ownReader) {
        FreeOwnRecord(*m_record);
    } else {
        TNEFFree(m_record.get());
    }
}

namespace {

void CompareWithOwnReader(TnefSource& source, const TNEFStruct& library)
{
    TNEFStruct own;
    TNEFInitialize(&own);
    own.Debug = 0;
    ReadTnefStream(source, own);
    const std::string expected = DescribeRecord(library);
    const std::string actual = DescribeRecord(own);
    FreeOwnRecord(own);
    if (expected != actual && g_readerMismatches++ == 0) {
        g_firstReaderMismatch = "libytnef:\n" + expected + "own reader:\n" + actual;
    }
}

// The shared choice: libytnef when the headers show nothing it stops at and few enough attachments,
// and its result is complete; the engine's reader otherwise.
template <typename LibraryParse>
void Decode(
    TnefSource& source, std::unique_ptr<TNEFStruct>& record, int& result, bool& ownReader, LibraryParse parse)
{
    const TnefScan scan = ScanTnefStream(source);
    if (!scan.beyondLibrary && scan.attachments <= kLibraryAttachmentLimit) {
        result = parse(*record);
        if (IsLibraryRecordComplete(result, *record)) {
            if (g_compareReaders && source.Rewind()) {
                CompareWithOwnReader(source, *record);
            }
            return;
        }
        TNEFFree(record.get());
        TNEFInitialize(record.get());
        record->Debug = 0;
        if (!source.Rewind()) {
            result = -1;
            return;
        }
    }
    ownReader = true;
    result = ReadTnefStream(source, *record);
}

} // namespace

TnefRecord TnefRecord::DecodeFile(std::FILE* file)
{
    TnefRecord decoded;
    FileSource source(file);
    Decode(source, decoded.m_record, decoded.m_result, decoded.m_ownReader, [file](TNEFStruct& record) {
        record.IO.data = file;
        record.IO.InitProc = OpenFileSource;
        record.IO.ReadProc = ReadFileSource;
        record.IO.CloseProc = CloseFileSource;
        return TNEFParse(&record);
    });
    return decoded;
}

TnefRecord TnefRecord::DecodeMemory(ByteSpan bytes)
{
    TnefRecord decoded;
    MemorySource source(bytes);
    Decode(source, decoded.m_record, decoded.m_result, decoded.m_ownReader, [bytes](TNEFStruct& record) {
        // libytnef reads through a non-const pointer but does not write.
        return TNEFParseMemory(const_cast<BYTE*>(bytes.data()), static_cast<long>(bytes.size()), &record);
    });
    return decoded;
}
