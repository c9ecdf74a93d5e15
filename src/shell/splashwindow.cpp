/*
 * Shows the borderless splash window: a grey caption panel with the product picture laid over it,
 * sized to PanelSize and centred on its screen. The single-shot Timer2, started in the
 * constructor, ends the splash after SplashMs, hides the window and emits splashEnded. closeEvent
 * emits closed only when the close is accepted.
 */
#include "shell/splashwindow.h"

#include "widgetkit/pictures.h"
#include "widgetkit/windowplacement.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>

TForm1::TForm1(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_panel1(new QLabel(this)),
      m_image1(new QLabel(m_panel1)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(Pictures::applicationIcon());

    // The panel's caption lies beneath the picture, whose middle is see-through.
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setGeometry(QRect(QPoint(0, 0), PanelSize));
    m_panel1->setText(QStringLiteral("ＺＯＴ－ＯＷＬ V3"));
    m_panel1->setAlignment(Qt::AlignCenter);
    QFont captionFont(QStringLiteral("IPAPGothic"));
    captionFont.setPixelSize(21);
    captionFont.setBold(true);
    m_panel1->setFont(captionFont);
    QPalette panelPalette = m_panel1->palette();
    panelPalette.setColor(QPalette::Window, QColor(128, 128, 128));
    panelPalette.setColor(QPalette::WindowText, Qt::white);
    m_panel1->setPalette(panelPalette);
    m_panel1->setAutoFillBackground(true);

    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setGeometry(QRect(QPoint(0, 0), PanelSize));
    m_image1->setPixmap(Pictures::productPicture());
    // The translucent background lets the caption show through the clear middle of the picture.
    m_image1->setAttribute(Qt::WA_TranslucentBackground);

    setFixedSize(PanelSize);
    // Centred after setFixedSize, so the final size is used.
    centreOnScreen(*this, screen());

    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setSingleShot(true);
    Timer2.setInterval(SplashMs);
    connect(&Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    // Started here, so the splash ends SplashMs after construction, not after it is shown.
    Timer2.start();
}

void TForm1::Timer2Timer() {
    Timer2.stop();
    Timer2.setInterval(0);
    hide();
    emit splashEnded();
}

void TForm1::closeEvent(QCloseEvent *event) {
    // The base handler accepts the event; closed is emitted only if nothing ignored it.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
