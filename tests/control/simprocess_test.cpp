// The built simulator's telnet services: device k listens on BASE + k - 1 and answers as that
// device; the password and the devices without "?sysDescr" come from the command line.
#include "control/telnetconversation.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int Deadline = 30000; // generous: the machine may be busy building

// A base port whose next two ports are free too, found by listening on them for a moment.
quint16 freeBase() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer first;
        first.listen(QHostAddress::LocalHost, 0);
        const quint16 base = first.serverPort();
        if (base > 65533)
            continue;
        QTcpServer second;
        QTcpServer third;
        if (second.listen(QHostAddress::LocalHost, base + 1) && third.listen(QHostAddress::LocalHost, base + 2))
            return base;
    }
    return 0;
}

class SimProcessTelnet : public ::testing::Test {
protected:
    void TearDown() override {
        m_process.kill();
        m_process.waitForFinished(Deadline);
    }

    std::optional<TelnetAnswers> query(quint16 port, const QString &password) {
        TelnetConversation conversation;
        conversation.setLoginPause(20);
        std::optional<TelnetAnswers> answers;
        bool ended = false;
        QObject::connect(&conversation, &TelnetConversation::finished,
                         [&](TelnetConversation::Ending ending, int, const QString &, const TelnetAnswers &a) {
                             ended = true;
                             if (ending == TelnetConversation::Ending::Information)
                                 answers = a;
                         });
        conversation.tenletcnt(TelnetConversation::InformationQuery, QString(),
                               {QStringLiteral("127.0.0.1"), port, password});
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, Deadline));
        return answers;
    }

    QProcess m_process;
};

TEST_F(SimProcessTelnet, EachDeviceAnswersOnItsOwnPort) {
    const quint16 base = freeBase();
    ASSERT_NE(base, 0);
    m_process.start(QStringLiteral(ZOT_SIM_EXECUTABLE),
                    {"--devices", "3", "--port", "9", "--interval", "60000", "--telnet-port", QString::number(base),
                     "--telnet-password", "rose", "--telnet-no-sysdescr", "2"});
    ASSERT_TRUE(m_process.waitForReadyRead(Deadline)) << m_process.readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_process.readAllStandardOutput().contains("sending"); }, Deadline));

    const auto first = query(base, QStringLiteral("rose"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->AnsSysName, QStringLiteral("SIM001"));
    EXPECT_EQ(first->AnsSysDescr, QStringLiteral("Simulated power controller, 4 outlets"));

    const auto second = query(base + 1, QStringLiteral("rose"));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->AnsSysName, QStringLiteral("SIM002"));
    EXPECT_EQ(second->AnsSysDescr, QStringLiteral("SIM-PC4")); // asked "?model"

    EXPECT_FALSE(query(base + 2, QStringLiteral("tulip")).has_value()); // wrong password here
}

} // namespace
