/*
 * Builds the "通知音" page as four groups in the order of Names, which is the index order of
 * Settings::soundMode and Settings::soundFile. Each group has three mode radios, a file field,
 * "参照" and a play button. fill and takeOver map the checked radio to mode 0, 1 or 2 and copy the
 * file text. modeChanged enables the file controls only for "ファイル指定". browse goes through the
 * replaceable m_chooseFile, and play hands an existing file to the SoundPlayer.
 */
#include "shell/settingssoundpage.h"

#include "data/settings.h"
#include "platform/soundplayer.h"
#include "shell/settingspagehelpers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

using SettingsPages::named;

namespace {

// Object names of the widgets of one group: the three radios in mode order, then the file field
// and the two buttons.
struct GroupNames {
    const char *title;
    std::array<const char *, 3> radios;
    const char *file;
    const char *browse;
    const char *play;
};

// In the order of Settings::soundMode: caution, alarm, recovery, time-out.
const std::array<GroupNames, 4> Names{{
    {"注意時", {"RadioButton1", "RadioButton2", "RadioButton3"}, "Edit8", "BitBtn15", "BitBtn17"},
    {"警報時", {"RadioButton4", "RadioButton5", "RadioButton6"}, "Edit5", "BitBtn4", "BitBtn5"},
    {"回復時", {"RadioButton7", "RadioButton8", "RadioButton9"}, "Edit6", "BitBtn6", "BitBtn7"},
    {"タイムアウト時", {"RadioButton10", "RadioButton11", "RadioButton12"}, "Edit7", "BitBtn8", "BitBtn9"},
}};

// The caption at index n is the radio for mode n, which is the value stored in soundMode.
const std::array<QString, 3> ModeCaptions{QStringLiteral("無効"), QStringLiteral("標準音"),
                                          QStringLiteral("ファイル指定")};

// Text of the play button, which is used only as its tooltip and accessible name because the
// button shows an icon.
const QString PlayText = QStringLiteral("再生");

} // namespace

SettingsSoundPage::SettingsSoundPage(SoundPlayer &player, QWidget *parent)
    : QWidget(parent), m_player(player), m_chooseFile([](QWidget *dialogParent) {
          return QFileDialog::getOpenFileName(dialogParent, QString(), QString(),
                                              QStringLiteral("WAVファイル (*.wav)"));
      }) {
    auto *layout = new QGridLayout(this);
    // Groups are placed two per row: kind / 2 gives the row and kind % 2 the column, so kind 3,
    // time-out, sits at row 1, column 1.
    for (int kind = 0; kind < int(m_groups.size()); ++kind) {
        const GroupNames &names = Names[kind];
        Group &group = m_groups[kind];
        const QString title = QString::fromUtf8(names.title);
        auto *box = new QGroupBox(title, this);
        box->setAccessibleName(title);
        auto *boxLayout = new QGridLayout(box);
        for (int mode = 0; mode < 3; ++mode) {
            // The three radios share the group box as their parent, so Qt's auto-exclusivity lets
            // only one per group be checked.
            group.modes[mode] =
                named(new QRadioButton(ModeCaptions[mode], box), names.radios[mode], ModeCaptions[mode]);
            boxLayout->addWidget(group.modes[mode], 0, mode);
        }
        // "無効" starts checked so each group always has a selection, and takeOver always finds one.
        group.modes[0]->setChecked(true);
        // For example, the alarm group's field is named "警報時ファイル指定" for assistive tools.
        group.file = named(new QLineEdit(box), names.file, title + ModeCaptions[2]);
        group.browse = named(new QPushButton(QStringLiteral("参照"), box), names.browse, QStringLiteral("参照"));
        group.play = named(new QPushButton(box), names.play, PlayText);
        group.play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        group.play->setToolTip(PlayText);
        connect(group.browse, &QPushButton::clicked, this, [this, kind] { browse(kind); });
        connect(group.play, &QPushButton::clicked, this, [this, kind] { play(kind); });
        for (QRadioButton *radio : group.modes)
            connect(radio, &QRadioButton::toggled, this, [this, kind] { modeChanged(kind); });
        auto *fileRow = new QHBoxLayout;
        fileRow->addWidget(group.file, 1);
        fileRow->addWidget(group.browse);
        fileRow->addWidget(group.play);
        boxLayout->addLayout(fileRow, 1, 0, 1, 3);
        layout->addWidget(box, kind / 2, kind % 2);
        // Sets the starting state: with "無効" checked, the file controls start disabled.
        modeChanged(kind);
    }
    // Stretching the empty row 2 keeps the two group rows at the top of the page.
    layout->setRowStretch(2, 1);
}

void SettingsSoundPage::fill(const Settings &settings) {
    for (int kind = 0; kind < int(m_groups.size()); ++kind) {
        const int mode = settings.soundMode[kind];
        // Any other value leaves the selection as it was.
        if (mode >= 0 && mode < 3)
            m_groups[kind].modes[mode]->setChecked(true);
        // The file text is restored whatever the mode, so a path kept with another mode survives.
        m_groups[kind].file->setText(settings.soundFile[kind]);
    }
}

void SettingsSoundPage::takeOver(Settings &settings) const {
    for (int kind = 0; kind < int(m_groups.size()); ++kind) {
        const Group &group = m_groups[kind];
        // Defaults to 0; since only one radio per group is checked, at most one of the checks
        // below applies.
        int mode = 0;
        if (group.modes[1]->isChecked())
            mode = 1;
        if (group.modes[2]->isChecked())
            mode = 2;
        settings.soundMode[kind] = mode;
        settings.soundFile[kind] = group.file->text();
    }
}

void SettingsSoundPage::modeChanged(int kind) {
    const Group &group = m_groups[kind];
    const bool fromFile = group.modes[2]->isChecked();
    group.file->setEnabled(fromFile);
    group.browse->setEnabled(fromFile);
    group.play->setEnabled(fromFile);
}

void SettingsSoundPage::browse(int kind) {
    // An empty result, that is a cancel, leaves the field unchanged.
    const QString path = m_chooseFile(this);
    if (!path.isEmpty())
        m_groups[kind].file->setText(QDir::toNativeSeparators(path));
}

void SettingsSoundPage::play(int kind) {
    const QString path = m_groups[kind].file->text();
    // Only a path naming an existing regular file is played; an empty, missing or folder path does
    // nothing.
    if (QFileInfo(path).isFile())
        m_player.play(2, path);
}
