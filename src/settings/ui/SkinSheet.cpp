/*
 * Turns a skin file into a style sheet plus a palette, and puts either on the whole application.
 * parse keeps the whole text as the style sheet and lays the colours from a leading palette
 * comment over the given base palette; read only opens the file and hands its UTF-8 text to parse.
 * applySkinSheet sets both the palette and the style sheet together, so taking a skin off also
 * clears its sheet.
 */
#include "SkinSheet.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStyle>

namespace tavlo {

namespace {
// Built once, on first use. Keys are all lowercase because the line pattern below accepts only
// lowercase names.
const QHash<QString, QPalette::ColorRole> &roles()
{
    static const QHash<QString, QPalette::ColorRole> all = {
        {"window", QPalette::Window},           {"windowtext", QPalette::WindowText},
        {"base", QPalette::Base},               {"alternatebase", QPalette::AlternateBase},
        {"text", QPalette::Text},               {"button", QPalette::Button},
        {"buttontext", QPalette::ButtonText},   {"highlight", QPalette::Highlight},
        {"highlightedtext", QPalette::HighlightedText}, {"light", QPalette::Light},
        {"midlight", QPalette::Midlight},       {"mid", QPalette::Mid},
        {"dark", QPalette::Dark},               {"shadow", QPalette::Shadow},
        {"link", QPalette::Link},               {"tooltipbase", QPalette::ToolTipBase},
        {"tooltiptext", QPalette::ToolTipText}, {"placeholdertext", QPalette::PlaceholderText},
        {"brighttext", QPalette::BrightText},
    };
    return all;
}

// Averages each channel, rounding down; for example, 255 and 0 give 127. Alpha stays opaque.
QColor between(const QColor &a, const QColor &b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}
} // namespace

SkinSheet SkinSheet::parse(const QString &text, const QPalette &base)
{
    SkinSheet sheet{text, base};
    static const QRegularExpression block(QStringLiteral("^\\s*/\\*\\s*palette\\b(.*?)\\*/"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = block.match(text);
    // With no palette block, the base palette is kept as it is, and the disabled fades below are
    // not applied.
    if (!m.hasMatch())
        return sheet;
    // Each line must hold exactly one name and six hex digits. Short forms such as "#fff", or
    // trailing text, skip the line without an error.
    static const QRegularExpression line(QStringLiteral("^\\s*([a-z]+)\\s*:\\s*(#[0-9a-fA-F]{6})\\s*$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(m.captured(1)); it.hasNext();) {
        const QRegularExpressionMatch role = it.next();
        // Unknown names are ignored. If a role is given twice, the later line wins.
        const auto found = roles().constFind(role.captured(1));
        if (found == roles().constEnd())
            continue;
        const QColor colour = QColor::fromString(role.captured(2));
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            sheet.palette.setColor(group, *found, colour);
    }
    // Disabled texts fade half-way into what they are written on.
    QPalette &p = sheet.palette;
    // This must run after the loop so it fades from the skin's colours, overwriting the disabled
    // colour the loop just set; for example, white text on a black window gives grey 127.
    p.setColor(QPalette::Disabled, QPalette::WindowText, between(p.color(QPalette::WindowText), p.color(QPalette::Window)));
    p.setColor(QPalette::Disabled, QPalette::Text, between(p.color(QPalette::Text), p.color(QPalette::Base)));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, between(p.color(QPalette::ButtonText), p.color(QPalette::Button)));
    return sheet;
}

std::optional<SkinSheet> SkinSheet::read(const QString &path, const QPalette &base)
{
    QFile file(path);
    // If the file cannot be opened, no skin results. A file that opens always gives a skin, even
    // without a palette block.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    return parse(QString::fromUtf8(file.readAll()), base);
}

void applySkinSheet(const SkinSheet *sheet, const QPalette &desktop)
{
    // A null sheet means no skin: the desktop palette and an empty style sheet.
    qApp->setPalette(sheet ? sheet->palette : desktop);
    qApp->setStyleSheet(sheet ? sheet->styleSheet : QString());
}

} // namespace tavlo
