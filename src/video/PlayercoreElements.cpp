/*
 * Lets a caller list, inspect and edit a running pipeline's elements by name. elementNames names
 * every element under the pipeline, by name alone when unique and by slash path otherwise.
 * findElement resolves either form back to an element. readableProperties converts readable
 * properties to QVariant values, and setPropertyFromText parses text into a property. Equalizers
 * made by the project's own factory are left out of the listing.
 */
#include "PlayercoreElements.h"

#include "GstElements.h"
#include "GstEqualizer.h"

#include <QHash>

namespace tavlo::playercore {

using namespace gsthandle;

namespace {

bool isOurEqualizer(GstElement *element)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    // The match is by factory name, so an element made without a factory never matches.
    return factory && qstrcmp(GST_OBJECT_NAME(factory), gst::kEqualizerFactory) == 0;
}

QVariant toVariant(const GValue *value)
{
    const GType type = G_VALUE_TYPE(value);
    // String arrays are checked first because G_TYPE_STRV is boxed, and the boxed case below would
    // drop them.
    if (type == G_TYPE_STRV) {
        QStringList list;
        for (auto s = static_cast<gchar **>(g_value_get_boxed(value)); s && *s; ++s)
            list << QString::fromUtf8(*s);
        return list;
    }
    switch (G_TYPE_FUNDAMENTAL(type)) {
    case G_TYPE_BOOLEAN:
        return bool(g_value_get_boolean(value));
    case G_TYPE_CHAR:
        return int(g_value_get_schar(value));
    case G_TYPE_UCHAR:
        return uint(g_value_get_uchar(value));
    case G_TYPE_INT:
        return g_value_get_int(value);
    case G_TYPE_UINT:
        return g_value_get_uint(value);
    case G_TYPE_LONG:
        return qlonglong(g_value_get_long(value));
    case G_TYPE_ULONG:
        return qulonglong(g_value_get_ulong(value));
    case G_TYPE_INT64:
        return qlonglong(g_value_get_int64(value));
    case G_TYPE_UINT64:
        return qulonglong(g_value_get_uint64(value));
    case G_TYPE_FLOAT:
        return double(g_value_get_float(value));
    case G_TYPE_DOUBLE:
        return g_value_get_double(value);
    case G_TYPE_STRING:
        return QString::fromUtf8(g_value_get_string(value));
    case G_TYPE_ENUM: {
        // Enums read as their nick, so a value whose nick is "top" reads as "top"; a number with
        // no registered value stays an int.
        auto *klass = static_cast<GEnumClass *>(g_type_class_ref(type));
        const GEnumValue *e = g_enum_get_value(klass, g_value_get_enum(value));
        const QVariant result = e ? QVariant(QString::fromUtf8(e->value_nick)) : QVariant(g_value_get_enum(value));
        g_type_class_unref(klass);
        return result;
    }
    // Objects, pointers and param specs give an invalid QVariant, which readableProperties leaves
    // out.
    case G_TYPE_OBJECT:
    case G_TYPE_POINTER:
    case G_TYPE_PARAM:
        return {};
    case G_TYPE_BOXED:
        // Samples and buffers would serialise their whole payload.
        if (type != GST_TYPE_CAPS && type != GST_TYPE_STRUCTURE)
            return {};
        break;
    default:
        break;
    }
    // Caps, structures and the types not handled above, flags among them, are serialised; a value
    // that cannot be serialised gives an invalid QVariant.
    CString text(gst_value_serialize(value));
    return text ? QVariant(QString::fromUtf8(text.get())) : QVariant();
}

} // namespace

QStringList elementNames(GstElement *pipeline)
{
    // Each element by its name; where two share one, by its path below the
    // pipeline, so that every entry leads back to one element.
    struct Entry {
        QString name, path;
    };
    QList<Entry> entries;
    QHash<QString, int> uses;
    gst::visitElements(
        gst_bin_iterate_recurse(GST_BIN(pipeline)),
        [&](GstElement *element) {
            // Returning true keeps the walk going; the equalizer is only skipped.
            if (isOurEqualizer(element))
                return true;
            QStringList path;
            const auto *top = GST_OBJECT(pipeline);
            // The loop walks up through the parents, prepending each name, until it reaches the
            // pipeline; an element "dec" inside bin "decodebin0" yields the path "decodebin0/dec".
            for (Owned<GstObject> o(GST_OBJECT(gst_object_ref(element))); o && o.get() != top;
                 o.reset(gst_object_get_parent(o.get())))
                path.prepend(QString::fromUtf8(GST_OBJECT_NAME(o.get())));
            entries.append({path.last(), path.join(u'/')});
            ++uses[path.last()];
            return true;
        },
        [&] {
            // Everything gathered so far is cleared, so the result holds only what the walk
            // gathers after this call.
            entries.clear();
            uses.clear();
        });
    QStringList names;
    for (const Entry &e : std::as_const(entries))
        names << (uses.value(e.name) > 1 ? e.path : e.name);
    return names;
}

Owned<GstElement> findElement(GstElement *pipeline, const QString &name)
{
    if (!pipeline || name.isEmpty())
        return {};
    // The pipeline's own name resolves to the pipeline, with a new reference.
    if (name == QString::fromUtf8(GST_OBJECT_NAME(pipeline)))
        return gst::share(pipeline);
    if (!name.contains(u'/'))
        return Owned<GstElement>(gst_bin_get_by_name(GST_BIN(pipeline), name.toUtf8().constData()));
    Owned<GstElement> element = gst::share(pipeline);
    // A path is followed one child at a time from the pipeline; a step that is not a bin or lacks
    // the child gives null.
    for (const QString &part : name.split(u'/')) {
        if (!GST_IS_BIN(element.get()))
            return {};
        element = gst::childByName(GST_BIN(element.get()), part.toUtf8());
        if (!element)
            return {};
    }
    return element;
}

QList<QPair<QString, QVariant>> readableProperties(GstElement *element)
{
    QList<QPair<QString, QVariant>> result;
    guint count = 0;
    // FreeMemory frees only the array; the param specs belong to the class.
    std::unique_ptr<GParamSpec *, FreeMemory> params(
        g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &count));
    for (guint i = 0; i < count; ++i) {
        GParamSpec *param = params.get()[i];
        // Write-only properties are skipped because they cannot be read.
        if (!(param->flags & G_PARAM_READABLE))
            continue;
        GValue value = G_VALUE_INIT;
        g_value_init(&value, param->value_type);
        g_object_get_property(G_OBJECT(element), param->name, &value);
        const QVariant v = toVariant(&value);
        g_value_unset(&value);
        // Values that toVariant cannot represent are left out.
        if (v.isValid())
            result.append({QString::fromUtf8(param->name), v});
    }
    return result;
}

bool setPropertyFromText(GstElement *element, const QString &property, const QVariant &value)
{
    GParamSpec *param = g_object_class_find_property(G_OBJECT_GET_CLASS(element), property.toUtf8().constData());
    // Read-only and construct-only properties cannot be set on an existing element, so they are
    // refused.
    if (!param || !(param->flags & G_PARAM_WRITABLE) || (param->flags & G_PARAM_CONSTRUCT_ONLY))
        return false;
    GValue v = G_VALUE_INIT;
    g_value_init(&v, param->value_type);
    const QByteArray text = value.toString().toUtf8();
    bool ok;
    // String properties take the text verbatim. Other types must deserialise, such as "true" for a
    // boolean or "0.5" for a double, and an invalid QVariant fails.
    if (G_TYPE_FUNDAMENTAL(param->value_type) == G_TYPE_STRING) {
        g_value_set_string(&v, text.constData());
        ok = true;
    } else {
        ok = value.isValid() && gst_value_deserialize(&v, text.constData());
    }
    // A value the property would have to bend into its range is refused.
    ok = ok && !g_param_value_validate(param, &v);
    if (ok)
        g_object_set_property(G_OBJECT(element), param->name, &v);
    g_value_unset(&v);
    return ok;
}

} // namespace tavlo::playercore
