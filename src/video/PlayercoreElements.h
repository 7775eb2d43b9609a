#pragma once

#include "GstHandles.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tavlo::playercore {

// The elements inside `pipeline`, bins included, our equalizer left out: each
// by its name, or by its path below the pipeline ("playsink/abin/aconv/conv")
// where the name is not unique.
QStringList elementNames(GstElement *pipeline);
// The element by either form elementNames gives, or the pipeline by its own name.
gsthandle::Owned<GstElement> findElement(GstElement *pipeline, const QString &name);
// Readable properties, values as Qt types (enums by nick); objects, pointers
// and payloads are left out.
QList<QPair<QString, QVariant>> readableProperties(GstElement *element);
// The value as text in GStreamer's notation. False for an unknown or
// read-only property, or a value that does not fit it.
bool setPropertyFromText(GstElement *element, const QString &property, const QVariant &value);

} // namespace tavlo::playercore
