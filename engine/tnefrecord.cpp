// Decoding a stream with the reader chosen for it, and freeing what either made.
#include "tnefrecord.h"

#include <iterator>

#include "bytesource.h"
#include "conversionrun.h"
#include "readerchoice.h"
#include "recorddescribe.h"
#include "tnefreader.h"

namespace {

// libytnef reads the file through these; the file itself is opened and closed by the caller, since
// TNEFParse leaves its file open when it stops at a damaged attribute.
int OpenFileSource(TNEFIOStruct*)
{
    return 0;
}

// What libytnef's reading callbacks see of a file.
struct FileAndStop {
    std::FILE* file;
    std::stop_token stop;
};

int ReadFileSource(TNEFIOStruct* io, int size, int count, void* destination)
{
    const auto* source = static_cast<const FileAndStop*>(io->data);
    // A stopped run reads no further: libytnef then stops as at the end of a cut-off stream.
    if (size <= 0 || count <= 0 || source->stop.stop_requested()) {
        return 0;
    }
    return static_cast<int>(std::fread(
        destination, static_cast<std::size_t>(size), static_cast<std::size_t>(count), source->file));
}

int CloseFileSource(TNEFIOStruct*)
{
    return 0;
}

void CompareWithOwnReader(TnefSource& source, const TNEFStruct& library, ReaderComparison& comparison)
{
    TNEFStruct own;
    TNEFInitialize(&own);
    own.Debug = 0;
    ReadTnefStream(source, own);
    const std::string expected = DescribeRecord(library);
    const std::string actual = DescribeRecord(own);
    FreeOwnRecord(own);
    if (expected != actual && comparison.mismatches++ == 0) {
        comparison.first = "libytnef:\n" + expected + "own reader:\n" + actual;
    }
}

// The shared choice: libytnef when the headers show nothing it stops at and few enough attachments,
// and its result is complete; the engine's reader otherwise.
template <typename LibraryParse>
void Decode(TnefSource& source, const DecodeOptions& options, MessageRecord& record, int& result,
    bool& ownReader, std::optional<StreamDamage>& damage, std::vector<StreamDamage>& notices,
    LibraryParse parse)
{
    TnefScan scan = ScanTnefStream(source, options.stop);
    if (!options.stop.stop_requested()) {
        damage = std::move(scan.damage);
    }
    if (scan.padding) {
        notices.push_back(std::move(*scan.padding));
    }
    if (IsForLibrary(scan)) {
        record.Clear(MessageRecord::Maker::Library);
        result = parse(record.Fields());
        if (IsLibraryRecordComplete(result, record.Fields())) {
            if (options.comparison && source.Rewind()) {
                CompareWithOwnReader(source, record.Fields(), *options.comparison);
            }
            return;
        }
        // The engine's reader reads the stream again, into an empty record.
        record.Clear(MessageRecord::Maker::Engine);
        if (!source.Rewind()) {
            result = -1;
            return;
        }
    }
    ownReader = true;
    // libytnef refuses every attribute whose checksum is wrong: those are found here, before the
    // padding that ends the stream.
    std::vector<StreamDamage> checksums;
    result = ReadTnefStream(source, record.Fields(), options.stop, options.budget, &checksums);
    notices.insert(notices.begin(), std::make_move_iterator(checksums.begin()),
        std::make_move_iterator(checksums.end()));
}

} // namespace

TnefRecord TnefRecord::DecodeFile(
    std::FILE* file, const DecodeOptions& options, std::optional<std::uint64_t> size)
{
    TnefRecord decoded;
    FileSource source(file, size);
    FileAndStop callbacks { file, options.stop };
    Decode(source, options, decoded.m_record, decoded.m_result, decoded.m_ownReader, decoded.m_damage,
        decoded.m_notices, [&callbacks](TNEFStruct& record) {
            record.IO.data = &callbacks;
            record.IO.InitProc = OpenFileSource;
            record.IO.ReadProc = ReadFileSource;
            record.IO.CloseProc = CloseFileSource;
            return TNEFParse(&record);
        });
    return decoded;
}

TnefRecord TnefRecord::DecodeMemory(ByteSpan bytes, const DecodeOptions& options)
{
    TnefRecord decoded;
    MemorySource source(bytes);
    Decode(source, options, decoded.m_record, decoded.m_result, decoded.m_ownReader, decoded.m_damage,
        decoded.m_notices, [bytes](TNEFStruct& record) {
            // libytnef reads through a non-const pointer but does not write.
            return TNEFParseMemory(const_cast<BYTE*>(bytes.data()), static_cast<long>(bytes.size()), &record);
        });
    return decoded;
}

void TnefRecord::ReportTo(ConversionRun& run) const
{
    for (const StreamDamage& notice : m_notices) {
        run.RecordDamage(notice.offset, notice.what, notice.fault);
    }
    if (m_damage) {
        run.RecordDamage(m_damage->offset, m_damage->what, m_damage->fault);
    }
}
