// The front door: each kind of input to its reader, with the readers it needs for what it carries.
#include "convertinput.h"

#include "attachedemails.h"
#include "convert.h"
#include "emailinput.h"
#include "inputfile.h"
#include "inputkind.h"
#include "outlookitems.h"

InputResult ConvertInput(ConversionRun& run, const InputFile& input)
{
    // A TNEF stream and an e-mail may carry Outlook items, an Outlook item attached messages of its
    // own and e-mails: the Outlook reader and the e-mail reader read each where the walk meets it.
    run.InstallItemReaders(&OutlookItemReader(), &EmbeddedOutlookItemReader(), &AttachedEmailReader());
    const InputKind kind = KindOf(input);
    switch (kind) {
    case InputKind::Tnef:
        return ConvertTnefInput(run, input.Descriptor(), input.Size());
    case InputKind::CompoundFile:
        return ConvertOutlookItem(run, input.Descriptor());
    case InputKind::Email:
    case InputKind::Mbox:
        return ConvertEmailInput(run, input.Descriptor(), kind == InputKind::Mbox);
    case InputKind::Unknown:
        break;
    }
    return { InputStatus::NotTnef, 0, std::string(FactsOf(InputStatus::NotTnef).meaning) };
}

InputResult ConvertInput(ConversionRun& run, const std::string& path, SpoolAllowance* allowance)
{
    InputFile input;
    if (InputResult opened = OpenInput(path, input, run.Settings().stop, allowance); !opened.Converted()) {
        return opened;
    }
    return ConvertInput(run, input);
}
