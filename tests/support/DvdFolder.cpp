/*
 * Authors a small PAL DVD-Video folder from generated parts using external tools. Three MPEG files
 * are encoded first (the menu and two titles), then three button pictures. spumux overlays the
 * button layer on the menu, and dvdauthor assembles the disc from the written XML. Each step reads
 * the previous steps' files in the same folder, so the order is fixed, and any failing step makes
 * the call return an empty string.
 */
#include "DvdFolder.h"

#include "TestUtil.h"

namespace tavlo::test {

namespace {

// Both inputs are lavfi sources. The picture source gets size, rate and length appended: after ':'
// when it already has options ('color=c=blue' becomes 'color=c=blue:size=...'), and after '='
// otherwise ('testsrc=size=...'). -t cuts the sound to the same length.
bool encode(const QString &out, const QString &picture, const QString &sound, double seconds)
{
    const QString length = QString::number(seconds);
    return runTool(QStringLiteral("ffmpeg"),
                   {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    picture + (picture.contains(u'=') ? ":" : "=") + "size=720x576:rate=25:duration=" + length, "-f", "lavfi", "-i", sound, "-t", length,
                    "-target", "pal-dvd", "-aspect", "4:3", out},
                   120000);
}

// A button layer for spumux: the two button boxes in one colour on clear.
bool buttons(const QString &out, const QString &colour)
{
    // The two rectangles match the button coordinates in buttons.xml.
    return runTool(QStringLiteral("convert"), {"-size", "720x576", "xc:none", "-fill", colour, "-draw",
                                               "rectangle 100,100 300,200", "-draw", "rectangle 400,100 600,200", out});
}

// Runs `command` in `folder` with the PAL video format dvdauthor and spumux read.
bool inFolder(const QString &folder, const QString &command)
{
    // The command runs through sh so its redirections work; the folder is put in single quotes.
    return runTool(QStringLiteral("sh"), {"-c", QStringLiteral("cd '%1' && VIDEO_FORMAT=PAL %2").arg(folder, command)},
                   120000);
}

} // namespace

QString makeDvdFolder(const QString &folder)
{
    if (!encode(folder + "/menu.mpg", "color=c=blue", "anullsrc=r=48000:cl=stereo", 2) ||
        !encode(folder + "/a.mpg", "testsrc", "sine=frequency=440:duration=8", 8) ||
        !encode(folder + "/b.mpg", "smptebars", "sine=frequency=880:duration=4", 4) ||
        !buttons(folder + "/plain.png", "white") || !buttons(folder + "/highlight.png", "yellow") ||
        !buttons(folder + "/select.png", "red"))
        return {};
    // spumux description: the three pictures give each button's normal, highlighted and selected
    // look, and right/left link the buttons for arrow-key moves.
    writeAll(folder + "/buttons.xml", R"(<subpictures format="PAL">
  <stream>
    <spu start="00:00:00.00" image="plain.png" highlight="highlight.png" select="select.png" force="yes">
      <button name="one" x0="100" y0="100" x1="300" y1="200" right="two"/>
      <button name="two" x0="400" y0="100" x1="600" y1="200" left="one"/>
    </spu>
  </stream>
</subpictures>
)");
    // dest names the output folder returned below. Title 1 gets chapter marks at 0 and 4 s, and
    // each title's post command calls menu 1.
    writeAll(folder + "/dvd.xml", R"(<dvdauthor dest="DVD">
  <vmgm>
    <menus>
      <pgc entry="title">
        <button name="one">jump title 1;</button>
        <button name="two">jump title 2;</button>
        <vob file="menu-buttons.mpg" pause="inf"/>
      </pgc>
    </menus>
  </vmgm>
  <titleset>
    <titles>
      <pgc><vob file="a.mpg" chapters="0,0:00:04"/><post>call vmgm menu 1;</post></pgc>
      <pgc><vob file="b.mpg"/><post>call vmgm menu 1;</post></pgc>
    </titles>
  </titleset>
</dvdauthor>
)");
    // spumux must run first, because dvdauthor reads the menu-buttons.mpg it writes.
    if (!inFolder(folder, "spumux buttons.xml < menu.mpg > menu-buttons.mpg 2>/dev/null") ||
        !inFolder(folder, "dvdauthor -x dvd.xml >/dev/null 2>&1"))
        return {};
    return folder + "/DVD";
}

} // namespace tavlo::test
