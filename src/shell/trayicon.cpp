#include "shell/trayicon.h"

#include "station/stationnotices.h"
#include "widgetkit/pictures.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

TrayIcon::TrayIcon(QObject *parent) : QObject(parent), m_icon(this), m_menu(std::make_unique<QMenu>()) {
    m_icon.setObjectName(QStringLiteral("TrayIcon1"));
    m_icon.setIcon(Pictures::applicationIcon());
    m_icon.setToolTip(QString());

    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_test1 = m_menu->addAction(QStringLiteral("元のサイズに戻す(&R)"));
    m_test1->setObjectName(QStringLiteral("test1"));
    m_menu->addSeparator();
    m_exit1 = m_menu->addAction(QStringLiteral("終了(&Q)"));
    m_exit1->setObjectName(QStringLiteral("Exit1"));
    connect(m_test1, &QAction::triggered, this, &TrayIcon::restoreRequested);
    connect(m_exit1, &QAction::triggered, this, &TrayIcon::exitRequested);

    // The menu is opened here rather than given to the icon as its context menu, so that a left
    // press opens it as well and a right press opens it only once.
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::trayCallback);
}

TrayIcon::~TrayIcon() {
    m_icon.hide();
}

void TrayIcon::show() {
    // Off-screen platforms have no notification area at all; under X11 the icon is put in even
    // without a tray, because it moves into one that starts later.
    if (QSystemTrayIcon::isSystemTrayAvailable() || QGuiApplication::platformName() == QLatin1String("xcb"))
        m_icon.show();
}

void TrayIcon::hide() {
    m_menu->hide();
    m_icon.hide();
}

void TrayIcon::trayCallback(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context)
        return;
    m_menu->popup(QCursor::pos());
}

void TrayIcon::showNotice(const StationNotice &notice) {
    // Without a tray the icon is put in only to wait for one; a balloon would float at no icon.
    if (!m_icon.isVisible() || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_icon.showMessage(QStringLiteral("ZOT-OWL v3"), notice.text, QSystemTrayIcon::Warning);
}
