#pragma once

#include <QPointer>
#include <QScrollArea>

#include <vector>

class QBoxLayout;

namespace tavlo {

// A settings page's scrolling area. Its pairs of group columns stand side
// by side where both fit the page's width and one above the other where
// they do not (long captions in another language, a narrow page), so a
// page never needs scrolling sideways.
class PageScroll : public QScrollArea {
public:
    explicit PageScroll(QWidget *content, QWidget *parent = nullptr);

    // `pair` holds two column layouts; the page decides their direction.
    void addColumnPair(QBoxLayout *pair);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void arrange();

    std::vector<QBoxLayout *> m_pairs;
    bool m_arranging = false;
};

} // namespace tavlo
