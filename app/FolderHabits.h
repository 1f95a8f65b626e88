// What users of a desktop expect of folder boxes: a folder dropped on the window, and the last
// few folders used a click away. Labels that take the keyboard to their box live here too.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "settings/RegStorage.h"
#include "settings/SettingNames.h"

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;

// Takes folders dropped anywhere on the window `target` (from a file manager, say), its boxes and
// editors included, and hands the first one that is a local folder to `onFolder`. Other drags
// go on to the widget under the cursor as before.
class TFolderDrop : public QObject {
public:
    TFolderDrop(QWidget* target, std::function<void(const QString&)> onFolder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* target_;
    std::function<void(const QString&)> onFolder_;
};

// The last folders of a folder box, newest first, kept in the settings value `setting` as a comma
// list: the arrow of the box's folder button drops them down.
class TRecentFolders : public QObject {
public:
    static constexpr int Kept = 8;

    TRecentFolders(QLineEdit* edit, QToolButton* button, TTextSetting setting,
                   std::function<TRegStorage&()> settings);

    QStringList Folders() const;
    // Puts `folder` first (once); an empty text is no folder.
    void Remember(const QString& folder);
    // The drop-down: one entry for each folder, which puts it into the box.
    QMenu* Menu() const { return menu_; }

private:
    void FillMenu();

    QLineEdit* edit_;
    QMenu* menu_;
    TTextSetting setting_;
    std::function<TRegStorage&()> settings_;
};

// A label whose mnemonic (the letter after "&") puts the focus into `buddy`.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent);
