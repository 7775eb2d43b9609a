#pragma once

#include <QObject>

namespace tavlo {

class Options;

// "Show hint": while it is off, no window of the player shows tool tips.
class HintSwitch : public QObject {
    Q_OBJECT
public:
    // Watches every tool tip of the application while it lives.
    explicit HintSwitch(const Options &options, QObject *parent = nullptr);
    ~HintSwitch() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const Options &m_options;
};

} // namespace tavlo
