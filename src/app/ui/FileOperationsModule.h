#pragma once

#include "FeatureModule.h"
#include "platform/ui/DesktopClipboard.h"

#include <memory>

class QProgressDialog;

namespace tavlo {

// What the file commands show: the progress of a move or copy, which the
// user can cancel, the display's clipboard, and why the converters' items
// are off when no converter is set.
class FileOperationsModule : public FeatureModule {
public:
    FileOperationsModule(Services &services, MainWindow &window);
    ~FileOperationsModule() override;

    // The progress window while files travel (null before the first).
    QProgressDialog *progressWindow() const { return m_progress.get(); }

private:
    void showConverterHint(Command c, bool enabled);

    DesktopClipboard m_clipboard;
    std::unique_ptr<QProgressDialog> m_progress;
};

} // namespace tavlo
