#pragma once

// A main window over a station on a temporary base folder, with every message box scripted.

#include "data/devicetables.h"
#include "evaluation/systemlog.h"
#include "mainwindow/grouptreeview.h"
#include "mainwindow/iconlistpanel.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/treepane.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"
#include "reception/receptionhandler.h"
#include "support/scriptedmessageboxes.h"
#include "support/stationrig.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

class Form2Fixture : public ::testing::Test {
protected:
    using Rows = QList<std::pair<int, stationrig::DeviceConfigLines>>;

    static QString macOf(int device) { return DatagramBuilder::macText(DatagramBuilder::simulatedMac(device)); }

    static stationrig::DeviceConfigLines device(int number, const QString &group = QStringLiteral("G001 グループ1")) {
        stationrig::DeviceConfigLines lines;
        lines.mac = macOf(number);
        lines.name = QStringLiteral("機器%1").arg(number);
        lines.group = group;
        return lines;
    }

    // Station booted on the given registry, then the window built over it.
    void boot(const Rows &rows, const QStringList &extraSystemLines = {}, const QStringList &otherSections = {}) {
        rig.writeSettings(extraSystemLines, otherSections);
        rig.writeRegistry(rows);
        rig.boot();
        form = std::make_unique<TForm2>(*rig.station, rig.station->settings(), rig.station->notices());
    }

    Station &station() { return *rig.station; }
    GroupTreeModel &tree() { return rig.station->tree(); }
    GroupTreeView *treeView() { return form->treePane()->treeView(); }

    template <typename T> T *child(const QString &name) {
        T *found = form->findChild<T *>(name);
        EXPECT_NE(found, nullptr) << "no child named " << name.toStdString();
        return found;
    }

    QAction *treeMenuItem(const QString &name) { return form->treePane()->popupMenu()->findChild<QAction *>(name); }
    QAction *iconMenuItem(const QString &name) {
        return form->iconListPanel()->popupMenu()->findChild<QAction *>(name);
    }

    // First node, in tree order, whose text begins with prefix.
    QModelIndex node(const QString &prefix) {
        QStandardItem *item = findItem(tree().invisibleRootItem(), prefix);
        return item ? item->index() : QModelIndex();
    }

    QStringList topLevelTexts() {
        QStringList texts;
        for (int r = 0; r < tree().rowCount(); ++r)
            texts << tree().item(r)->text();
        return texts;
    }

    // A sender not registered yet, as reception records it: its receive-table row (the spare
    // last row) and its candidate node under G000.
    void addCandidate(int number, const QString &ip = QStringLiteral("192.168.1.20")) {
        CellTable &received = station().tables().StringGrid2;
        const int row = received.rowCount() - 1;
        received.setCell(RecordField::RxIp, row, ip);
        received.setCell(RecordField::RxMac, row, macOf(number));
        tree().TreeUnRegData(QLatin1Char('[') + macOf(number) + QStringLiteral("] ") + ip, 1);
    }

    // Declared first so it outlives the window: no test may ever wait on a real box.
    ScriptedMessageBoxes boxes;
    stationrig::Rig rig;
    std::unique_ptr<TForm2> form;

private:
    static QStandardItem *findItem(QStandardItem *parent, const QString &prefix) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            QStandardItem *item = parent->child(r);
            if (item->text().startsWith(prefix))
                return item;
            if (QStandardItem *deeper = findItem(item, prefix))
                return deeper;
        }
        return nullptr;
    }
};
