/*
 * Reads stream facts from playbin through its action signals and properties: the video size
 * corrected for pixel aspect ratio, a named list of audio tracks, and a switch of audio track by
 * index. The results reflect whatever streams playbin has at the time of the call.
 */
#include "PlayercoreStreams.h"

#include "GstHandles.h"

#include <gst/video/video.h>

#include <QLocale>

namespace tavlo::playercore {

using namespace gsthandle;

QSize nativeVideoSize(GstElement *playbin)
{
    GstPad *rawPad = nullptr;
    g_signal_emit_by_name(playbin, "get-video-pad", 0, &rawPad);
    Owned<GstPad> pad(rawPad);
    if (!pad)
        return {};
    CapsPtr caps(gst_pad_get_current_caps(pad.get()));
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps.get()))
        return {};
    int width = GST_VIDEO_INFO_WIDTH(&info);
    const int parN = GST_VIDEO_INFO_PAR_N(&info), parD = GST_VIDEO_INFO_PAR_D(&info);
    // The width is stretched by the pixel aspect ratio: 720x576 at 16:15 gives 720*16/15 = 768
    // wide. A square or invalid ratio keeps the width.
    if (parN > 0 && parD > 0 && parN != parD)
        width = int(gst_util_uint64_scale_int(guint64(width), parN, parD));
    return QSize(width, GST_VIDEO_INFO_HEIGHT(&info));
}

QList<Playercore::AudioTrack> audioTracks(GstElement *playbin)
{
    QList<Playercore::AudioTrack> tracks;
    gint count = 0, current = -1;
    g_object_get(playbin, "n-audio", &count, "current-audio", &current, nullptr);
    for (int i = 0; i < count; ++i) {
        GstTagList *rawTags = nullptr;
        g_signal_emit_by_name(playbin, "get-audio-tags", i, &rawTags);
        TagsPtr tags(rawTags);
        QString title, language;
        if (tags) {
            gchar *raw = nullptr;
            if (gst_tag_list_get_string(tags.get(), GST_TAG_TITLE, &raw))
                title = QString::fromUtf8(CString(raw).get());
            raw = nullptr;
            if (gst_tag_list_get_string(tags.get(), GST_TAG_LANGUAGE_CODE, &raw)) {
                const QString code = QString::fromUtf8(CString(raw).get());
                // A code Qt cannot map, or maps to C, is shown as the raw code.
                const QLocale::Language l = QLocale::codeToLanguage(code, QLocale::AnyLanguageCode);
                language = (l == QLocale::AnyLanguage || l == QLocale::C) ? code : QLocale::languageToString(l);
            }
        }
        QString name;
        // Both parts give "Title (Language)", and one part alone is used as it is. With neither,
        // the name is "Audio N", counting from 1.
        if (!title.isEmpty() && !language.isEmpty())
            name = QStringLiteral("%1 (%2)").arg(title, language);
        else if (!title.isEmpty() || !language.isEmpty())
            name = title + language;
        else
            name = Playercore::tr("Audio %1").arg(i + 1);
        // current stays -1 when playbin reports no selection, and then no track is marked.
        tracks.append({i, name, i == current});
    }
    return tracks;
}

void selectAudioTrack(GstElement *playbin, int index)
{
    gint count = 0;
    g_object_get(playbin, "n-audio", &count, nullptr);
    // An index out of range is ignored without notice.
    if (index >= 0 && index < count)
        g_object_set(playbin, "current-audio", gint(index), nullptr);
}

} // namespace tavlo::playercore
