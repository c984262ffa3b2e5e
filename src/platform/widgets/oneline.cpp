#include "oneline.h"

#include <QLineEdit>
#include <QValidator>

namespace platform {

namespace {
bool isLineBreak(QChar c)
{
    // The characters that always end a line: LF, VT, FF, CR, NEL and the
    // Unicode line and paragraph separators.
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Accepts any text once its line breaks are gone; the cursor keeps its place
// among the characters that stay.
class OneLine : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        QString kept;
        kept.reserve(input.size());
        int keptBefore = 0;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (isLineBreak(input[i]))
                continue;
            kept += input[i];
            if (i < position)
                ++keptBefore;
        }
        if (kept.size() != input.size()) {
            input = kept;
            position = keptBefore;
        }
        return Acceptable;
    }
};
} // namespace

void keepOnOneLine(QLineEdit* field)
{
    field->setValidator(new OneLine(field));
}

} // namespace platform

#include "oneline.moc"
