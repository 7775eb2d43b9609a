/*
 * Implements disc navigation for DVDs played through playbin by talking to the DVD source element
 * directly. Each action looks that element up again through playbin's source property, so nothing
 * is cached, and a missing source makes the call fail. Menu commands, title and chapter seeks and
 * pointer events go as events to its src pad. The current title and chapter are read back by
 * position queries in the source's own formats. Time within a title goes through the two callbacks
 * given at construction.
 */
#include "PlayercoreDvd.h"

#include "GstHandles.h"

#include <gst/video/navigation.h>

#include <QtGlobal>

namespace tavlo::playercore {

using gsthandle::IteratorPtr;
using gsthandle::Owned;

namespace {

// The DVD source keeps the navigator; playbin's source is the bin around it,
// whose one source element it is (made without a factory, so found by role).
Owned<GstElement> dvdReader(GstElement *playbin)
{
    GstElement *raw = nullptr;
    g_object_get(playbin, "source", &raw, nullptr);
    Owned<GstElement> source(raw);
    // A source that is not a bin is returned as it is, possibly null.
    if (!source || !GST_IS_BIN(source.get()))
        return source;
    IteratorPtr it(gst_bin_iterate_sources(GST_BIN(source.get())));
    GValue item = G_VALUE_INIT;
    Owned<GstElement> found;
    // Only the first source the iterator yields is taken; a resync or error result leaves found
    // empty.
    if (gst_iterator_next(it.get(), &item) == GST_ITERATOR_OK) {
        // g_value_get_object adds no reference, so one is taken before unsetting the GValue drops
        // its own.
        found.reset(GST_ELEMENT(gst_object_ref(g_value_get_object(&item))));
        g_value_unset(&item);
    }
    return found;
}

Owned<GstPad> readerPad(GstElement *playbin)
{
    Owned<GstElement> reader = dvdReader(playbin);
    // get_static_pad returns a new reference, which the handle owns.
    return Owned<GstPad>(reader ? gst_element_get_static_pad(reader.get(), "src") : nullptr);
}

GstNavigationCommand commandFor(DiscMenu menu)
{
    switch (menu) {
    case DiscMenu::Root:
        return GST_NAVIGATION_COMMAND_DVD_ROOT_MENU;
    case DiscMenu::Title:
        return GST_NAVIGATION_COMMAND_DVD_TITLE_MENU;
    case DiscMenu::Subpicture:
        return GST_NAVIGATION_COMMAND_DVD_SUBPICTURE_MENU;
    case DiscMenu::Audio:
        return GST_NAVIGATION_COMMAND_DVD_AUDIO_MENU;
    case DiscMenu::Angle:
        return GST_NAVIGATION_COMMAND_DVD_ANGLE_MENU;
    case DiscMenu::Chapter:
        return GST_NAVIGATION_COMMAND_DVD_CHAPTER_MENU;
    }
    // This is reached only for a value outside the enumerators, which falls back to the root menu.
    return GST_NAVIGATION_COMMAND_DVD_ROOT_MENU;
}

} // namespace

DvdNavigator::DvdNavigator(GstElement *playbin, std::function<bool(qint64)> seekTime, std::function<qint64()> time)
    : m_playbin(playbin), m_seekTime(std::move(seekTime)), m_time(std::move(time))
{
}

bool DvdNavigator::send(GstEvent *event) const
{
    Owned<GstPad> pad = readerPad(m_playbin);
    if (!pad) {
        // The event is released on this path too, so send consumes it whatever happens.
        gst_event_unref(event);
        return false;
    }
    return gst_pad_send_event(pad.get(), event);
}

bool DvdNavigator::seekIn(const char *format, int value) const
{
    // "title" and "chapter" are formats looked up by nick; if none is registered under that nick,
    // nothing is sent.
    const GstFormat f = gst_format_get_by_nick(format);
    if (f == GST_FORMAT_UNDEFINED)
        return false;
    // This is a flushing seek that sets only the start, with no stop; chapter 5 is sent as
    // position 5 in the chapter format.
    return send(gst_event_new_seek(1.0, f, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, value, GST_SEEK_TYPE_NONE, -1));
}

bool DvdNavigator::showMenu(DiscMenu menu)
{
    return send(gst_navigation_event_new_command(commandFor(menu)));
}

bool DvdNavigator::resumeFromMenu()
{
    // The source's "menu" command leaves a menu for the title, but from a
    // title it calls the root menu: only a menu is left so.
    if (place().title != 0)
        return false;
    return send(gst_navigation_event_new_command(GST_NAVIGATION_COMMAND_DVD_MENU));
}

bool DvdNavigator::nextChapter()
{
    const DiscPlace now = place();
    // Chapter steps need a title above 0, and 0 is what resumeFromMenu treats as being in a menu.
    if (now.title <= 0)
        return false;
    return seekIn("chapter", now.chapter + 1);
}

bool DvdNavigator::previousChapter()
{
    const DiscPlace now = place();
    // Chapter 1 has no previous chapter to step back to.
    if (now.title <= 0 || now.chapter <= 1)
        return false;
    return seekIn("chapter", now.chapter - 1);
}

QPointF DvdNavigator::framePoint(QPointF where) const
{
    // The navigator's buttons are placed in the frame's stored pixels (720
    // wide whatever the shape the picture is shown in).
    int width = 720, height = 576;
    GstPad *raw = nullptr;
    // This asks playbin for stream 0's video pad; the returned reference is released by the
    // handle, and without pad or caps the 720x576 default stays.
    g_signal_emit_by_name(m_playbin, "get-video-pad", 0, &raw);
    Owned<GstPad> pad(raw);
    if (pad) {
        if (gsthandle::CapsPtr caps{gst_pad_get_current_caps(pad.get())}) {
            const GstStructure *s = gst_caps_get_structure(caps.get(), 0);
            gst_structure_get_int(s, "width", &width);
            gst_structure_get_int(s, "height", &height);
        }
    }
    // where is a fraction of the picture: (0.5, 0.5) on a 720x480 frame gives (360, 240).
    return {where.x() * width, where.y() * height};
}

void DvdNavigator::pointAt(QPointF where)
{
    const QPointF at = framePoint(where);
    send(gst_navigation_event_new_mouse_move(at.x(), at.y(), GST_NAVIGATION_MODIFIER_NONE));
}

void DvdNavigator::clickAt(QPointF where)
{
    const QPointF at = framePoint(where);
    // A button release alone stands for the click; no press is sent.
    send(gst_navigation_event_new_mouse_button_release(1, at.x(), at.y(), GST_NAVIGATION_MODIFIER_NONE));
}

DiscPlace DvdNavigator::place() const
{
    DiscPlace now;
    Owned<GstPad> pad = readerPad(m_playbin);
    if (!pad)
        return now;
    gint64 value = 0;
    const GstFormat title = gst_format_get_by_nick("title");
    const GstFormat chapter = gst_format_get_by_nick("chapter");
    // A query that fails leaves that field at its default.
    if (title != GST_FORMAT_UNDEFINED && gst_pad_query_position(pad.get(), title, &value))
        now.title = int(value);
    if (chapter != GST_FORMAT_UNDEFINED && gst_pad_query_position(pad.get(), chapter, &value))
        now.chapter = int(value);
    if (m_time)
        now.ms = m_time();
    return now;
}

bool DvdNavigator::goTo(const DiscPlace &target)
{
    if (target.title <= 0 || !seekIn("title", target.title))
        return false;
    // The title seek already starts at chapter 1, so only later chapters are sought; the chapter
    // and time seeks do not affect the result, which is true once the title seek succeeds.
    if (target.chapter > 1)
        seekIn("chapter", target.chapter);
    if (target.ms > 0 && m_seekTime)
        m_seekTime(target.ms);
    return true;
}

} // namespace tavlo::playercore
