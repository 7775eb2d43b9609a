#include "GstElements.h"

namespace tavlo::gst {

using gsthandle::Owned;

Owned<GstElement> adoptFloating(GstElement *element)
{
    if (element)
        gst_object_ref_sink(element);
    return Owned<GstElement>(element);
}

Owned<GstElement> makeElement(const char *factory, const char *name)
{
    return adoptFloating(gst_element_factory_make(factory, name));
}

Owned<GstElement> share(GstElement *element)
{
    return Owned<GstElement>(element ? GST_ELEMENT(gst_object_ref(element)) : nullptr);
}

Owned<GstElement> parseBin(const QString &description, QString *problem)
{
    GError *raw = nullptr;
    GstElement *bin = gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &raw);
    gsthandle::ErrorPtr error(raw);
    auto owned = adoptFloating(bin);
    if (error && problem)
        *problem = QString::fromUtf8(error->message);
    return error ? Owned<GstElement>() : std::move(owned);
}

void visitElements(GstIterator *iterator, const std::function<bool(GstElement *)> &visit,
                   const std::function<void()> &restart)
{
    gsthandle::IteratorPtr it(iterator);
    GValue item = G_VALUE_INIT;
    for (bool done = false; !done;) {
        switch (gst_iterator_next(it.get(), &item)) {
        case GST_ITERATOR_OK:
            done = !visit(GST_ELEMENT(g_value_get_object(&item)));
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC:
            if (restart)
                restart();
            gst_iterator_resync(it.get());
            break;
        default:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
}

Owned<GstElement> childByName(GstBin *bin, const QByteArray &name)
{
    Owned<GstElement> found;
    visitElements(gst_bin_iterate_elements(bin), [&](GstElement *element) {
        if (name == GST_OBJECT_NAME(element))
            found = share(element);
        return !found;
    });
    return found;
}

bool isInside(GstObject *object, GstElement *element)
{
    return element && object
        && (object == GST_OBJECT(element) || gst_object_has_as_ancestor(object, GST_OBJECT(element)));
}

} // namespace tavlo::gst
