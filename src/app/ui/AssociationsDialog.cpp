/*
 * Offers the audio and video MIME types that the shell integration lists as checkable lists, each
 * ticked where the shell reports the player as the default for that type. Select All and Select
 * None set every item of both lists. OK compares each tick with the shell's current state and
 * passes only the changed types to applyChoice: newly ticked ones to take, newly unticked ones to
 * give back.
 */
#include "AssociationsDialog.h"

#include "app/ShellIntegration.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavlo {

namespace {

// Each item shows the MIME database's comment with the type in brackets, or the bare type when
// there is no comment; the type itself is kept under Qt::UserRole for accept().
QListWidget *typeList(ShellIntegration &shell, const QStringList &types, QWidget *parent)
{
    const QMimeDatabase db;
    auto *list = new QListWidget(parent);
    for (const QString &type : types) {
        const QString comment = db.mimeTypeForName(type).comment();
        auto *item = new QListWidgetItem(comment.isEmpty() ? type : QStringLiteral("%1 (%2)").arg(comment, type), list);
        item->setData(Qt::UserRole, type);
        // Items are enabled and checkable but not selectable, so a click only ticks.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(shell.isDefaultFor(type) ? Qt::Checked : Qt::Unchecked);
    }
    return list;
}

// Puts one widget inside a titled group box with a vertical layout.
QGroupBox *framed(const QString &title, QWidget *inside, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(inside);
    return box;
}

} // namespace

AssociationsDialog::AssociationsDialog(ShellIntegration &shell, QWidget *parent) : QDialog(parent), m_shell(shell)
{
    setWindowTitle(QStringLiteral("Set Program Associations"));
    m_audio = typeList(shell, shell.audioTypes(), this);
    m_video = typeList(shell, shell.videoTypes(), this);
    m_audio->setObjectName(QStringLiteral("AudioTypes"));
    m_video->setObjectName(QStringLiteral("VideoTypes"));

    auto *lists = new QHBoxLayout;
    lists->addWidget(framed(QStringLiteral("Audio"), m_audio, this));
    lists->addWidget(framed(QStringLiteral("Video"), m_video, this));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *all = buttons->addButton(QStringLiteral("Select All"), QDialogButtonBox::ActionRole);
    QPushButton *none = buttons->addButton(QStringLiteral("Select None"), QDialogButtonBox::ActionRole);
    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    // The lists take all spare height, and the buttons keep their own.
    layout->addLayout(lists, 1);
    layout->addWidget(buttons);
    resize(640, 420);
}

void AssociationsDialog::tickAll(bool on)
{
    for (QListWidget *list : {m_audio, m_video}) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

void AssociationsDialog::accept()
{
    QStringList ours, notOurs;
    for (QListWidget *list : {m_audio, m_video}) {
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem *item = list->item(i);
            const QString type = item->data(Qt::UserRole).toString();
            // Only what the user changed: a type held as before stays as it is written.
            const bool ticked = item->checkState() == Qt::Checked;
            // The shell is asked again at the moment of OK, and a type whose tick matches is in
            // neither list.
            if (ticked != m_shell.isDefaultFor(type))
                (ticked ? ours : notOurs).append(type);
        }
    }
    m_shell.applyChoice(ours, notOurs);
    QDialog::accept();
}

} // namespace tavlo
