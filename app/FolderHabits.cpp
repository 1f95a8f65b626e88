/*
 * Brings folders into a window's boxes without the folder browser, by a drop or from a menu of
 * earlier ones. The drop filter passes the folder to a callback. The recent list lives in the
 * settings alone: it is read afresh for each use and written back whole.
 */
#include "app/FolderHabits.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include "settings/CommaList.h"
#include "widgets/QtText.h"

namespace {

// The first local folder among the dragged items, or an empty text.
QString DroppedFolder(const QMimeData* data) {
    if (!data || !data->hasUrls()) return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) return url.toLocalFile();
    return QString();
}

}  // namespace

TFolderDrop::TFolderDrop(QWidget* target, std::function<void(const QString&)> onFolder)
    : QObject(target), target_(target), onFolder_(std::move(onFolder)) {
    target->setAcceptDrops(true);
    // The window's widgets see a drag first; the application's filter sees it before them.
    QCoreApplication::instance()->installEventFilter(this);
}

bool TFolderDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The filter is on the application, so events of other objects and windows pass through here
    // as well; the cheap test of the type comes first.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != target_)
        return false;
    // Drag enter and drag move events derive from QDropEvent, so one cast serves the three types.
    auto* drag = static_cast<QDropEvent*>(event);
    const QString folder = DroppedFolder(drag->mimeData());
    if (folder.isEmpty()) return false;
    drag->setDropAction(Qt::LinkAction);  // the folder is only named, never moved
    drag->accept();
    if (type == QEvent::Drop) onFolder_(folder);
    return true;
}

// The store is asked for through a function at each use, because its owner may replace the store
// while this object lives.
TRecentFolders::TRecentFolders(QLineEdit* edit, QToolButton* button, TTextSetting setting,
                               std::function<TRegStorage&()> settings)
    : QObject(edit),
      edit_(edit),
      menu_(new QMenu(button)),
      setting_(setting),
      settings_(std::move(settings)) {
    button->setMenu(menu_);
    button->setPopupMode(QToolButton::MenuButtonPopup);  // a click still opens the browser
    connect(menu_, &QMenu::aboutToShow, this, [this] { FillMenu(); });
    // A folder typed into the box counts once the user is done with it.
    connect(edit, &QLineEdit::editingFinished, this, [this] {
        if (QFileInfo(edit_->text()).isDir()) Remember(edit_->text());
    });
}

QStringList TRecentFolders::Folders() const {
    QStringList folders;
    for (const std::string& folder : ParseCommaList(settings_().ReadStr(setting_)))
        folders << FromStd(folder);
    return folders;
}

void TRecentFolders::Remember(const QString& folder) {
    if (folder.isEmpty()) return;
    QStringList folders = Folders();
    // Taking out earlier copies first keeps a folder in the list once: A, B, C with C remembered
    // becomes C, A, B.
    folders.removeAll(folder);
    folders.prepend(folder);
    std::vector<std::string> kept;
    // With eight folders stored, a new one pushes out the oldest.
    for (const QString& item : folders.mid(0, Kept)) kept.push_back(ToStd(item));
    settings_().WriteStr(setting_, CommaListText(kept));
}

void TRecentFolders::FillMenu() {
    menu_->clear();
    const QStringList folders = Folders();
    // The folder is captured by value, since the list is gone when an entry is chosen.
    for (const QString& folder : folders)
        connect(menu_->addAction(folder), &QAction::triggered, edit_, [this, folder] {
            edit_->setText(folder);
            Remember(folder);
        });
    if (folders.isEmpty()) menu_->addAction(QStringLiteral("No folders yet"))->setEnabled(false);
}

QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}
