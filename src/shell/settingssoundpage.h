#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class SoundPlayer;
struct Settings;

// The page "通知音" of the settings dialog: for caution, alarm, recovery and time-out a choice of
// "無効", "標準音" or "ファイル指定", the WAV file with "参照" and a play button.
class SettingsSoundPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSoundPage)

public:
    // Asks the user for a WAV file; empty when nothing was chosen.
    using FileChooser = std::function<QString(QWidget *parent)>;

    explicit SettingsSoundPage(SoundPlayer &player, QWidget *parent = nullptr);

    // Replaces the open-file dialog (OpenDialog2).
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    void fill(const Settings &settings);
    void takeOver(Settings &settings) const;

    // The file field of a sound kind (index as in Settings::soundMode).
    QLineEdit *fileEdit(int kind) const { return m_groups[kind].file; }

private:
    struct Group {
        std::array<QRadioButton *, 3> modes{}; // 無効, 標準音, ファイル指定
        QLineEdit *file = nullptr;
        QPushButton *browse = nullptr;
        QPushButton *play = nullptr;
    };

    // The radio handler of a group: file field and buttons follow "ファイル指定".
    void modeChanged(int kind);
    void browse(int kind);
    void play(int kind);

    SoundPlayer &m_player;
    FileChooser m_chooseFile;
    std::array<Group, 4> m_groups;
};
