// Downloads against the test's own loopback servers: whole bodies with and without a length,
// redirects, every way a download fails, credentials, proxies, ftp and https trust.
#include "platform/internet_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/internet_library.h"
#include "tests/platform/download_support.h"
#include "tests/platform/loopback_servers.h"
#include "tests/support/outside_tool.h"

namespace calmora::platform {
namespace {

using test::LoopbackServer;
using test::ScopedEnvironmentVariable;

class InternetDownloadTest : public DownloadTest {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    ASSERT_GT(Http.Port(), 0) << Http.Output();
  }
  std::string Local(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Http.Port()) + path;
  }

  LoopbackServer Http{test::kHttpServerScript};
};

struct HttpCase {
  const char* Path;
  int64_t ExpectedSize;  // -1: the download fails
  bool ExpectProgress;   // the server announces a length
};

TEST_F(InternetDownloadTest, EachServerAnswerEndsWholeOrAsAFailure) {
  const HttpCase cases[] = {
      {"/whole?n=300000", 300000, true},
      {"/whole?n=0", 0, false},
      {"/nolength?n=100000", 100000, false},
      {"/redirect?n=5000", 5000, true},
      {"/slow?n=8000", 8000, true},
      {"/short?n=10000", -1, false},
      {"/missing", -1, false},
      {"/loop", -1, false},
      {"/toftp", -1, false},
      {"/stall?n=100000", -1, false},
      {"/silent", -1, false},
      {"/unknown", -1, false},
      // A whole download after all the failed ones.
      {"/whole?n=70000", 70000, true},
  };
  for (const HttpCase& c : cases) {
    SCOPED_TRACE(c.Path);
    const Delivery delivery = Fetch(Local(c.Path));
    if (c.ExpectedSize < 0) {
      EXPECT_FALSE(delivery.Outcome.Success);
      EXPECT_FALSE(delivery.Outcome.Reason.empty());
      continue;
    }
    ASSERT_TRUE(delivery.Outcome.Success) << delivery.Outcome.Reason;
    EXPECT_EQ(delivery.Outcome.Reason, "");
    EXPECT_EQ(delivery.Outcome.BytesReceived, c.ExpectedSize);
    EXPECT_TRUE(delivery.Bytes == ServedBody(c.ExpectedSize));
    EXPECT_EQ(delivery.Outcome.ContentSubtype, "x-test");
    if (c.ExpectProgress) {
      ASSERT_FALSE(delivery.Progress.empty());
      EXPECT_EQ(delivery.Progress.back(), 100);
      EXPECT_TRUE(std::is_sorted(delivery.Progress.begin(), delivery.Progress.end()));
    } else {
      EXPECT_TRUE(delivery.Progress.empty());
    }
  }
}

TEST_F(InternetDownloadTest, AnErrorPageNeverReachesTheSink) {
  const Delivery delivery = Fetch(Local("/missing"));
  EXPECT_FALSE(delivery.Outcome.Success);
  EXPECT_NE(delivery.Outcome.Reason.find("404"), std::string::npos) << delivery.Outcome.Reason;
  EXPECT_EQ(delivery.Bytes, "");
}

TEST_F(InternetDownloadTest, AStalledServerIsGivenUpWithAReason) {
  const Delivery delivery = Fetch(Local("/stall?n=100000"));
  EXPECT_FALSE(delivery.Outcome.Success);
  EXPECT_NE(delivery.Outcome.Reason.find("nothing arrived"), std::string::npos)
      << delivery.Outcome.Reason;
  EXPECT_EQ(delivery.Outcome.BytesReceived, 25000);
}

// The sink learns of the announced length once, before the first block; a body without one
// never tells it.
TEST_F(InternetDownloadTest, TheSinkHearsTheAnnouncedLengthOnceBeforeTheFirstBlock) {
  for (const auto& [path, expected] : {std::pair<const char*, std::vector<int64_t>>{
                                           "/whole?n=300000", {300000}},
                                       {"/nolength?n=100000", {}}}) {
    SCOPED_TRACE(path);
    std::vector<int64_t> told;
    int64_t bytesWhenTold = -1;
    int64_t bytes = 0;
    DownloadHandlers handlers;
    handlers.WriteBytes = [&](const uint8_t*, size_t size) {
      bytes += static_cast<int64_t>(size);
      return true;
    };
    handlers.ExpectLength = [&](int64_t length) {
      told.push_back(length);
      bytesWhenTold = bytes;
      return true;
    };
    ASSERT_TRUE(DownloadURL(Local(path), {}, handlers).Success);
    EXPECT_EQ(told, expected);
    if (!expected.empty()) {
      EXPECT_EQ(bytesWhenTold, 0);
    }
  }
  // A sink that cannot make room fails the download before any byte reaches it.
  DownloadHandlers noRoom;
  int64_t written = 0;
  noRoom.WriteBytes = [&](const uint8_t*, size_t size) {
    written += static_cast<int64_t>(size);
    return true;
  };
  noRoom.ExpectLength = [](int64_t) { return false; };
  const DownloadOutcome refused = DownloadURL(Local("/whole?n=5000"), {}, noRoom);
  EXPECT_FALSE(refused.Success);
  EXPECT_NE(refused.Reason.find("room"), std::string::npos) << refused.Reason;
  EXPECT_EQ(written, 0);
}

// What a download keeps is capped: an announced length beyond the cap is refused before a byte
// arrives, a body that grows past it is stopped there (an endless one included), and a body of
// exactly the cap is whole.
TEST_F(InternetDownloadTest, ADownloadKeepsNoMoreThanItsCap) {
  struct CapCase {
    const char* Path;
    int64_t Cap;
    bool Whole;
    const char* ReasonPart;
  };
  const CapCase cases[] = {
      {"/huge?n=1000", kDownloadMaxBytes, false, "announced"},
      {"/whole?n=300000", 299999, false, "announced"},
      {"/nolength?n=300000", 299999, false, "passed the 299999"},
      {"/endless", 1000000, false, "passed the 1000000"},
      {"/nolength?n=300000", 300000, true, ""},
      {"/whole?n=300000", 300000, true, ""},
      {"/whole?n=10", 0, false, "announced"},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE(std::string(c.Path) + " cap " + std::to_string(c.Cap));
    std::string bytes;
    bool told = false;
    DownloadHandlers handlers;
    handlers.WriteBytes = [&](const uint8_t* data, size_t size) {
      bytes.append(reinterpret_cast<const char*>(data), size);
      return true;
    };
    handlers.ExpectLength = [&](int64_t) { return told = true; };
    handlers.MaxBytes = c.Cap;
    const DownloadOutcome outcome = DownloadURL(Local(c.Path), {}, handlers);
    EXPECT_EQ(outcome.Success, c.Whole) << outcome.Reason;
    EXPECT_LE(static_cast<int64_t>(bytes.size()), std::max<int64_t>(c.Cap, 0));
    EXPECT_EQ(outcome.BytesReceived, static_cast<int64_t>(bytes.size()));
    if (c.Whole) continue;
    EXPECT_NE(outcome.Reason.find(c.ReasonPart), std::string::npos) << outcome.Reason;
    // Refused on the announcement: nothing reached the sink, and it heard of no length.
    if (std::string(c.ReasonPart) == "announced") {
      EXPECT_EQ(bytes, "");
      EXPECT_FALSE(told);
    }
  }
}

// A server that is never quite silent but sends a byte every 0.1 s falls below the lowest rate
// over the (shortened) window and is given up, although a byte arrives well within every stall.
TEST_F(InternetDownloadTest, ATricklingServerIsGivenUpAtTheLowestRate) {
  test::ScopedOverride<int32_t> shortWindow(InternetStallMilliseconds, 1000);
  // 300 bytes would take 30 s: without the rate the download ends whole.
  const Delivery delivery = Fetch(Local("/trickle?n=300"));
  EXPECT_FALSE(delivery.Outcome.Success);
  EXPECT_NE(delivery.Outcome.Reason.find("bytes a second"), std::string::npos)
      << delivery.Outcome.Reason;
  EXPECT_GT(delivery.Outcome.BytesReceived, 0);
  EXPECT_LT(delivery.Outcome.BytesReceived, 300);
  EXPECT_TRUE(delivery.Bytes == ServedBody(delivery.Outcome.BytesReceived));
}

TEST_F(InternetDownloadTest, AStopRequestEndsTheDownloadAfterTheBlockInHand) {
  const Delivery delivery = Fetch(Local("/whole?n=5000000"), {}, [] { return true; });
  EXPECT_FALSE(delivery.Outcome.Success);
  EXPECT_NE(delivery.Outcome.Reason.find("stopped"), std::string::npos) << delivery.Outcome.Reason;
  EXPECT_LE(delivery.Outcome.BytesReceived, kDownloadBlockSize);
}

TEST_F(InternetDownloadTest, ASinkThatCannotKeepTheBytesFailsTheDownload) {
  DownloadHandlers handlers;
  handlers.WriteBytes = [](const uint8_t*, size_t) { return false; };
  const DownloadOutcome outcome = DownloadURL(Local("/whole"), {}, handlers);
  EXPECT_FALSE(outcome.Success);
  EXPECT_NE(outcome.Reason.find("stored"), std::string::npos) << outcome.Reason;
}

TEST_F(InternetDownloadTest, TheRequestCarriesTheAgentNoCacheAndTheAddressCredentials) {
  const std::string url =
      "http://user:pa:ss@127.0.0.1:" + std::to_string(Http.Port()) + "/whole?n=10";
  ASSERT_TRUE(Fetch(url).Outcome.Success);
  EXPECT_EQ(Http.Log(), "GET /whole?n=10 HTTP/1.1|Mozilla/4.*|" +
                            BasicAuthorization("user", "pa:ss") + "||no-cache\n");
}

TEST_F(InternetDownloadTest, AProxyGetsItsOwnCredentialsAndTheAddressKeepsItsOwn) {
  const DownloadProxy proxy{"127.0.0.1:" + std::to_string(Http.Port()), "proxyuser", "proxypass"};
  const Delivery delivery = Fetch("http://user:secret@example.invalid:8123/whole?n=20", proxy);
  ASSERT_TRUE(delivery.Outcome.Success) << delivery.Outcome.Reason;
  EXPECT_TRUE(delivery.Bytes == ServedBody(20));
  EXPECT_EQ(Http.Log(), "GET http://example.invalid:8123/whole?n=20 HTTP/1.1|Mozilla/4.*||" +
                            BasicAuthorization("proxyuser", "proxypass") + "|no-cache\n");
}

TEST_F(InternetDownloadTest, WithoutAProxyTheDownloadGoesDirectWhateverTheEnvironmentSays) {
  const std::string liveProxy = "http://127.0.0.1:" + std::to_string(Http.Port());
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(DeadPort());
  for (const char* variable : {"http_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    SCOPED_TRACE(variable);
    ScopedEnvironmentVariable proxy(variable, deadProxy);
    ASSERT_TRUE(Fetch(Local("/whole?n=30")).Outcome.Success);
    // A live proxy in the environment is not asked either: the made-up host stays unknown.
    proxy.Set(liveProxy);
    EXPECT_FALSE(Fetch("http://example.invalid/whole?n=30").Outcome.Success);
  }
  std::string directOnly;
  for (int i = 0; i < 4; ++i) directOnly += "GET /whole?n=30 HTTP/1.1|Mozilla/4.*|||no-cache\n";
  EXPECT_EQ(Http.Log(), directOnly);
  // The caller's own proxy is used.
  EXPECT_TRUE(
      Fetch("http://example.invalid/whole?n=30", DownloadProxy{liveProxy, "", ""}).Outcome.Success);
}

TEST_F(InternetDownloadTest, NoServerNoAddressAndNoLibraryAreFailures) {
  const std::string dead = "127.0.0.1:" + std::to_string(DeadPort());
  for (const std::string& url :
       {"http://" + dead + "/x", "https://" + dead + "/x", "ftp://" + dead + "/x.gif",
        std::string("http://127.0.0.1"), std::string("file:///etc/hostname"),
        std::string("http://u@127.0.0.1/x")}) {
    const Delivery delivery = Fetch(url);
    EXPECT_FALSE(delivery.Outcome.Success) << url;
    EXPECT_FALSE(delivery.Outcome.Reason.empty()) << url;
  }
  FreeInternetLibrary(Module);
  const Delivery unloaded = Fetch(Local("/whole"));
  Module = LoadInternetLibrary();
  EXPECT_FALSE(unloaded.Outcome.Success);
  EXPECT_NE(unloaded.Outcome.Reason.find("not loaded"), std::string::npos);
  ASSERT_NE(Module, nullptr);
  EXPECT_TRUE(Fetch(Local("/whole")).Outcome.Success);
}

TEST(InternetLibraryTest, TheTestSwitchMakesTheLibraryAbsent) {
  SetInternetLibraryAbsent(true);
  EXPECT_EQ(LoadInternetLibrary(), nullptr);
  EXPECT_FALSE(InternetLibraryLoaded());
  SetInternetLibraryAbsent(false);
  void* module = LoadInternetLibrary();
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(InternetLibraryLoaded());
  int foreign = 0;
  FreeInternetLibrary(&foreign);
  EXPECT_TRUE(InternetLibraryLoaded());
  FreeInternetLibrary(module);
  EXPECT_FALSE(InternetLibraryLoaded());
}

// Readying a block is advice only: whatever the block holds stays, at any alignment and size,
// and blocks too small or missing are left alone.
TEST(ReadyDownloadMemoryTest, KeepsTheBlocksBytes) {
  std::vector<uint8_t> block(9 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + i / 4099);
  const std::vector<uint8_t> before = block;
  for (const size_t offset : {size_t{0}, size_t{1}, size_t{4095}}) {
    ReadyDownloadMemory(block.data() + offset, static_cast<int64_t>(block.size() - offset));
    ReadyDownloadMemory(block.data() + offset, 100);
  }
  ReadyDownloadMemory(nullptr, 1 << 30);
  ReadyDownloadMemory(block.data(), 0);
  ReadyDownloadMemory(block.data(), -5);
  EXPECT_TRUE(block == before);
}

TEST(DownloadPercentTest, WholePercentRoundedDownOverManyLengths) {
  for (int64_t length = 1; length <= 700; ++length) {
    for (int64_t received = 0; received <= length; ++received) {
      // The largest p with p / 100 of the length already received.
      int32_t model = 0;
      while (model < 100 && (model + 1) * length <= received * 100) ++model;
      ASSERT_EQ(DownloadPercent(received, length), model) << received << " of " << length;
    }
  }
  EXPECT_EQ(DownloadPercent(int64_t{1} << 62, int64_t{1} << 62), 100);
  EXPECT_EQ(DownloadPercent(5, 0), 0);
  EXPECT_EQ(DownloadPercent(5, -1), 0);
}

}  // namespace
}  // namespace calmora::platform
