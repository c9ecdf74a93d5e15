#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

struct StationNotice;
class QAction;
class QMenu;

// The station's icon in the notification area: the application icon with an empty tip and the
// menu PopupMenu1 ("元のサイズに戻す(&R)", a separator, "終了(&Q)"). A left or a right button
// press on the icon opens the menu at the pointer; everything else the icon reports is ignored.
// A problem the station met on its own pops up from the icon as a warning balloon, so that it is
// seen while the main window is hidden in the tray.
class TrayIcon final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrayIcon)

public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    QSystemTrayIcon &icon() { return m_icon; }
    QMenu *PopupMenu1() const { return m_menu.get(); }
    QAction *test1() const { return m_test1; }
    QAction *Exit1() const { return m_exit1; }

    // Puts the icon into the notification area, or takes it out.
    void show();
    void hide();

public slots:
    // The icon's notification: opens the menu for a button press, ignores the rest.
    void trayCallback(QSystemTrayIcon::ActivationReason reason);
    // A warning balloon titled "ZOT-OWL v3" with the notice's text, when a tray shows the icon.
    void showNotice(const StationNotice &notice);

signals:
    void restoreRequested(); // "元のサイズに戻す(&R)"
    void exitRequested();    // "終了(&Q)"

private:
    QSystemTrayIcon m_icon;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_test1 = nullptr;
    QAction *m_exit1 = nullptr;
};
