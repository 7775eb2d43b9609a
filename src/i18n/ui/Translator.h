#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QComboBox;
class QWidget;

namespace tavlo {

namespace lng {
struct ComboFamily;
}
class Language;
class LanguageFile;

// One text a language file may replace: where it is looked up, and how the
// control's current text is read and replaced.
struct TranslatedText {
    QString section;
    QString key;
    std::function<QString()> current;
    std::function<void(const QString &)> replace;
    // A list whose items these are: its window may fill it again.
    QComboBox *list = nullptr;
};

// Puts the language in use into the windows. A window is a widget named
// TForm<n>; its controls are found by objectName and kind. Every window that
// exists is translated when a language is applied, and a window shown later
// is translated as it shows, so windows need no code of their own for it.
class Translator : public QObject {
    Q_OBJECT
public:
    explicit Translator(Language &language, QObject *parent = nullptr);
    ~Translator() override;

    // Every window that exists, shown or not.
    void applyAll();
    // One window; a key the file lacks leaves that control's text.
    void apply(QWidget *window);

    // The texts the rules reach in `window` (not in the windows inside it).
    static std::vector<TranslatedText> textsOf(QWidget *window);
    // The items of a list that shows one of the shared families of texts.
    static std::vector<TranslatedText> listTexts(QComboBox *box, const lng::ComboFamily &family);
    // The window a widget belongs to: itself or its nearest ancestor named TForm<n>.
    static QWidget *windowOf(QWidget *widget);
    static bool isWindowName(const QString &objectName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A list that a window fills again (with its built-in texts) is translated again.
    void watch(QComboBox *list, QWidget *window);

    Language &m_language;
};

} // namespace tavlo
