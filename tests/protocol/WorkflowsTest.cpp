// The device workflows: what each sends, and the password frames they leave in the queue.
#include "model/DataConver.h"
#include "protocol/CommandTables.h"
#include "protocol/DeviceWorkflows.h"
#include "protocol/FrameBytes.h"
#include "protocol/Protocol.h"
#include "support/TestSession.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kel {
namespace {

using test::Bytes;

// Each test gets a fresh session that uses the network transport and is connected, so commands
// passed to the protocol queue real frames.
class WorkflowsTest : public ::testing::Test {
  protected:
    // Records each command and hands it to the protocol, which queues its frames while connected.
    CommandSink Sink() {
        // The sink first records the type and slot, then forwards them. Tests can then check both
        // the order of commands and the frames the protocol queued.
        return [this](int type, int slot) {
            sent.emplace_back(type, slot);
            TheProtocol().DeviceCommand(type, slot);
        };
    }
    // Turns the i-th queued record into bytes, so it can be compared with a frame built by
    // MakeFrame.
    Bytes Queued(int i) const { return test::FrameOf(TheProtocol().Queue().At(i).Record()); }

    // Members are initialized in declaration order, so this session is already current when m
    // binds to TheModel().
    test::TestSession state{{.transport = TRANSPORT_NET, .connected = true}};
    Model& m = TheModel();
    std::vector<std::pair<int, int>> sent;
};

TEST_F(WorkflowsTest, StoreConfirmsTheStoredPasswordThenStoresTheName) {
    StoreSlot(TheModel(), Sink(), 7, "Evening");
    // Storing first confirms the system password, then sends the store command for slot 7.
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{CMD_SYSTEM_PASSWORD, 0}, {CMD_STORE, 7}}));
    // Old and new value are both the stored 1 2 3 4 5 6.
    EXPECT_EQ(Queued(0), test::MakeFrame(CMD_SYSTEM_PASSWORD, {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
    // The store payload is the slot byte followed by the name padded with blanks to 20 characters:
    // "Evening" plus 13 blanks.
    Bytes store = {7};
    for (char c : std::string("Evening             ")) {
        store.push_back(static_cast<std::uint8_t>(c));
    }
    EXPECT_EQ(Queued(1), test::MakeFrame(CMD_STORE, store));
    // The model keeps the stored name and notes slot 7 as the current one.
    EXPECT_EQ(BytesToText(m.image.name), "Evening");
    EXPECT_EQ(m.system.currentSlot, 7);
}

TEST_F(WorkflowsTest, RecallReadsTheLiveSystemBlockBack) {
    RecallSlot(Sink(), 18);
    // The recall is followed by a read of the system block, so the model picks up what the
    // recalled slot loaded.
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{CMD_RECALL, 18}, {CMD_READ_SYSTEM, 0}}));
}

TEST_F(WorkflowsTest, VerificationSendsOnlyForTheStoredPassword) {
    // The cases are a wrong last digit, one digit short, empty, and the exact stored bytes 1 to 6,
    // typed online and then offline. Only the exact bytes are accepted. Store permission is
    // granted only while connected.
    const struct {
        const char* typed;
        bool connected, accepted, permission;
    } cases[] = {
        {"123457", true, false, false},
        {"12345", true, false, false},
        {"", true, false, false},
        {"\x01\x02\x03\x04\x05\x06", true, true, true},
        {"\x01\x02\x03\x04\x05\x06", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.typed)) +
                     (c.connected ? " connected" : " off line"));
        // Each case runs on its own session, so the permission granted by one case cannot carry
        // into the next; it is current while it lives.
        test::TestSession fresh{{.transport = TRANSPORT_NET, .connected = c.connected}};
        sent.clear();
        EXPECT_EQ(VerifySystemPassword(TheModel(), Sink(), c.typed), c.accepted);
        // An accepted password leads to exactly one command at the sink, even offline.
        EXPECT_EQ(sent.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(TheModel().settings.storePermission, c.permission ? 1 : 0);
    }
}

TEST_F(WorkflowsTest, ChangeSendsOldAndNewValueAndKeepsTheNewOne) {
    ChangePassword(TheModel(), Sink(), PasswordKind::Panel, "9876");
    ChangePassword(TheModel(), Sink(), PasswordKind::System, "abc"); // blank padded to six characters
    // Each frame holds the old stored value followed by the new one: 1 2 3 4 then "9876" for the
    // panel, and 1 to 6 then "abc" with three blanks for the system password.
    EXPECT_EQ(Queued(0), test::MakeFrame(CMD_PANEL_PASSWORD, {1, 2, 3, 4, '9', '8', '7', '6'}));
    EXPECT_EQ(Queued(1),
              test::MakeFrame(CMD_SYSTEM_PASSWORD, {1, 2, 3, 4, 5, 6, 'a', 'b', 'c', ' ', ' ', ' '}));
    EXPECT_EQ(BytesToText(StoredPassword(TheModel(), PasswordKind::Panel)), "9876");
    // These lengths are the halves of the two frames above: six for the system password, four for
    // the panel password.
    EXPECT_EQ(PasswordLength(PasswordKind::System), 6u);
    EXPECT_EQ(PasswordLength(PasswordKind::Panel), 4u);
}

} // namespace
} // namespace kel
