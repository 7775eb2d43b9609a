#pragma once

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeView;

namespace tavlo {

class PlaylistSearch;
class PlaylistSet;

// "Advanced Search": the loaded playlists searched as the user types, in all
// of them or in the one chosen, with the hits listed by title, artist, album,
// file name, path and playlist. What to do with the hits is the owner's.
class AdvancedSearchWindow : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedSearchWindow(const PlaylistSet &set, QWidget *parent = nullptr);
    ~AdvancedSearchWindow() override;

    QLineEdit *searchEdit() const { return m_edit; }
    QComboBox *playlistChooser() const { return m_chooser; }
    QTreeView *results() const { return m_results; }
    PlaylistSearch &search() const { return *m_search; }
    // The Path of every selected hit, in list order.
    QStringList selectedPaths() const;

signals:
    void playRequested(const QString &path);
    void addRequested(const QStringList &paths);
    void sendToNewPlaylistRequested(const QStringList &paths);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runSearch();
    void fillChooser();

    const PlaylistSet &m_set;
    PlaylistSearch *m_search = nullptr;
    QLineEdit *m_edit = nullptr;
    QComboBox *m_chooser = nullptr;
    QTreeView *m_results = nullptr;
    QList<QLabel *> m_selectors;
};

} // namespace tavlo
