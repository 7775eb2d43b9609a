#pragma once

#include "platform/FileClipboard.h"

namespace tavlo {

// The display's clipboard, which keeps what it is given until another
// program (or this one) puts something else there.
class DesktopClipboard final : public FileClipboard {
public:
    void put(std::unique_ptr<QMimeData> data) override;
};

} // namespace tavlo
