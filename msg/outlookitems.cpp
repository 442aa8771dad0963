// Outlook items in a conversion run: the whole-file entries and the reader of attached items.
#include "outlookitems.h"

#include <string>

#include "compoundfile.h"
#include "embeddeditems.h"
#include "message.h"
#include "msgrecord.h"
#include "naming.h"
#include "olepicture.h"
#include "producedfile.h"
#include "signatures.h"

namespace {

// The picture of an OLE object, named after the attachment: its file's name and the picture's
// extension ("Picture 1.bmp"), under which it is listed too, apart from the object's own file.
void WritePicture(ConversionRun& run, std::string_view fileName, ByteSpan compound)
{
    const std::optional<OlePicture> picture = FindOlePicture(compound);
    if (!picture) {
        return;
    }
    std::string name = std::string(fileName) + picture->extension;
    const std::string path = MakeOutputPath(run, fileName, picture->extension);
    if (path.empty()) {
        return;
    }
    const std::uint64_t size = picture->bytes.size();
    WriteProducedFile(run, path,
        std::string_view(reinterpret_cast<const char*>(picture->bytes.data()), picture->bytes.size()), size,
        ProducedKind::Listed, std::move(name));
}

// What of a damaged item could not be read, said as the run's warnings; `item` names the item.
void NoteDamage(ConversionRun& run, const MsgRecord& record, std::string_view item)
{
    for (const std::string& part : record.Damage()) {
        run.AddWarning(std::string(item) + (part.empty() ? std::string() : "'s " + part)
            + " is damaged: what could not be read of it was left out.");
    }
}

class OutlookItems final : public AttachedItemReader {
public:
    AttachedItemUse Read(
        ConversionRun& run, ByteSpan payload, std::string_view fileName, int depth) const override
    {
        if (!StartsAsCompoundFile(payload)) {
            return AttachedItemUse::File;
        }
        if (depth < kMaxNestingDepth) {
            // The payload is the carrier's, which outlives the item: read in place.
            MsgRecord item = MsgRecord::DecodeInPlace(payload, run.Settings().stop, &run.Budget());
            if (item.Result() != MsgResult::NotOutlookItem) {
                NoteDamage(run, item, "The Outlook item " + std::string(fileName));
                NoteReadBudget(run);
                ProcessTnefMessage(run, item.Get(), depth + 1);
                return AttachedItemUse::MessageAndFile;
            }
        }
        WritePicture(run, fileName, payload);
        return AttachedItemUse::File;
    }
};

// Outlook items held by e-mail parts, as attached messages of the e-mail.
class EmbeddedOutlookItems final : public EmbeddedItemReader {
public:
    void ConvertItem(ConversionRun& run, ByteSpan bytes) const override
    {
        MsgRecord item = MsgRecord::DecodeMemory(bytes, run.Settings().stop, &run.Budget());
        if (item.Result() == MsgResult::Read
            || (item.Result() == MsgResult::Damaged && item.HoldsAnything())) {
            NoteDamage(run, item, "The attached Outlook item");
            NoteReadBudget(run);
            ConvertMessageRecord(run, item.Get());
        }
    }
};

} // namespace

const AttachedItemReader& OutlookItemReader()
{
    static const OutlookItems reader;
    return reader;
}

const EmbeddedItemReader& EmbeddedOutlookItemReader()
{
    static const EmbeddedOutlookItems reader;
    return reader;
}

InputResult ConvertOutlookItem(ConversionRun& run, int fd)
{
    MsgRecord item = MsgRecord::DecodeFile(fd, run.Settings().stop, &run.Budget());
    if (item.Result() == MsgResult::NotOutlookItem) {
        return InputResult { InputStatus::NotTnef, 0, MsgResultText(item.Result()) };
    }
    if (item.Result() == MsgResult::Damaged && !item.HoldsAnything()) {
        return InputResult { InputStatus::DamagedItem, 0, MsgResultText(item.Result()) };
    }
    // A damaged item gives what could be read, as a damaged TNEF stream does, and says what it lost.
    NoteDamage(run, item, "The Outlook item");
    NoteReadBudget(run);
    ConvertMessageRecord(run, item.Get());
    return InputResult {};
}
