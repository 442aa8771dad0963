// Feeds arbitrary bytes to the .msg reader: the record alone (copied and read in place), a whole
// listing run over it (attached items and OLE pictures included), and the picture readers on the same
// bytes.
#include <cstdint>
#include <cstdlib>

#include "conversionrun.h"
#include "embeddeditems.h"
#include "message.h"
#include "msgrecord.h"
#include "olepicture.h"
#include "outlookitems.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteSpan bytes(data, size);
    {
        MsgRecord record = MsgRecord::DecodeMemory(bytes);
        if (record.Result() == MsgResult::NotOutlookItem && record.HoldsAnything()) {
            std::abort(); // no item, yet something read
        }
    }
    {
        // Read in place, its attachments' data are views into the bytes: freed with the record, never.
        MsgRecord record = MsgRecord::DecodeInPlace(bytes);
        if (record.Result() == MsgResult::NotOutlookItem && record.HoldsAnything()) {
            std::abort();
        }
    }
    // Only listed, never written: the run must still walk everything that was read.
    RunSettings settings;
    settings.outputFolder = "/nonexistent/";
    settings.writeFiles = false;
    settings.attachedItems = &OutlookItemReader();
    ConversionRun run(std::move(settings));
    EmbeddedOutlookItemReader().ConvertItem(run, bytes);
    for (const MessageSummary& summary : run.Summaries()) {
        if (summary.depth > kMaxNestingDepth) {
            std::abort();
        }
    }
    FindOlePicture(bytes);
    BitmapFileFromDib(bytes);
    return 0;
}
