#pragma once

#include "GstHandles.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Making and finding elements, every one handed back as an owned reference.
namespace tavlo::gst {

// Takes a newly made element, floating or not, into our hands.
gsthandle::Owned<GstElement> adoptFloating(GstElement *element);
gsthandle::Owned<GstElement> makeElement(const char *factory, const char *name = nullptr);
// One more reference to an element held elsewhere.
gsthandle::Owned<GstElement> share(GstElement *element);
// A bin from a gst-launch style description; null, with the parser's
// complaint in `problem`, when it does not parse.
gsthandle::Owned<GstElement> parseBin(const QString &description, QString *problem);
// A direct child of `bin` by name; gst_bin_get_by_name would search the whole tree.
gsthandle::Owned<GstElement> childByName(GstBin *bin, const QByteArray &name);
// Walks an element iterator (and takes it over). When the bin changes under
// the walk it starts again, after `restart` forgot what was seen; `visit`
// returns false to stop.
void visitElements(GstIterator *iterator, const std::function<bool(GstElement *)> &visit,
                   const std::function<void()> &restart = {});
// `object` is `element` or lies somewhere inside it.
bool isInside(GstObject *object, GstElement *element);

} // namespace tavlo::gst
