/*
 * Converts between option values and the values a page's controls hold, keyed by each row's
 * RowKind: bool for flags, int for numbers, sliders, choices and radios, text for the rest.
 * Because of this, stored, default and typed values compare alike. Run-only rows default from
 * `initial` and are never stored. The remaining helpers format Reset paths, played time and
 * extension lists.
 */
#include "SettingsPages.h"

#include <QStringList>

#include <algorithm>

namespace tavlo {

std::span<const SettingsPage> settingsPages()
{
    // Built once on first call. Its order is the tab order, so moving a page also changes which
    // pages "Reset All" reaches through kResetAllLastTab.
    static const SettingsPage all[] = {
        pages::Interface, pages::Associations, pages::Tray,         pages::TrackInfo,
        pages::Audio,     pages::Video,        pages::Subtitles,    pages::HotKeys,
        pages::Playlist,  pages::System,       pages::Playback,     pages::PowerManager,
        pages::Skins,     pages::Winamp,       pages::Dvd,          pages::Mouse,
    };
    return all;
}

// Unparseable text reads as 0, which is false for a flag. The final return is reached only for a
// kind outside the enum, giving an invalid QVariant.
QVariant typedValue(const SettingRow &row, const QString &text)
{
    switch (row.kind) {
    case RowKind::Flag:
        return text.toInt() != 0;
    case RowKind::Number:
    case RowKind::Choice:
    case RowKind::Slider:
    case RowKind::Radio:
        return text.toInt();
    case RowKind::ChoiceText:
    case RowKind::Text:
        return text;
    }
    return {};
}

QVariant storedValue(const Options &options, const SettingRow &row)
{
    switch (row.kind) {
    case RowKind::Flag:
        return options.flag(row.key);
    case RowKind::Number:
    case RowKind::Choice:
    case RowKind::Slider:
    case RowKind::Radio:
        return options.integer(row.key);
    case RowKind::ChoiceText:
    case RowKind::Text:
        return options.text(row.key);
    }
    return {};
}

// Run-only rows have no stored default, so their `initial` text is typed instead;
// forTheRunOnly("0") on a flag yields false.
QVariant defaultValue(const Options &options, const SettingRow &row)
{
    if (row.runOnly())
        return typedValue(row, QString::fromUtf8(row.initial));
    return typedValue(row, options.defaultText(row.key));
}

// Run-only rows return here, so their value lives only in the control.
void storeValue(Options &options, const SettingRow &row, const QVariant &value)
{
    if (row.runOnly())
        return;
    switch (row.kind) {
    case RowKind::Flag:
        options.setFlag(row.key, value.toBool());
        return;
    case RowKind::Number:
    case RowKind::Choice:
    case RowKind::Slider:
    case RowKind::Radio:
        options.setInteger(row.key, value.toInt());
        return;
    case RowKind::ChoiceText:
    case RowKind::Text:
        options.setText(row.key, value.toString());
        return;
    }
}

// Only the two file sources join a folder and the value with '/'. The screen-centred sources come
// back as the bare value, with no screen arithmetic done here.
QString resetText(const Options &options, const ResetValue &reset)
{
    const QString value = QString::fromUtf8(reset.value);
    switch (reset.source) {
    case DefaultSource::ProgramFile:
        return options.context().programFolder + u'/' + value;
    case DefaultSource::DataFile:
        return options.context().dataFolder + u'/' + value;
    case DefaultSource::Literal:
    case DefaultSource::ScreenCentreTop:
    case DefaultSource::ScreenCentreLeft:
        break;
    }
    return value;
}

// Milliseconds are cut to whole seconds, and negatives or unparseable text give 0. For example,
// 90061000 gives "1 01:01:01", with days unpadded.
QString playedTimeText(const QString &stored)
{
    const qint64 seconds = std::max<qint64>(0, stored.trimmed().toLongLong() / 1000);
    return QStringLiteral("%1 %2:%3:%4")
        .arg(seconds / 86400)
        .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Leading '*' and '.' are stripped and the match ignores case, so "mkv" is not added to "*.avi;
// *.MKV". Typing ".FLAC" makes it "*.avi; *.MKV; *.flac", and on an empty list just "*.flac".
QString withExtension(const QString &list, const QString &typed)
{
    QString ext = typed.trimmed().toLower();
    while (ext.startsWith(u'*') || ext.startsWith(u'.'))
        ext.remove(0, 1);
    if (ext.isEmpty())
        return list;
    const QString pattern = QStringLiteral("*.") + ext;
    const QStringList present = list.split(u';', Qt::SkipEmptyParts);
    for (const QString &p : present)
        if (p.trimmed().compare(pattern, Qt::CaseInsensitive) == 0)
            return list;
    return list.trimmed().isEmpty() ? pattern : list.trimmed() + QStringLiteral("; ") + pattern;
}

} // namespace tavlo
