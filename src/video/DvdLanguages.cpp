#include "DvdLanguages.h"

#include <array>

namespace tavlo::dvd {

namespace {

// Discs follow ISO 639 as of 1988, so Hebrew is "iw" and Indonesian "in".
// Konkani and Syriac have no two-letter code.
constexpr std::array<const char *, 140> kCodes = {
    "",   "af", "sq", "ar", "ar", "ar", "ar", "ar", "ar", "ar", "ar", "ar", "ar", "ar", "ar", "ar", "ar", "ar", "ar",
    "hy", "az", "az", "eu", "be", "bg", "my", "ca", "zh", "zh", "zh", "zh", "zh", "hr", "cs", "da", "dv", "nl", "nl",
    "en", "en", "en", "en", "en", "en", "en", "en", "en", "en", "en", "en", "en", "et", "fo", "fa", "fi", "fr", "fr",
    "fr", "fr", "fr", "fr", "gl", "ka", "de", "de", "de", "de", "de", "el", "gu", "iw", "hi", "hu", "is", "in", "it",
    "it", "ja", "kn", "",   "ko", "ko", "ky", "lv", "lt", "lt", "mk", "ms", "ms", "mr", "mn", "no", "no", "pl", "pt",
    "pt", "pa", "ro", "ru", "sa", "sr", "sr", "sk", "sl", "es", "es", "es", "es", "es", "es", "es", "es", "es", "es",
    "es", "es", "es", "es", "es", "es", "es", "es", "es", "es", "st", "sw", "sv", "sv", "",   "ta", "tt", "te", "th",
    "tr", "uk", "ur", "ur", "uz", "uz", "vi",
};

} // namespace

QString languageCode(int index)
{
    return index >= 0 && index < int(kCodes.size()) ? QString::fromLatin1(kCodes[size_t(index)]) : QString();
}

int languageCount()
{
    return int(kCodes.size());
}

QStringList preferredLanguages(int audio, int menu, int subtitles)
{
    QStringList codes;
    for (const int index : {audio, menu, subtitles}) {
        const QString code = languageCode(index);
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    return codes;
}

} // namespace tavlo::dvd
