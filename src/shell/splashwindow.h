#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

// TForm1, the splash window `Form1`: a borderless 320 x 80 window centred on the screen with the
// product picture over the grey caption panel. It ends itself after Timer2 and says so with
// splashEnded(); it also keeps the values other windows read from it.
class TForm1 final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    static constexpr int SplashMs = 3000;
    static constexpr QSize PanelSize{320, 80};

    explicit TForm1(QWidget *parent = nullptr);

    // The station's version as the settings dialog shows it.
    static QString versionText() { return QStringLiteral("3.07"); }

    QTimer Timer2;           // end of the splash, once
    int LastWindowState = 0; // main window's last state for the tray's restore: 0 normal, 2 maximised

public slots:
    // End of the splash: the timer never fires again, the splash hides.
    void Timer2Timer();

signals:
    void splashEnded();
    // Form1 was closed: as the application's main form, its closing ends the program.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_panel1;
    QLabel *m_image1;
};
