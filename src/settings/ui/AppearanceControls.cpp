/*
 * Builds the Qt controls of the appearance settings. The colour and font groups and the skins list
 * write straight into Options, while the info-bar look group keeps its state in a shared
 * InfoBarLook and reports picks through a callback. Each swatch or panel draws itself from a
 * refresh lambda that runs once at build time and again when one of its option keys changes;
 * colour swatches also redraw when the palette changes or they are shown. A pick runs through
 * AppearancePickers, then an Options setter, then Options::changed, which reaches refresh. Each
 * fill function places its controls in a new host widget inside the given box.
 */
#include "AppearanceControls.h"

#include "settings/Appearance.h"
#include "settings/Options.h"
#include "settings/ui/StoredColour.h"

#include <QColorDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace tavlo {

namespace {
// Packs red into the low byte, green into the next and blue into the third; alpha is dropped.
// Example: (255, 128, 0) gives 255 | 32768 = 33023, which is 0x0080FF.
int storedFrom(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void showColour(QPushButton *swatch, const QColor &colour)
{
    // colour.name() gives the #rrggbb form; the border uses the palette's mid colour so the swatch
    // stays visible on any background.
    swatch->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid palette(mid); }")
                              .arg(colour.name()));
}

// The group boxes come with a layout of their own (or none): the controls
// go into a widget of theirs inside it.
QWidget *hostIn(QWidget *group)
{
    // The host is a child of the group, so it is destroyed with it.
    auto *host = new QWidget(group);
    if (QLayout *layout = group->layout())
        layout->addWidget(host);
    else
        (new QVBoxLayout(group))->addWidget(host);
    return host;
}

// Runs `refresh` whenever the application's colours change (a skin, the
// desktop's theme) and whenever the control comes into view: swatches of
// system colours show them as they are now.
class PaletteFollower : public QObject {
public:
    // The follower is a child of the watched object, so it is deleted with it and never outlives
    // the filter it installs.
    PaletteFollower(QObject *watched, std::function<void()> refresh) : QObject(watched), m_refresh(std::move(refresh))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::Show)
            m_refresh();
        // Returning false lets the event go on to the watched widget as usual.
        return false;
    }

private:
    std::function<void()> m_refresh;
};

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
} // namespace

// The family falls back to the desktop's general font when missing; the size is kept at 1 or more
// because QFont::setPointSize rejects values of zero or below.
QFont fontFor(const FontSetting &f)
{
    QFont font(QFontDatabase::hasFamily(f.family) ? f.family
                                                  : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setPointSize(qMax(1, f.size));
    font.setBold(f.bold());
    font.setItalic(f.italic());
    font.setUnderline(f.underline());
    font.setStrikeOut(f.strikeOut());
    return font;
}

AppearancePickers AppearancePickers::dialogs()
{
    AppearancePickers p;
    // QColorDialog returns an invalid colour on cancel, and that becomes nullopt.
    p.colour = [](const QColor &current, QWidget *parent) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(current, parent);
        return c.isValid() ? std::optional(c) : std::nullopt;
    };
    p.font = [](const QFont &current, QWidget *parent) -> std::optional<QFont> {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, current, parent);
        // ok is false when the font dialog is cancelled.
        return ok ? std::optional(f) : std::nullopt;
    };
    return p;
}

void fillColourGroup(QGroupBox *box, Options &options, const AppearancePickers &pick)
{
    QWidget *group = hostIn(box);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    for (const ColourSlot &slot : appearance::colours()) {
        auto *swatch = button(QString(), slot.objectName, group);
        swatch->setFixedSize(36, 18);
        auto *label = new QLabel(QString::fromUtf8(slot.label), group);
        label->setObjectName(QString::fromLatin1(slot.labelName));
        label->setWordWrap(true);
        grid->addWidget(swatch, row, 0);
        grid->addWidget(label, row, 1);
        ++row;
        const OptionKey key = slot.key;
        // The lambda holds options by reference, so the Options object must outlive every swatch
        // built here.
        auto refresh = [swatch, key, &options] { showColour(swatch, colourFromStored(options.integer(key))); };
        refresh();
        new PaletteFollower(swatch, refresh);
        // Because the swatch is the context object, this connection ends when the swatch is
        // destroyed.
        QObject::connect(&options, &Options::changed, swatch, [refresh, key](OptionKey changed) {
            if (changed == key)
                refresh();
        });
        QObject::connect(swatch, &QPushButton::clicked, swatch, [swatch, key, &options, pick] {
            // Only the stored value is set here; the swatch repaints through the changed signal
            // above. A cancelled pick stores nothing.
            if (const auto c = pick.colour(colourFromStored(options.integer(key)), swatch->window()))
                options.setInteger(key, storedFrom(*c));
        });
    }
    auto *reset = button(QStringLiteral("Reset"), "Button16", group);
    grid->addWidget(reset, row, 0, 1, 2, Qt::AlignRight);
    // Swatches are not repainted directly: each key that resetColours changes reaches its swatch
    // through Options::changed.
    QObject::connect(reset, &QPushButton::clicked, group, [&options] { appearance::resetColours(options); });
}

void fillFontGroup(QGroupBox *box, Options &options, const AppearancePickers &pick)
{
    QWidget *group = hostIn(box);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // The colour buttons are numbered on from 17, one per font slot: the first slot gets Button17,
    // the second Button18.
    int colourButton = 17;
    for (const FontSlot &slot : appearance::fonts()) {
        auto *panel = button(QString::fromUtf8(slot.panel), slot.objectName, group);
        panel->setFlat(true);
        const QByteArray colourName = "Button" + QByteArray::number(colourButton++);
        auto *colour = button(QStringLiteral("C"), colourName.constData(), group);
        colour->setFixedWidth(24);
        colour->setEnabled(slot.colour.has_value()); // the tab strip's text keeps the desktop's colour
        grid->addWidget(panel, row, 0);
        grid->addWidget(colour, row, 1);
        ++row;
        auto refresh = [panel, slot, &options] {
            const FontSetting f = appearance::font(options, slot);
            panel->setFont(fontFor(f));
            QPalette pal = panel->palette();
            // Only slots with a colour key tint the panel text; the others keep the palette's
            // button text colour.
            if (slot.colour)
                pal.setColor(QPalette::ButtonText, colourFromStored(f.colour));
            panel->setPalette(pal);
            panel->setToolTip(QStringLiteral("%1, %2").arg(f.family).arg(f.size));
        };
        refresh();
        QObject::connect(&options, &Options::changed, panel, [refresh, slot](OptionKey changed) {
            // Any of the slot's family, size, style or colour keys redraws the panel.
            if (changed == slot.family || changed == slot.size || changed == slot.style
                || (slot.colour && changed == *slot.colour))
                refresh();
        });
        QObject::connect(panel, &QPushButton::clicked, panel, [panel, slot, &options, pick] {
            FontSetting f = appearance::font(options, slot);
            const auto chosen = pick.font(fontFor(f), panel->window());
            if (!chosen)
                return;
            f.family = chosen->family();
            // pointSize() is -1 for a font sized in pixels; the stored size is then kept.
            f.size = chosen->pointSize() > 0 ? chosen->pointSize() : f.size;
            // Bold is 1, italic 2, underline 4 and strike-out 8; for example, bold italic stores
            // 3.
            f.style = (chosen->bold() ? 1 : 0) | (chosen->italic() ? 2 : 0) | (chosen->underline() ? 4 : 0)
                    | (chosen->strikeOut() ? 8 : 0);
            appearance::setFont(options, slot, f);
        });
        if (slot.colour)
            QObject::connect(colour, &QPushButton::clicked, colour, [colour, slot, &options, pick] {
                if (const auto c = pick.colour(colourFromStored(options.integer(*slot.colour)), colour->window()))
                    options.setInteger(*slot.colour, storedFrom(*c));
            });
    }
    auto *reset = button(QStringLiteral("Reset"), "Button22", group);
    grid->addWidget(reset, row, 0, 1, 2, Qt::AlignRight);
    QObject::connect(reset, &QPushButton::clicked, group, [&options] { appearance::resetFonts(options); });
}

QFont InfoBarLook::defaultFont()
{
    FontSetting f;
    f.family = QStringLiteral("Tahoma");
    f.size = 16;
    // Style 1 is the bold bit, as the font group packs it.
    f.style = 1;
    return fontFor(f);
}

// Nothing here reads or writes Options: the look lives only in the shared state and in what
// `changed` is told.
std::function<void(const InfoBarLook &)> fillInfoBarLookGroup(QGroupBox *box, const AppearancePickers &pick,
                                                               std::function<void(const InfoBarLook &)> changed,
                                                               std::function<void()> preview)
{
    QWidget *group = hostIn(box);
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *background = button(QString(), "Panel17", group);
    auto *text = button(QString(), "Panel18", group);
    for (QPushButton *swatch : {background, text})
        swatch->setFixedSize(36, 18);
    auto *backgroundLabel = new QLabel(QStringLiteral("Background"), group);
    backgroundLabel->setObjectName(QStringLiteral("Label54"));
    auto *textLabel = new QLabel(QStringLiteral("Text"), group);
    textLabel->setObjectName(QStringLiteral("Label55"));
    auto *fontButton = button(QStringLiteral("Font"), "Button25", group);
    auto *previewButton = button(QStringLiteral("Preview"), "Button26", group);
    grid->addWidget(background, 0, 0);
    grid->addWidget(backgroundLabel, 0, 1);
    grid->addWidget(text, 1, 0);
    grid->addWidget(textLabel, 1, 1);
    grid->addWidget(fontButton, 2, 0, 1, 2);
    grid->addWidget(previewButton, 3, 0, 1, 2, Qt::AlignRight);
    grid->setRowStretch(4, 1);

    // All the lambdas share one look, which lives as long as the longest-lived copy of them and so
    // outlasts this call.
    auto look = std::make_shared<InfoBarLook>();
    auto show = [look, background, text, fontButton](const InfoBarLook &shown) {
        *look = shown;
        showColour(background, shown.background);
        showColour(text, shown.text);
        fontButton->setToolTip(QStringLiteral("%1, %2").arg(shown.font.family()).arg(shown.font.pointSize()));
    };
    show(*look);
    // take is show plus the `changed` call. User picks go through take; a look passed to the
    // returned show is not reported.
    auto take = [show, changed](const InfoBarLook &next) {
        show(next);
        if (changed)
            changed(next);
    };
    // The member pointer picks which colour of the look is edited, so one lambda serves both
    // swatches.
    auto pickColour = [look, take, pick](QPushButton *swatch, QColor InfoBarLook::*part) {
        if (const auto c = pick.colour((*look).*part, swatch->window())) {
            // A copy is edited so that take receives the whole new look and show stores it.
            InfoBarLook next = *look;
            next.*part = *c;
            take(next);
        }
    };
    QObject::connect(background, &QPushButton::clicked, group,
                     [pickColour, background] { pickColour(background, &InfoBarLook::background); });
    QObject::connect(text, &QPushButton::clicked, group, [pickColour, text] { pickColour(text, &InfoBarLook::text); });
    QObject::connect(fontButton, &QPushButton::clicked, group, [look, take, pick, fontButton] {
        if (const auto f = pick.font(look->font, fontButton->window())) {
            InfoBarLook next = *look;
            next.font = *f;
            take(next);
        }
    });
    QObject::connect(previewButton, &QPushButton::clicked, group, [preview] {
        if (preview)
            preview();
    });
    // The returned show also replaces the shared look, so later picks start from what it showed.
    return show;
}

void fillSkinsPage(QWidget *box, Options &options, const QString &programFolder)
{
    QWidget *page = hostIn(box);
    auto *list = new QListWidget(page);
    list->setObjectName(QStringLiteral("ListBox4"));
    // The stored skin is matched by exact string against the full paths listed; when none match,
    // nothing is selected.
    const QString stored = options.text(opt::Interface_Skin);
    for (const QString &path : appearance::skinFiles(programFolder)) {
        list->addItem(path);
        if (path == stored)
            list->setCurrentRow(list->count() - 1);
    }
    auto *apply = button(QStringLiteral("Apply"), "Button23", page);
    auto *plain = button(QStringLiteral("Default Theme"), "Button24", page);
    // Nothing is stored when no item is current.
    auto applySelected = [list, &options] {
        if (const QListWidgetItem *item = list->currentItem())
            options.setText(opt::Interface_Skin, item->text());
    };
    QObject::connect(apply, &QPushButton::clicked, list, applySelected);
    QObject::connect(list, &QListWidget::itemDoubleClicked, list, applySelected);
    QObject::connect(plain, &QPushButton::clicked, list, [list, &options] {
        list->clearSelection();
        // An empty skin text is what "Default Theme" stores.
        options.setText(opt::Interface_Skin, QString());
    });
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(plain);
    buttons->addStretch();
    buttons->addWidget(apply);
    layout->addLayout(buttons);
}

} // namespace tavlo
