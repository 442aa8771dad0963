// Reading an e-mail held in memory as an attached message of the run's open message.
#include "attachedemails.h"

#include <string>

#include "emailmessage.h"
#include "embeddeditems.h"
#include "messagereader.h"
#include "parsedmail.h"

namespace {

class AttachedEmails final : public EmbeddedEmailReader {
public:
    bool ConvertEmail(ConversionRun& run, ByteSpan bytes) const override
    {
        InitGMime();
        // The reader holds the stream that the parts' content reads from, to the end of the walk.
        MessageReader reader(bytes);
        GPtr<GMimeMessage> message;
        std::string prefix;
        const MessageReader::Step step = reader.Next(message, prefix, nullptr);
        if (step == MessageReader::Step::TooComplex) {
            run.AddWarning(
                "An attached e-mail has too many parts, parts nested too deeply or too many header "
                "lines: it is only listed as a file.");
        }
        if (step != MessageReader::Step::Message || !message) {
            return false;
        }
        ConvertAttachedEmail(run, message.get());
        return true;
    }
};

} // namespace

const EmbeddedEmailReader& AttachedEmailReader()
{
    static const AttachedEmails reader;
    return reader;
}
