/*
 * Makes the tray icon, either from a custom picture named in the options or from the compiled-in
 * set, and adds a live preview of it beside the "Tray_Icon" slider. trayIconFor loads the custom
 * picture first and passes whether it loaded to chooseTrayIcon, which picks custom or built-in.
 * addTrayIconPreview needs the binder to have made the slider and its value label already. It then
 * follows Options::changed, so that the slider's range and the preview track every tray-icon
 * option.
 */
#include "TrayIconImages.h"

#include "settings/OptionKeys.h"
#include "settings/Options.h"
#include "settings/TrayIconChoice.h"
#include "settings/ui/SettingsBinder.h"

#include <QApplication>
#include <QBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>

#include <algorithm>
#include <utility>

// The icons are compiled into the static library: without a reference the
// linker leaves them out. Outside any namespace, as the macro needs.
static void loadTrayPictures()
{
    Q_INIT_RESOURCE(tavlo);
}

namespace tavlo {

namespace {

constexpr int kLargestKept = 256; // a tray never shows more; a photo is not kept whole
constexpr int kPreviewSize = 24;

QImage readImage(const QString &path)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // Applies the orientation stored in the image, so a turned photo reads upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // Null images, and images at most 256 pixels on their longer side, come back as read. A
    // 1024×512 image becomes 256×128.
    if (image.isNull() || std::max(image.width(), image.height()) <= kLargestKept)
        return image;
    return image.scaled(kLargestKept, kLargestKept, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Searches nested layouts depth-first for the one that directly holds `widget`. If that layout is
// not a box layout, the search stops with nullptr.
QBoxLayout *lineHolding(QLayout *layout, const QWidget *widget)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget)
            return qobject_cast<QBoxLayout *>(layout);
        if (QBoxLayout *found = lineHolding(item->layout(), widget))
            return found;
    }
    return nullptr;
}

} // namespace

// Decodes the whole image on each call.
bool trayImageLoads(const QString &path)
{
    return !readImage(path).isNull();
}

QIcon builtInTrayIcon(int position)
{
    const QString resource = builtInTrayIconResource(position);
    // A position with no resource gets the style's play icon, without loading the resources.
    if (resource.isEmpty())
        return QApplication::style()->standardIcon(QStyle::SP_MediaPlay);
    loadTrayPictures();
    return QIcon(resource);
}

QIcon trayIconFor(const Options &options)
{
    const QString path = customTrayIconPath(options);
    const QImage custom = readImage(path);
    const TrayIconChoice choice = chooseTrayIcon(options, !custom.isNull());
    if (choice.custom())
        return QIcon(QPixmap::fromImage(custom));
    return builtInTrayIcon(choice.builtIn);
}

void addTrayIconPreview(SettingsBinder &binder, Options &options)
{
    // If the binder made no slider or value label for Tray_Icon, nothing is added.
    auto *slider = binder.control<QSlider>(opt::Tray_Icon);
    QLabel *value = binder.valueLabel(opt::Tray_Icon);
    if (!slider || !value)
        return;
    auto *preview = new QLabel(value->parentWidget());
    preview->setObjectName(QStringLiteral("Image1"));
    preview->setFixedSize(kPreviewSize, kPreviewSize);
    // If the value label does not sit in a box layout, the preview stays a child of its parent but
    // is placed in no layout.
    if (QBoxLayout *line = lineHolding(value->parentWidget() ? value->parentWidget()->layout() : nullptr, value))
        line->insertWidget(line->indexOf(value) + 1, preview);

    // Captures `options` by reference, so the options store must outlive the preview. The
    // connection below uses `preview` as its context, so it ends when the preview is destroyed.
    auto showPreview = [&options, preview] {
        preview->setPixmap(trayIconFor(options).pixmap(kPreviewSize, kPreviewSize));
    };
    // The range changes under the binder: the slider must not store the value
    // it is pushed to, and shows the stored one again once it fits.
    auto fitRange = [&options, slider, value](bool customLoads) {
        const QSignalBlocker quiet(slider);
        slider->setMaximum(trayIconSliderMaximum(customLoads));
        // A stored position outside the new range is clamped here; for example, the custom
        // position becomes the last built-in one when no custom image loads.
        slider->setValue(options.integer(opt::Tray_Icon));
        // The label is set from the slider, so it shows the clamped value rather than the stored
        // one.
        value->setText(QString::number(slider->value()));
    };
    const QString path = customTrayIconPath(options);
    const bool loads = trayImageLoads(path);
    fitRange(loads);
    showPreview();

    QObject::connect(&options, &Options::changed, preview,
                     [&options, showPreview, fitRange, offered = loads ? path : QString()](OptionKey key) mutable {
                         if (!isTrayIconKey(key))
                             return;
                         // Tray_Icon itself only redraws. Any other tray-icon key may change
                         // whether a custom image loads, so the range is fitted again.
                         if (key != opt::Tray_Icon) {
                             const QString now = customTrayIconPath(options);
                             const bool nowLoads = trayImageLoads(now);
                             fitRange(nowLoads);
                             // A newly given image is what the user wants to see.
                             const QString before = std::exchange(offered, nowLoads ? now : QString());
                             // Re-saving the same loadable path does not force the custom position
                             // again.
                             if (nowLoads && now != before)
                                 options.setInteger(opt::Tray_Icon, trayicon::CustomPosition);
                         }
                         // Runs for every tray-icon key, including Tray_Icon itself.
                         showPreview();
                     });
}

} // namespace tavlo
