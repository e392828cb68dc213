// The remote control's API on the model, without the network: what each call writes or queues, and
// that every refused request changes nothing.
#include "remote/RemoteApi.h"
#include "support/TestSession.h"
#include "model/DataConver.h"
#include "model/Sections.h"
#include "protocol/CommandTables.h"
#include "protocol/Protocol.h"
#include "remote/RemoteToken.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace kel::remote {
namespace {

// This is the only body type the tests treat as accepted; a plain-text body is refused with 415.
constexpr std::string_view kJson = "application/json";

// No TestSession is alive here, so the tests run on the binary's own session. SetUp and TearDown
// reset it, clear its queue and disconnect, so one test cannot leak state into the next.
class RemoteApi : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModel(test::CurrentSession());
        TheProtocol().ClearQueue();
        Model& m = TheModel();
        m.connection.connected = 1;
        m.system.musicVolume = 20;
        m.system.musicMax = 60;
        // Mic volume 30 with the mute bit set is reported as value 30 and muted true, so the bit
        // is kept apart from the level.
        m.system.micVolume = 30 | kMuteBit;
        m.system.effectMax = 70;
    }
    void TearDown() override {
        TheProtocol().ClearQueue();
        TheModel().connection.connected = 0;
    }
    // Builds a request from method, path, content type and body, and hands it to HandleApi on the
    // current session. The type defaults to JSON.
    static ApiReply Call(std::string_view method, std::string_view path, std::string_view body,
                         std::string_view type = kJson) {
        return HandleApi(test::CurrentSession(), {method, path, type, body});
    }
};

TEST_F(RemoteApi, StateShowsVolumesMutesMaximaAndTheTwentyOnePresets) {
    TextToBytes("Party", TheModel().presets.Slot(3).name);
    const auto state = nlohmann::json::parse(Call("GET", "/api/state", "").body);
    EXPECT_TRUE(state["connected"].get<bool>());
    // Range and max differ for music. A value above the range, such as 85, is refused. A value
    // within the range but above the max, such as 84, is clamped to 60.
    EXPECT_EQ(state["volumes"]["music"],
              (nlohmann::json{{"value", 20}, {"muted", false}, {"max", 60}, {"range", 84}}));
    EXPECT_EQ(state["volumes"]["mic"]["value"], 30);
    EXPECT_TRUE(state["volumes"]["mic"]["muted"].get<bool>());
    EXPECT_EQ(state["volumes"]["effect"]["range"], 70);
    // The list is 0-based while slots are numbered from 1, so slot 3's name sits at index 2.
    ASSERT_EQ(state["presets"].size(), 21u);
    EXPECT_EQ(state["presets"][2], "Party");
    EXPECT_EQ(state["mode"], "sing");
}

TEST_F(RemoteApi, VolumeIsClampedToTheMaximumAndUnmutedAsTheWindowWritesIt) {
    struct Case {
        std::string_view path, body;
        // A pointer to member picks which SystemBlock field each case checks, applied below with
        // the .* operator.
        u8 SystemBlock::*field;
        u8 expected;
        int reported;
    };
    const Case cases[] = {
        {"/api/volume/music", R"({"value": 45})", &SystemBlock::musicVolume, 45, 45},
        {"/api/volume/music", R"({"value": 84})", &SystemBlock::musicVolume, 60,
         60},                                                                     // above "Music max volume"
        {"/api/volume/mic", R"({"value": 10})", &SystemBlock::micVolume, 10, 10}, // a new volume is not muted
        {"/api/volume/effect", R"({"value": 0})", &SystemBlock::effectVolume, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::string(c.body));
        const ApiReply r = Call("PUT", c.path, c.body);
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.edited);
        EXPECT_EQ(TheModel().system.*c.field, c.expected);
        EXPECT_EQ(nlohmann::json::parse(r.body)["value"], c.reported);
    }
}

TEST_F(RemoteApi, MuteSetsAndClearsTheMuteBitKeepingTheVolume) {
    // Muting ORs the bit into the stored 20; unmuting the mic strips it and leaves 30.
    EXPECT_EQ(Call("PUT", "/api/mute/music", R"({"muted": true})").status, 200);
    EXPECT_EQ(TheModel().system.musicVolume, 20 | kMuteBit);
    EXPECT_EQ(Call("PUT", "/api/mute/mic", R"({"muted": false})").status, 200);
    EXPECT_EQ(TheModel().system.micVolume, 30);
}

TEST_F(RemoteApi, RecallQueuesTheSystemPagesCommands) {
    // 21 is the highest slot accepted, while 22 is refused below. The queued recall frame carries
    // its type one byte before kFrameOffsetIndex and the slot at that index.
    ASSERT_EQ(Call("POST", "/api/recall", R"({"slot": 21})").status, 200);
    CSendDataQueue& q = TheProtocol().Queue();
    ASSERT_EQ(q.Count(), 2);
    EXPECT_EQ(q.At(0).Record().frame[kFrameOffsetIndex - 1], CMD_RECALL);
    EXPECT_EQ(q.At(0).Record().frame[kFrameOffsetIndex], 21);
    EXPECT_EQ(q.At(1).Record().frame[kFrameOffsetIndex - 1], CMD_READ_SYSTEM);
    EXPECT_EQ(TheModel().system.currentSlot, 21);
}

// Every case must answer with its status, a JSON body holding "error", and edited false.
// Afterwards the system block must match the snapshot byte for byte and the queue must be empty.
TEST_F(RemoteApi, RefusedRequestsChangeNothing) {
    struct Case {
        std::string_view method, path, body, type;
        int status;
    };
    const Case cases[] = {
        {"PUT", "/api/volume/music", "{\"value\": 4", kJson, 400},     // not JSON
        {"PUT", "/api/volume/music", "[40]", kJson, 400},              // not an object
        {"PUT", "/api/volume/music", R"({"value": 85})", kJson, 400},  // above the range
        {"PUT", "/api/volume/effect", R"({"value": 71})", kJson, 400}, // above the effect's range
        {"PUT", "/api/volume/music", R"({"value": -1})", kJson, 400},
        {"PUT", "/api/volume/music", R"({"value": 40.5})", kJson, 400}, // not whole
        {"PUT", "/api/volume/music", R"({"value": "40"})", kJson, 400},
        {"PUT", "/api/volume/music", R"({"value": 40, "x": 1})", kJson, 400},
        {"PUT", "/api/mute/music", R"({"muted": 1})", kJson, 400},
        {"POST", "/api/recall", R"({"slot": 0})", kJson, 400},
        {"POST", "/api/recall", R"({"slot": 22})", kJson, 400},
        {"POST", "/api/recall", R"({"slot": 99999999999999999999})", kJson, 400},
        {"PUT", "/api/volume/bass", R"({"value": 4})", kJson, 404},
        {"PUT", "/api/volume/music/x", R"({"value": 4})", kJson, 404},
        {"GET", "/api/volume/music", "", kJson, 405},
        {"GET", "/api/recall", "", kJson, 405},
        {"PUT", "/api/volume/music", R"({"value": 40})", "text/plain",
         415}, // what a form on another site sends
        {"GET", "/etc/passwd", "", kJson, 404},
    };
    // A copy of the system block taken before the refused requests, for the byte comparison at the
    // end.
    const SystemBlock before = TheModel().system;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::string(c.path) + " " + std::string(c.body));
        const ApiReply r = Call(c.method, c.path, c.body, c.type);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.edited);
        EXPECT_TRUE(nlohmann::json::parse(r.body).contains("error"));
    }
    EXPECT_EQ(std::memcmp(&before, &TheModel().system, sizeof before), 0);
    EXPECT_TRUE(TheProtocol().Queue().IsEmpty());
}

// A transfer in progress or a queued system read makes edits return 409. Without a connection they
// return 503. GET of the state still answers in both cases.
TEST_F(RemoteApi, EditsWaitForAConnectionAndForTheEndOfATransfer) {
    // A system block read still to come would overwrite the edit.
    TheModel().connection.transferInProgress = 1;
    EXPECT_EQ(Call("POST", "/api/recall", R"({"slot": 2})").status, 409);
    EXPECT_EQ(Call("PUT", "/api/volume/music", R"({"value": 5})").status, 409);
    TheModel().connection.transferInProgress = 0;
    ASSERT_TRUE(TheProtocol().Queue().IsEmpty());
    ASSERT_EQ(Call("POST", "/api/recall", R"({"slot": 2})").status, 200);
    // The transfer flag is cleared again, whatever the recall left, so the refusal that follows
    // rests on the queued read alone.
    TheModel().connection.transferInProgress = 0;
    EXPECT_EQ(Call("PUT", "/api/mute/music", R"({"muted": true})").status, 409); // the read is queued
    TheProtocol().ClearQueue();
    TheModel().connection.connected = 0;
    EXPECT_EQ(Call("PUT", "/api/volume/music", R"({"value": 5})").status, 503);
    EXPECT_EQ(Call("PUT", "/api/mute/music", R"({"muted": true})").status, 503);
    EXPECT_EQ(Call("POST", "/api/recall", R"({"slot": 2})").status, 503);
    // The refused volume write left music at the value set in SetUp.
    EXPECT_EQ(TheModel().system.musicVolume, 20);
    EXPECT_TRUE(TheProtocol().Queue().IsEmpty());
    EXPECT_FALSE(nlohmann::json::parse(Call("GET", "/api/state", "").body)["connected"].get<bool>());
}

TEST(RemoteAddress, ListenAddressesAndTheTokenRule) {
    std::string error;
    // A bare port listens on 127.0.0.1.
    auto a = ParseListenAddress("8080", error);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->address, "127.0.0.1");
    EXPECT_EQ(a->port, 8080);
    // An address with a port is accepted, and port 0 is allowed.
    a = ParseListenAddress("127.0.0.5:0", error);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->address, "127.0.0.5");
    // Refused inputs: empty, not a number, 65536 (beyond 16 bits), negative, trailing text, a
    // three-part address, a host name, and a missing address.
    for (const char* bad : {"", "x", "65536", "-1", "80x", "1.2.3:80", "host:80", ":80"}) {
        EXPECT_FALSE(ParseListenAddress(bad, error)) << bad;
    }
    EXPECT_FALSE(NeedsToken("127.0.0.1"));
    EXPECT_TRUE(NeedsToken("127.0.0.2"));
    EXPECT_TRUE(NeedsToken("0.0.0.0"));
}

TEST(RemoteToken, MadeOnceKeptPrivateAndReadFromAFile) {
    ::setenv("XDG_CONFIG_HOME", (std::filesystem::current_path() / "config").c_str(), 1);
    std::string error;
    // With XDG_CONFIG_HOME pointed into the working directory, the first call creates a
    // 32-character token under config/. The second call reads the same token back.
    const auto first = UserToken(error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(first->size(), 32u);
    EXPECT_EQ(UserToken(error), first);
    const auto perms = std::filesystem::status("config/kelvane/remote-token").permissions();
    // The token file is readable and writable by its owner only, with no group or other bits.
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_NE(NewToken(), *first);

    std::ofstream("good.txt") << "0123456789abcdefXYZ\nsecond line\n";
    // Only the first line of the file is taken as the token. A three-character token is refused,
    // as is a missing file.
    EXPECT_EQ(TokenFromFile("good.txt", error), "0123456789abcdefXYZ");
    std::ofstream("short.txt") << "abc\n";
    EXPECT_FALSE(TokenFromFile("short.txt", error));
    EXPECT_FALSE(TokenFromFile("missing.txt", error));
    ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace kel::remote
