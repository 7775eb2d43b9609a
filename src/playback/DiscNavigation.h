#pragma once

#include <QPointF>
#include <QString>

namespace tavlo {

// Where a DVD stands. Title 0 is a menu; times count from the title's start.
struct DiscPlace {
    int title = 0;
    int chapter = 0;
    qint64 ms = 0;
    bool operator==(const DiscPlace &) const = default;
};

enum class DiscMenu { Root, Title, Subpicture, Audio, Angle, Chapter };

// The navigator of a DVD while one plays: what the disc's menus, chapters
// and buttons offer beyond an ordinary item. Calls are requests; the disc's
// own program decides what they lead to.
class DiscNavigation {
public:
    virtual ~DiscNavigation() = default;

    virtual bool showMenu(DiscMenu menu) = 0;
    // Leaves a menu for the place the title was left at; false outside a menu.
    virtual bool resumeFromMenu() = 0;
    virtual bool nextChapter() = 0;
    virtual bool previousChapter() = 0;
    // The pointer over the picture, and a click there, as fractions of the
    // picture's width and height: the button under it is selected, or pressed.
    virtual void pointAt(QPointF picture) = 0;
    virtual void clickAt(QPointF picture) = 0;
    // Where it stands now; title 0 while a menu shows.
    virtual DiscPlace place() const = 0;
    // Plays from `place`: its title and chapter, then its time where the disc
    // allows seeking by time. False when the disc refused the title.
    virtual bool goTo(const DiscPlace &place) = 0;
};

} // namespace tavlo
