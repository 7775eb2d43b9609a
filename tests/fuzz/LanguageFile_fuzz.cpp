#include "FuzzSupport.h"

#include "i18n/LanguageFile.h"

#include <QStringDecoder>

namespace {
using fuzz::expect;
} // namespace

// Any bytes read as a language file: text without a byte-order mark is UTF-8
// when it is valid UTF-8 and otherwise one letter per byte (Windows-1252);
// lookups on what was read never fail.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString text = tavlo::decodeLanguageText(bytes);
    const bool marked =
        bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF");
    if (!marked) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString asUtf8 = utf8.decode(bytes);
        if (!utf8.hasError())
            expect(text == asUtf8, "valid UTF-8 reads as UTF-8");
        else
            expect(text.size() == bytes.size(), "8-bit text reads one letter per byte");
    }
    const tavlo::LanguageFile file = tavlo::LanguageFile::fromBytes(bytes);
    (void)file.author();
    (void)file.text(QStringLiteral("MENU"), QStringLiteral("Play1"), QStringLiteral("Play"));
    (void)file.text(QStringLiteral("MSG"), QStringLiteral("0"));
    return 0;
}
