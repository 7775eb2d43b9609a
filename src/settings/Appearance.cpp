/*
 * Tables and helpers for the appearance settings. colours() and fonts() are function-local static
 * tables, built on first call, tying each option key to its swatch or panel names and reset value.
 * font and setFont move one pane's settings to and from its keys, and the reset functions write
 * defaults through the same tables. The rest convert the transparency slider and list skin files.
 */
#include "Appearance.h"

#include "settings/Options.h"

#include <QDir>

namespace tavlo::appearance {

const std::array<ColourSlot, 10> &colours()
{
    static const std::array<ColourSlot, 10> all = {{
        {opt::Interface_PlaylistBc, "Panel2", "Label44", "Playlist background", WindowColour},
        {opt::Interface_ExplorerBc, "Panel3", "Label45", "Explorer background", WindowColour},
        {opt::Interface_CbS, "Panel4", "Label46", "Control bar gradient start color", WindowColour},
        {opt::Interface_CbE, "Panel5", "Label47", "Control bar gradient end color", 14079702},
        {opt::Interface_Vb, "Panel6", "Label48", "Statusbar", ButtonFaceColour},
        {opt::Interface_Vs, "Panel7", "Label49", "Splitter", ButtonFaceColour},
        {opt::Interface_TgE, "Panel8", "Label50", "Toolbar gradient end color", 14079702},
        {opt::Interface_TgS, "Panel9", "Label51", "Toolbar gradient start color", WindowColour},
        {opt::Interface_Selection, "Panel10", "Label52", "Selections", InactiveCaptionGradient},
        {opt::Interface_SeekBar, "Panel11", "Label53", "Seekbar", HotLightColour},
    }};
    return all;
}

const std::array<FontSlot, 5> &fonts()
{
    static const std::array<FontSlot, 5> all = {{
        {"Playlist", "Panel12", opt::Interface_fPlaylist, opt::Interface_cPlaylist, opt::Interface_szPlaylist,
         opt::Interface_sPlaylist},
        {"Tabcontrol", "Panel13", opt::Interface_fTabcontrol, std::nullopt, opt::Interface_szTabcontrol,
         opt::Interface_sTabcontrol},
        {"Explorer", "Panel14", opt::Interface_fExplorer, opt::Interface_cExplorer, opt::Interface_szExplorer,
         opt::Interface_sExplorer},
        {"Statusbar", "Panel15", opt::Interface_fStatusbar, opt::Interface_cStatusbar, opt::Interface_szStatusbar,
         opt::Interface_sStatusbar},
        {"Duration", "Panel16", opt::Interface_fFilter, opt::Interface_cFilter, opt::Interface_szFilter,
         opt::Interface_sFilter},
    }};
    return all;
}

FontSetting font(const Options &options, const FontSlot &slot)
{
    FontSetting f;
    f.family = options.text(slot.family);
    // The tab strip's slot has no colour key, so its colour reads as 0 and setFont skips it.
    f.colour = slot.colour ? options.integer(*slot.colour) : 0;
    f.size = options.integer(slot.size);
    // Only the four style bits survive: a stored 0x13 reads as 3, bold and italic.
    f.style = options.integer(slot.style) & 0xF;
    return f;
}

void setFont(Options &options, const FontSlot &slot, const FontSetting &font)
{
    options.setText(slot.family, font.family);
    if (slot.colour)
        options.setInteger(*slot.colour, font.colour);
    options.setInteger(slot.size, font.size);
    options.setInteger(slot.style, font.style & 0xF);
}

void resetColours(Options &options)
{
    for (const ColourSlot &slot : colours())
        options.setInteger(slot.key, slot.reset);
}

void resetFonts(Options &options)
{
    for (const FontSlot &slot : fonts()) {
        // The Duration pane, found by its family key, resets to 10 points in the window-text
        // colour. Every other pane resets to 8 points and colour 0; all get "Segoe UI" and no
        // style.
        const bool duration = slot.family == opt::Interface_fFilter;
        setFont(options, slot, {QStringLiteral("Segoe UI"), duration ? WindowTextColour : 0, duration ? 10 : 8, 0});
    }
}

QString transparencyText(int position)
{
    // Integer division truncates: position 128 gives 12800 / 255 = 50, so "50%"; values outside
    // 0..255 are clamped first.
    return QString::number(qBound(0, position, 255) * 100 / 255) + u'%';
}

double opacityFor(int position)
{
    // Position 0 gives 1.0 (opaque), 51 gives 0.8, 255 gives 0.0.
    return double(255 - qBound(0, position, 255)) / 255.0;
}

QStringList skinFiles(const QString &programFolder)
{
    const QDir dir(programFolder + QStringLiteral("/Skins"));
    QStringList paths;
    // Only files ending in .qss, sorted by name; a missing folder yields an empty list.
    for (const QString &name : dir.entryList({QStringLiteral("*.qss")}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

} // namespace tavlo::appearance
