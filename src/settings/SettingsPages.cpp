#include "SettingsPages.h"

#include "settings/OptionKeys.h"

namespace tavlo {

namespace {

// "Enable" and "DSP" go through the player and the plug-in rack, which start
// the audio engine and rebuild the effect chain.
constexpr SettingRow kAudioRows[] = {
    flagRow("CheckBox40", "Enable", opt::Audio_UseBASS).takesEffectAtOnce(),
    flagRow("CheckBox41", "Use 32 bit output", opt::Audio_32Bit),
    flagRow("CheckBox42", "Software mixing", opt::Audio_SWM)
        .withHint("Convert and clip samples in the player instead of the sound system"),
    flagRow("CheckBox43", "DSP", opt::Audio_DSP).takesEffectAtOnce(),
};

} // namespace

namespace pages {
const SettingsPage Audio{"TabSheet5", "Audio", kAudioRows};
// The subtitle offset, font and colour last for the run only.
const SettingsPage Subtitles{"TabSheet7", "Subtitles", {}};
const SettingsPage Winamp{"TabSheet14", "Winamp", {}};
} // namespace pages

std::span<const SettingsPage> settingsPages()
{
    static const SettingsPage all[] = {pages::Audio, pages::Subtitles, pages::Winamp};
    return all;
}

QVariant storedValue(const Options &options, const SettingRow &row)
{
    switch (row.kind) {
    case RowKind::Flag:
        return options.flag(row.key);
    case RowKind::Number:
    case RowKind::Choice:
        return options.integer(row.key);
    case RowKind::ChoiceText:
    case RowKind::Text:
        return options.text(row.key);
    }
    return {};
}

QVariant defaultValue(const Options &options, const SettingRow &row)
{
    const QString text = options.defaultText(row.key);
    switch (row.kind) {
    case RowKind::Flag:
        return text.toInt() != 0;
    case RowKind::Number:
    case RowKind::Choice:
        return text.toInt();
    case RowKind::ChoiceText:
    case RowKind::Text:
        return text;
    }
    return {};
}

void storeValue(Options &options, const SettingRow &row, const QVariant &value)
{
    switch (row.kind) {
    case RowKind::Flag:
        options.setFlag(row.key, value.toBool());
        return;
    case RowKind::Number:
    case RowKind::Choice:
        options.setInteger(row.key, value.toInt());
        return;
    case RowKind::ChoiceText:
    case RowKind::Text:
        options.setText(row.key, value.toString());
        return;
    }
}

} // namespace tavlo
