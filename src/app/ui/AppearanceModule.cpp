/*
 * Applies the appearance options to the main window by finding its widgets by object name and
 * setting palettes, fonts, delegates, window flags and opacity on them. applyAll runs every step
 * once at construction. After that, apply sends each changed Interface key to the step it affects.
 * The skin goes first because later steps read the application palette and m_skin to pick between
 * the skin's look and explicit colours. An application-wide event filter drops tool tips while
 * hints are off and sets opacity again when the window's activation changes.
 */
#include "AppearanceModule.h"

#include "ControlBar.h"
#include "MainWindow.h"
#include "PictureBox.h"
#include "app/Services.h"
#include "platform/AppPaths.h"
#include "settings/Appearance.h"
#include "settings/Options.h"
#include "settings/ui/AppearanceControls.h"
#include "settings/ui/SkinSheet.h"
#include "settings/ui/StoredColour.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabBar>

namespace tavlo {

namespace {
// Lines between the playlist's rows and columns.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The default item painting comes first. Each cell then adds only its bottom and right
        // lines, so neighbouring cells build a grid without doubled lines.
        QStyledItemDelegate::paint(painter, option, index);
        // save and restore keep this pen from leaking into later painting.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

QBrush verticalGradient(const QColor &start, const QColor &end)
{
    QLinearGradient g(0, 0, 0, 1);
    // In ObjectMode the points 0 and 1 span the filled widget's own rectangle, so the gradient
    // runs from top to bottom whatever the widget's height.
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, start);
    g.setColorAt(1, end);
    return QBrush(g);
}

void paintRole(QWidget *w, QPalette::ColorRole role, const QBrush &brush, bool fill = false)
{
    // Parts looked up by name may be absent; a null widget is ignored.
    if (!w)
        return;
    QPalette pal = w->palette();
    pal.setBrush(role, brush);
    w->setPalette(pal);
    // Without auto-fill, a Window brush on a plain widget would not be painted behind its
    // children.
    if (fill)
        w->setAutoFillBackground(true);
}
} // namespace

AppearanceModule::AppearanceModule(Services &services, MainWindow &window)
    : FeatureModule(services, window), m_desktop(QApplication::palette())
{
    // The application's filter sees the main window's events too.
    qApp->installEventFilter(this);
    // From here on, each stored key arrives through apply; applyAll only reads the values once
    // now.
    connect(&options(), &Options::changed, this, &AppearanceModule::apply);
    applyAll();
}

AppearanceModule::~AppearanceModule()
{
    qApp->removeEventFilter(this);
    // The desktop palette captured at construction is handed back only when a skin is in force.
    if (!m_skin.isEmpty())
        applySkinSheet(nullptr, m_desktop);
}

template <typename T>
T *AppearanceModule::part(const char *objectName) const
{
    // findChild searches all descendants and gives null when no child has that name and type, so
    // every caller checks for null.
    return window().findChild<T *>(QString::fromLatin1(objectName));
}

void AppearanceModule::applyAll()
{
    // The skin first: the desktop colours the other settings name come from it.
    applySkin();
    // The current activation is read here because the event filter only sees later changes.
    applyOpacity(window().isActiveWindow());
    applySplitters();
    applyGrid();
    applyVolumatic();
    // When the flag is off, the window keeps the flags it was made with.
    if (options().flag(opt::Interface_ToolWin))
        applyToolWindow();
    m_hints = options().flag(opt::Interface_Hint);
}

void AppearanceModule::apply(OptionKey key)
{
    if (!key.inSection("Interface"))
        return;
    // Any colour key repaints every colour, because the gradients and the toolbar each depend on
    // more than one key.
    for (const ColourSlot &slot : appearance::colours())
        if (slot.key == key) {
            applyColours();
            return;
        }
    for (const FontSlot &slot : appearance::fonts())
        if (slot.family == key || slot.size == key || slot.style == key || (slot.colour && *slot.colour == key)) {
            applyFonts();
            return;
        }
    if (key == opt::Interface_Transparency || key == opt::Interface_TranspDis)
        applyOpacity(window().isActiveWindow());
    else if (key == opt::Interface_Grid)
        applyGrid();
    else if (key == opt::Interface_ToolWin)
        applyToolWindow();
    else if (key == opt::Interface_vCtrls)
        applyVolumatic();
    else if (key == opt::Interface_Hint)
        m_hints = options().flag(opt::Interface_Hint);
    else if (key == opt::Interface_Skin)
        applySkin();
    else if (key == opt::Interface_Logo) {
        if (auto *cover = part<PictureBox>("CoverPanel")) {
            const QPixmap logo(options().text(opt::Interface_Logo));
            // An empty or unreadable path gives a null pixmap, and the built-in logo resource is
            // shown instead.
            cover->setPicture(logo.isNull() ? QPixmap(QStringLiteral(":/tavlo/logo.png")) : logo);
        }
    }
}

void AppearanceModule::applyColours()
{
    // Colours are stored as integers and turned into QColor by colourFromStored.
    auto colour = [this](OptionKey key) { return colourFromStored(options().integer(key)); };
    const QColor playlist = colour(opt::Interface_PlaylistBc);
    for (const char *name : {"ListView1", "ListStyleView"})
        paintRole(part(name), QPalette::Base, playlist);
    paintRole(part("PlaylistPanel"), QPalette::Window, playlist);
    paintRole(part("ShellTreeView1"), QPalette::Base, colour(opt::Interface_ExplorerBc));
    if (m_skin.isEmpty()) {
        paintRole(part("ControlBar"), QPalette::Window,
                  verticalGradient(colour(opt::Interface_CbS), colour(opt::Interface_CbE)), true);
        paintRole(part("ToolBar1"), QPalette::Window,
                  verticalGradient(colour(opt::Interface_TgS), colour(opt::Interface_TgE)), true);
    } else {
        // A skin draws the bars its own way, as a visual style does: the
        // fixed light greys of the gradients would stripe a dark one.
        for (const char *name : {"ControlBar", "ToolBar1"})
            if (QWidget *bar = part(name)) {
                bar->setAutoFillBackground(false);
                bar->setPalette(QPalette());
            }
    }
    // The control toolbar depends on the skin and on the bar's start colour, so it follows any
    // colour change.
    applyControlToolBar();
    paintRole(part("StatusBar1"), QPalette::Window, colour(opt::Interface_Vb), true);
    paintRole(part("SeekBar"), QPalette::Highlight, colour(opt::Interface_SeekBar));
    // Splitter handles are painted again here, so a colour-key change reaches them too.
    applySplitters();
}

void AppearanceModule::applyFonts()
{
    struct Target {
        const char *panel;
        std::initializer_list<const char *> parts;
        QPalette::ColorRole role;
    };
    // Maps each font slot's panel name to the widgets it styles and the palette role their text
    // uses.
    const Target targets[] = {
        {"Playlist", {"ListView1", "ListStyleView"}, QPalette::Text},
        {"Tabcontrol", {"TabControl1"}, QPalette::WindowText},
        {"Explorer", {"ShellTreeView1"}, QPalette::Text},
        {"Statusbar", {"StatusBar1"}, QPalette::WindowText},
        {"Duration", {"Duration"}, QPalette::WindowText},
    };
    for (const FontSlot &slot : appearance::fonts()) {
        const FontSetting f = appearance::font(options(), slot);
        for (const Target &t : targets) {
            // qstrcmp compares the C strings' contents, so a slot reaches only its own panel's
            // widgets.
            if (qstrcmp(t.panel, slot.panel) != 0)
                continue;
            for (const char *name : t.parts) {
                QWidget *w = part(name);
                if (!w)
                    continue;
                w->setFont(fontFor(f)); // the stored name stays when the face is missing
                // Under a skin the default black gives way to the skin's
                // text colour, which a dark skin needs; a chosen colour stays.
                if (slot.colour)
                    paintRole(w, t.role,
                              !m_skin.isEmpty() && f.colour == 0 ? QApplication::palette().color(t.role)
                                                                 : colourFromStored(f.colour));
            }
        }
        // Only the tab control's slot sets the tab strip's fixed height, taken from the font size
        // through appearance::tabStripHeight.
        if (slot.family == opt::Interface_fTabcontrol)
            if (auto *tabs = part<QTabBar>("TabControl1"))
                tabs->setFixedHeight(appearance::tabStripHeight(f.size));
    }
}

void AppearanceModule::applyOpacity(bool active)
{
    const bool opaqueWhileActive = options().flag(opt::Interface_TranspDis);
    // Example: an active window with TranspDis set gives 1.0; an inactive one, or any window with
    // TranspDis clear, gets opacityFor of the Transparency value.
    window().setWindowOpacity(active && opaqueWhileActive
                                  ? 1.0
                                  : appearance::opacityFor(options().integer(opt::Interface_Transparency)));
}

void AppearanceModule::applySplitters()
{
    // Their width ("Thin splitters") is the window's own.
    const QColor colour = colourFromStored(options().integer(opt::Interface_Vs));
    for (const char *name : {"MainSplitter", "LeftPane"}) {
        auto *splitter = part<QSplitter>(name);
        if (!splitter)
            continue;
        // Every handle of each splitter gets the same colour, with auto-fill so it shows.
        for (int i = 0; i < splitter->count(); ++i)
            paintRole(splitter->handle(i), QPalette::Window, colour, true);
    }
}

void AppearanceModule::applyGrid()
{
    auto *list = part<QAbstractItemView>("ListView1");
    if (!list)
        return;
    const bool on = options().flag(opt::Interface_Grid);
    // The current delegate's type tells whether grid lines are showing, so the delegate is
    // replaced only when the setting differs; the new one is parented to the list.
    const bool showing = dynamic_cast<GridDelegate *>(list->itemDelegate()) != nullptr;
    if (on && !showing)
        list->setItemDelegate(new GridDelegate(list));
    else if (!on && showing)
        list->setItemDelegate(new QStyledItemDelegate(list));
    // The rows repaint at once with the new delegate.
    list->viewport()->update();
}

void AppearanceModule::applyVolumatic()
{
    if (auto *bar = part<ControlBar>("ControlBar"))
        bar->setVolumatic(options().flag(opt::Interface_vCtrls));
    applyControlToolBar();
}

void AppearanceModule::applyControlToolBar()
{
    QWidget *toolbar = part("ControlToolBar");
    if (!toolbar)
        return;
    // Volumatic buttons sit on a flat, opaque toolbar; otherwise the bar's
    // gradient shows through it. A skin draws it its own way.
    if (m_skin.isEmpty() && options().flag(opt::Interface_vCtrls)) {
        // The flat fill takes the control bar's gradient start colour.
        paintRole(toolbar, QPalette::Window, colourFromStored(options().integer(opt::Interface_CbS)), true);
    } else {
        toolbar->setAutoFillBackground(false);
        toolbar->setPalette(QPalette());
    }
}

void AppearanceModule::applyToolWindow()
{
    MainWindow &w = window();
    const bool on = options().flag(opt::Interface_ToolWin);
    // Nothing happens when the flag already matches, which avoids a needless hide and show.
    if (w.windowFlags().testFlag(Qt::Tool) == on)
        return;
    // New window flags take effect on the next show; the place stays. The
    // native windows stay too (Qt changes the flags of the one it has), so a
    // video keeps drawing into its surface.
    const QRect place = w.geometry();
    const bool visible = w.isVisible();
    // Changing window flags hides a visible window in Qt, which is why the geometry is set again
    // and the window shown afterwards.
    w.setWindowFlag(Qt::Tool, on);
    w.setGeometry(place);
    if (visible)
        w.show();
}

void AppearanceModule::applySkin()
{
    const QString file = options().text(opt::Interface_Skin);
    // An empty file means no skin; a file that cannot be read gives no sheet, and the desktop look
    // is applied.
    const std::optional<SkinSheet> sheet = file.isEmpty() ? std::nullopt : SkinSheet::read(file, m_desktop);
    if (!file.isEmpty() && !sheet)
        qWarning("The skin %s cannot be read; the desktop's look stays", qPrintable(file));
    // m_skin records only a skin that was actually read; the colour, font and toolbar steps check
    // it.
    m_skin = sheet ? file : QString();
    applySkinSheet(sheet ? &*sheet : nullptr, m_desktop);
    // Colours that name the desktop's follow the skin's.
    applyColours();
    applyFonts();
}

bool AppearanceModule::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Returning true swallows the tool tip event.
        return !m_hints; // "Show hint" off: no tool tips anywhere
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Activation changes of other windows leave the opacity alone.
        if (watched == &window())
            applyOpacity(event->type() == QEvent::WindowActivate);
        break;
    default:
        break;
    }
    // Every other event goes on to its target unchanged.
    return false;
}

} // namespace tavlo
