#pragma once

#include <QPalette>
#include <QString>

#include <optional>

namespace tavlo {

// A skin: a Qt style sheet, with the colours of the desktop it stands for.
// Those come first in the file, in a comment that starts with "palette",
// one "role: #rrggbb" per line (window, windowtext, base, alternatebase,
// text, button, buttontext, highlight, highlightedtext, light, midlight,
// mid, dark, shadow, link, tooltipbase, tooltiptext, placeholdertext,
// brighttext); a role not given keeps the desktop's colour.
struct SkinSheet {
    QString styleSheet;
    QPalette palette;

    // `base` is the palette the roles are laid over: the desktop's.
    static std::optional<SkinSheet> read(const QString &path, const QPalette &base);
    static SkinSheet parse(const QString &text, const QPalette &base);
};

// Puts a skin on the whole application, or with none takes it off again and
// brings back the desktop's own look, `desktop`.
void applySkinSheet(const SkinSheet *sheet, const QPalette &desktop);

} // namespace tavlo
