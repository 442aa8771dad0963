// Feeds arbitrary bytes to the .msg reader: the record alone, a whole listing run over it (attached
// items and OLE pictures included), and the picture readers on the same bytes.
#include <cstdint>
#include <cstdlib>

#include "convert.h"
#include "message.h"
#include "msgrecord.h"
#include "olepicture.h"
#include "outlookitems.h"
#include "outputfiles.h"
#include "summary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteSpan bytes(data, size);
    {
        MsgRecord record = MsgRecord::DecodeMemory(bytes);
        if (record.Result() == MsgResult::NotOutlookItem && record.Get().starting_attach.next) {
            std::abort(); // no item, yet attachments
        }
    }
    // Only listed, never written: the run must still walk everything that was read.
    AddOutlookItemBytes(bytes, 0, "/nonexistent/");
    for (const MessageSummary& summary : g_messageSummaries) {
        if (summary.depth > kMaxNestingDepth + 1) {
            std::abort();
        }
    }
    ReleaseOutputFiles();
    FindOlePicture(bytes);
    BitmapFileFromDib(bytes);
    return 0;
}
