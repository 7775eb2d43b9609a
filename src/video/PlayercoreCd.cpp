#include "PlayercoreCd.h"

#include "GstHandles.h"
#include "metadata/AudioCd.h"

#include <algorithm>

namespace tavlo::playercore {

std::optional<CdSource> cdSourceFor(const QString &address)
{
    const std::optional<CdAddress> cd = parseCdAddress(address);
    if (!cd)
        return std::nullopt;
    return CdSource{QByteArray("cdda://") + QByteArray::number(cd->track), cd->device.toLocal8Bit(), cd->track};
}

void preferImageReadingCdSource()
{
    using gsthandle::Owned;
    GstRegistry *registry = gst_registry_get();
    const Owned<GstPluginFeature> cdio(gst_registry_lookup_feature(registry, "cdiocddasrc"));
    if (!cdio)
        return;
    guint rank = GST_RANK_SECONDARY;
    if (const Owned<GstPluginFeature> paranoia{gst_registry_lookup_feature(registry, "cdparanoiasrc")})
        rank = std::max(rank, gst_plugin_feature_get_rank(paranoia.get()));
    // The rank is raised to one above the larger of secondary and cdparanoia's rank, so cdparanoia
    // at 128 puts cdiocddasrc at 129; a rank already higher stays.
    if (gst_plugin_feature_get_rank(cdio.get()) <= rank)
        gst_plugin_feature_set_rank(cdio.get(), rank + 1);
}

void setUpCdSource(GstElement *source, const CdSource &cd)
{
    GObjectClass *type = G_OBJECT_GET_CLASS(source);
    // A source lacking either property is left as made.
    if (!g_object_class_find_property(type, "device") || !g_object_class_find_property(type, "track"))
        return;
    g_object_set(source, "device", cd.device.constData(), "track", guint(cd.track), nullptr);
}

} // namespace tavlo::playercore
