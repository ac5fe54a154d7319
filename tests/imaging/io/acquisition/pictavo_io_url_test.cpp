// The I/O component's URL loads against loopback http, https and ftp servers: what the component
// adds to the platform's download (the image loaded by its content, Aborting, one finish, the
// previous image kept on every failure, the content subtype, the library's load and free).
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/formats/file_formats.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/io/acquisition/url_loader.h"
#include "platform/internet_library.h"
#include "tests/imaging/io/formats/raw_bitmap_format.h"
#include "tests/platform/download_support.h"
#include "tests/platform/loopback_servers.h"
#include "tests/support/outside_tool.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

constexpr TPVFileFormatId kRawId = 100;
// The served picture: 300 x 200 pv24RGB, about 180 KB, so a download takes several blocks.
constexpr int32_t kSourceWidth = 300;
constexpr int32_t kSourceHeight = 200;

std::u16string Wide(const std::string& text) {
  return QString::fromStdString(text).toStdU16String();
}

std::string RawBytesOf(const TPVBitmap& bitmap) {
  TMemoryStream stream;
  if (!bitmap.SaveRawToStream(&stream)) return "";
  return {static_cast<const char*>(stream.GetMemory()), static_cast<size_t>(stream.GetSize())};
}

// What one load did to a component that held the previous image.
struct LoadReport {
  bool Aborting = false;
  int32_t Finishes = 0;
  std::vector<int32_t> DownloadProgress;  // the progress events but the finish event's own
  std::string ImageBytes;                 // the working bitmap afterwards, as a raw stream
};

class UrlLoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadWinInet(); }
  static void TearDownTestSuite() { FreeWinInet(); }

  void SetUp() override {
    ASSERT_NE(WinInetHandle, nullptr);
    CALMORA_REQUIRE_TOOL(kPython);
    ASSERT_GT(Http.Port(), 0) << Http.Output();
    BuildFileFormatRegistry();
    RegisterRawBitmapFormat(kRawId);
    ASSERT_TRUE(Source.Allocate(kSourceWidth, kSourceHeight, pv24RGB));
    for (int32_t y = 0; y < kSourceHeight; ++y)
      for (int32_t x = 0; x < kSourceWidth; ++x)
        Source.SetPixel24(
            x, y,
            TPVRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y)});
    ASSERT_TRUE(Previous.Allocate(5, 4, pv24RGB));
    Previous.Fill(0x336699);
    SourceBytes = RawBytesOf(Source);
    PreviousBytes = RawBytesOf(Previous);
    ASSERT_TRUE(WriteFileBytes(Http.Folder().File("picture.rwt"), SourceBytes));
  }
  void TearDown() override { FreeFileFormatRegistry(); }

  std::string Local(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Http.Port()) + path;
  }

  // Runs act on a new component that holds the previous image.
  LoadReport Load(const std::function<void(TPictavoIO&)>& act) {
    LoadReport report;
    TPictavoIO io(nullptr);
    io.GetWorkBitmap()->Assign(&Previous);
    io.OnProgress = [&report](TObject*, int Percent) {
      report.DownloadProgress.push_back(Percent);
    };
    io.OnFinishWork = [&report](TObject*) {
      // The finish event comes right after a progress of 100 of its own: not the download's.
      ++report.Finishes;
      ASSERT_FALSE(report.DownloadProgress.empty());
      EXPECT_EQ(report.DownloadProgress.back(), 100);
      report.DownloadProgress.pop_back();
    };
    act(io);
    report.Aborting = io.Aborting;
    report.ImageBytes = RawBytesOf(*io.GetWorkBitmap());
    return report;
  }
  LoadReport LoadURL(const std::string& url) {
    return Load([&url](TPictavoIO& io) { io.LoadFromURL(Wide(url)); });
  }

  // A whole load: the served picture in the component; progress, when the server announced a
  // length, rising to 100 before the finish event.
  void ExpectLoaded(const LoadReport& report, bool announcedLength) const {
    EXPECT_FALSE(report.Aborting);
    EXPECT_EQ(report.Finishes, 1);
    EXPECT_TRUE(report.ImageBytes == SourceBytes) << "the image is not the served one";
    if (announcedLength) {
      ASSERT_FALSE(report.DownloadProgress.empty());
      EXPECT_TRUE(std::is_sorted(report.DownloadProgress.begin(), report.DownloadProgress.end()));
      EXPECT_EQ(report.DownloadProgress.back(), 100);
    } else {
      EXPECT_TRUE(report.DownloadProgress.empty());
    }
  }
  // A failed load: Aborting, one finish, the previous image untouched.
  void ExpectFailed(const LoadReport& report) const {
    EXPECT_TRUE(report.Aborting);
    EXPECT_EQ(report.Finishes, 1);
    EXPECT_TRUE(report.ImageBytes == PreviousBytes) << "the previous image was not kept";
  }

  platform::LoopbackDownloadScope loopbackScope_;
  LoopbackServer Http{kHttpServerScript};
  TPVBitmap Source;
  TPVBitmap Previous;
  std::string SourceBytes;
  std::string PreviousBytes;
};

struct UrlCase {
  const char* Name;
  std::function<std::string()> Url;
  bool Loads;
  bool AnnouncedLength;
};

TEST_F(UrlLoad, EveryServerAnswerLoadsThePictureOrKeepsThePreviousOne) {
  const std::string dead = "127.0.0.1:" + std::to_string(platform::DeadPort());
  const auto local = [this](const char* path) { return [this, path] { return Local(path); }; };
  const auto fixed = [](std::string url) { return [url] { return url; }; };
  const UrlCase cases[] = {
      {"with a length", local("/whole?file=picture.rwt"), true, true},
      {"without a length", local("/nolength?file=picture.rwt"), true, false},
      {"redirected", local("/redirect?file=picture.rwt"), true, true},
      {"slow but whole", local("/slow?file=picture.rwt"), true, true},
      {"credentials and port",
       [this] {
         return "http://user:pa:ss@127.0.0.1:" + std::to_string(Http.Port()) +
                "/whole?file=picture.rwt";
       },
       true, true},
      {"404 with a body", local("/missing"), false, false},
      {"a short body", local("/short?file=picture.rwt"), false, false},
      {"a stalled server", local("/stall?file=picture.rwt"), false, false},
      {"content no format reads", local("/whole?n=5000"), false, false},
      {"nothing listening", fixed("http://" + dead + "/picture.rwt"), false, false},
      {"https, nothing listening", fixed("https://" + dead + "/picture.rwt"), false, false},
      {"no path after the host", fixed("http://127.0.0.1"), false, false},
      {"a user without a password", fixed("http://user@127.0.0.1/x"), false, false},
      {"another scheme", fixed("gopher://127.0.0.1/x"), false, false},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const LoadReport report = LoadURL(c.Url());
    if (c.Loads)
      ExpectLoaded(report, c.AnnouncedLength);
    else
      ExpectFailed(report);
  }
}

TEST_F(UrlLoad, LoadFromFileSendsAddressesHere) {
  const std::string url = Local("/whole?file=picture.rwt");
  ExpectLoaded(Load([&](TPictavoIO& io) { io.LoadFromFile(Wide(url)); }), true);
}

TEST_F(UrlLoad, AWholeLoadAfterAFailedOneClearsAborting) {
  const LoadReport report = Load([&](TPictavoIO& io) {
    io.LoadFromURL(Wide(Local("/missing")));
    EXPECT_TRUE(io.Aborting);
    io.LoadFromURL(Wide(Local("/whole?file=picture.rwt")));
  });
  EXPECT_FALSE(report.Aborting);
  EXPECT_EQ(report.Finishes, 2);
  EXPECT_TRUE(report.ImageBytes == SourceBytes);
}

TEST_F(UrlLoad, AbortingSetDuringTheDownloadStopsIt) {
  const LoadReport report = Load([&](TPictavoIO& io) {
    const TPVProgressEvent record = io.OnProgress;
    io.OnProgress = [&io, record](TObject* Sender, int Percent) {
      record(Sender, Percent);
      io.Aborting = true;
    };
    io.LoadFromURL(Wide(Local("/whole?file=picture.rwt")));
  });
  ExpectFailed(report);
  ASSERT_EQ(report.DownloadProgress.size(), 1u);
  EXPECT_LT(report.DownloadProgress[0], 100);
}

TEST_F(UrlLoad, RequestsCarryTheAddressCredentialsOrOnlyTheProxyOnes) {
  const std::string port = std::to_string(Http.Port());
  ExpectLoaded(LoadURL("http://user:pa:ss@127.0.0.1:" + port + "/whole?file=picture.rwt"), true);
  const LoadReport proxied = Load([&](TPictavoIO& io) {
    io.ProxyAddress = Wide("127.0.0.1:" + port);
    io.ProxyUser = u"proxyuser";
    io.ProxyPassword = u"proxypass";
    io.LoadFromURL(u"http://user:secret@example.invalid:8123/whole?file=picture.rwt");
  });
  ExpectLoaded(proxied, true);
  EXPECT_EQ(Http.Log(), "GET /whole?file=picture.rwt HTTP/1.1|Mozilla/4.*|" +
                            platform::BasicAuthorization("user", "pa:ss") +
                            "||no-cache\n"
                            "GET http://example.invalid:8123/whole?file=picture.rwt HTTP/1.1|"
                            "Mozilla/4.*||" +
                            platform::BasicAuthorization("proxyuser", "proxypass") + "|no-cache\n");
}

TEST_F(UrlLoad, WithoutAProxyTheEnvironmentsProxyIsNotAsked) {
  ScopedEnvironmentVariable deadProxy("http_proxy",
                                      "http://127.0.0.1:" + std::to_string(platform::DeadPort()));
  ExpectLoaded(LoadURL(Local("/whole?file=picture.rwt")), true);
}

TEST_F(UrlLoad, WithoutTheLibraryEveryLoadFailsAndItsReturnLoadsAgain) {
  FreeWinInet();
  EXPECT_EQ(WinInetHandle, nullptr);
  EXPECT_FALSE(platform::InternetLibraryLoaded());
  platform::SetInternetLibraryAbsent(true);
  LoadWinInet();
  platform::SetInternetLibraryAbsent(false);
  EXPECT_EQ(WinInetHandle, nullptr);
  ExpectFailed(LoadURL(Local("/whole?file=picture.rwt")));
  LoadWinInet();
  void* const loaded = WinInetHandle;
  ASSERT_NE(loaded, nullptr);
  LoadWinInet();  // once loaded, loading again keeps the handle
  EXPECT_EQ(WinInetHandle, loaded);
  ExpectLoaded(LoadURL(Local("/whole?file=picture.rwt")), true);
  const std::string log = Http.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1)
      << "only the second load reaches the server";
}

TEST_F(UrlLoad, HttpsIsRefusedUntilTheServersAuthorityIsTrusted) {
  CALMORA_REQUIRE_TOOL("openssl");
  const ScratchFolder keys("calmora-keys");
  const auto server = platform::ServeHttps(keys, "loopback", "IP:127.0.0.1");
  ASSERT_TRUE(server);
  ASSERT_TRUE(WriteFileBytes(server->Folder().File("picture.rwt"), SourceBytes));
  const std::string url =
      "https://127.0.0.1:" + std::to_string(server->Port()) + "/whole?file=picture.rwt";
  ExpectFailed(LoadURL(url));
  ScopedOverride<std::string> trusted(platform::InternetExtraAuthorityFile,
                                      keys.File("loopback.pem"));
  ExpectLoaded(LoadURL(url), true);
}

TEST_F(UrlLoad, FtpLoadsWholeFilesAndFailsOnBrokenOnes) {
  const LoopbackServer ftp(kFtpServerScript);
  ASSERT_GT(ftp.Port(), 0) << ftp.Output();
  ASSERT_TRUE(WriteFileBytes(ftp.Folder().File("picture.gif"), SourceBytes));
  ASSERT_TRUE(WriteFileBytes(ftp.Folder().File("cut.rwt"), SourceBytes));
  const std::string host = "127.0.0.1:" + std::to_string(ftp.Port());
  ExpectLoaded(LoadURL("ftp://" + host + "/picture.gif"), false);
  ExpectLoaded(LoadURL("ftp://user:secret@" + host + "/picture.gif"), false);
  ExpectFailed(LoadURL("ftp://user:wrong@" + host + "/picture.gif"));
  ExpectFailed(LoadURL("ftp://" + host + "/absent.gif"));
  ExpectFailed(LoadURL("ftp://" + host + "/cut.rwt"));

  // The file's extension is the content subtype.
  TMemoryStream stream;
  std::string subtype = "before";
  ASSERT_TRUE(DownloadURL(Wide("ftp://" + host + "/picture.gif"), &stream, u"", u"", u"", {},
                          nullptr, nullptr, subtype));
  EXPECT_EQ(subtype, "gif");
  EXPECT_EQ(stream.GetSize(), static_cast<int64_t>(SourceBytes.size()));
}

// DownloadURL itself: bytes appended at the stream's position, the subtype set only by a
// whole download, the sender handed to the progress event, and that event's exception.
TEST_F(UrlLoad, DownloadURLWritesFromTheStreamsPositionAndReportsTheSubtype) {
  TMemoryStream stream;
  const std::string before(100000, 'a');
  stream.WriteBuffer(before.data(), static_cast<int32_t>(before.size()));
  std::string subtype = "before";
  TObject source;
  TObject* const sender = &source;
  std::vector<TObject*> senders;
  std::vector<int> percents;
  const TPVProgressEvent progress = [&](TObject* Sender, int Percent) {
    senders.push_back(Sender);
    percents.push_back(Percent);
  };
  ASSERT_TRUE(DownloadURL(Wide(Local("/whole?n=150000")), &stream, u"", u"", u"", progress, sender,
                          nullptr, subtype));
  EXPECT_EQ(subtype, "x-test");
  ASSERT_EQ(stream.GetSize(), 250000);
  const std::string written(static_cast<const char*>(stream.GetMemory()), 250000);
  EXPECT_TRUE(written == before + platform::ServedBody(150000));
  ASSERT_FALSE(senders.empty());
  EXPECT_EQ(senders, std::vector<TObject*>(senders.size(), sender));
  // The percent counts the resource's bytes, not the bytes the stream held before.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);

  subtype = "kept";
  bool aborting = false;
  EXPECT_FALSE(DownloadURL(Wide(Local("/short?n=150000")), &stream, u"", u"", u"", {}, nullptr,
                           &aborting, subtype));
  EXPECT_EQ(subtype, "kept");
  // The room made for the announced 150,000 bytes is taken back: the stream ends where the
  // 75,000 that came end.
  ASSERT_EQ(stream.GetSize(), 325000);
  EXPECT_TRUE(std::string(static_cast<const char*>(stream.GetMemory()) + 250000, 75000) ==
              platform::ServedBody(75000));
  EXPECT_FALSE(
      DownloadURL(Wide(Local("/whole")), nullptr, u"", u"", u"", {}, nullptr, nullptr, subtype));
  // A stream that takes no bytes fails the download.
  TPVMemStream readOnly("", 0);
  EXPECT_FALSE(
      DownloadURL(Wide(Local("/whole")), &readOnly, u"", u"", u"", {}, nullptr, nullptr, subtype));
  EXPECT_EQ(subtype, "kept");

  TMemoryStream thrown;
  const TPVProgressEvent throwing = [](TObject*, int) { throw std::runtime_error("no more"); };
  EXPECT_THROW(DownloadURL(Wide(Local("/whole?n=5000000")), &thrown, u"", u"", u"", throwing,
                           nullptr, nullptr, subtype),
               std::runtime_error);
  EXPECT_LT(thrown.GetSize(), 5000000);
}

// Downloads without bounds end as every failed load ends: an announced length beyond what the
// library could load, a body that never ends, a server that trickles. Aborting, one finish, the
// previous image kept; a picture of exactly the cap still loads.
TEST_F(UrlLoad, ADownloadPastTheCapOrBelowTheLowestRateFailsLikeAnyOther) {
  ExpectFailed(LoadURL(Local("/huge?n=1000")));
  {
    ScopedOverride<int64_t> smallCap(DownloadMaxBytes, 1 << 20);
    ExpectFailed(LoadURL(Local("/endless")));
  }
  {
    const auto pictureSize = static_cast<int64_t>(SourceBytes.size());
    ScopedOverride<int64_t> exactCap(DownloadMaxBytes, pictureSize);
    ExpectLoaded(LoadURL(Local("/whole?file=picture.rwt")), true);
    ExpectLoaded(LoadURL(Local("/nolength?file=picture.rwt")), false);
    ScopedOverride<int64_t> oneShort(DownloadMaxBytes, pictureSize - 1);
    ExpectFailed(LoadURL(Local("/whole?file=picture.rwt")));
    ExpectFailed(LoadURL(Local("/nolength?file=picture.rwt")));
  }
  {
    // A picture small enough to arrive whole within seconds at a byte every 0.1 s, had the
    // rate not stopped it.
    TPVBitmap tiny;
    ASSERT_TRUE(tiny.Allocate(2, 2, pv24RGB));
    const std::string tinyBytes = RawBytesOf(tiny);
    ASSERT_LT(tinyBytes.size(), 200u);
    ASSERT_TRUE(WriteFileBytes(Http.Folder().File("tiny.rwt"), tinyBytes));
    ScopedOverride<int32_t> shortWindow(platform::InternetStallMilliseconds, 1000);
    ExpectFailed(LoadURL(Local("/trickle?file=tiny.rwt")));
  }
}

// A memory stream given an announced length takes it in one step instead of growing block by
// block; without a length it grows as before.
TEST_F(UrlLoad, TheStreamTakesTheAnnouncedLengthOnce) {
  class TCountingStream : public TMemoryStream {
   public:
    int32_t CapacityChanges = 0;

   protected:
    void SetCapacity(int64_t newCapacity) override {
      if (newCapacity != GetCapacity()) ++CapacityChanges;
      TMemoryStream::SetCapacity(newCapacity);
    }
  };
  std::string subtype;
  TCountingStream announced;
  ASSERT_TRUE(DownloadURL(Wide(Local("/whole?n=3000000")), &announced, u"", u"", u"", {}, nullptr,
                          nullptr, subtype));
  EXPECT_EQ(announced.CapacityChanges, 1);
  ASSERT_EQ(announced.GetSize(), 3000000);
  EXPECT_EQ(announced.GetPosition(), 3000000);
  EXPECT_TRUE(std::string(static_cast<const char*>(announced.GetMemory()), 3000000) ==
              platform::ServedBody(3000000));
  TCountingStream unannounced;
  ASSERT_TRUE(DownloadURL(Wide(Local("/nolength?n=3000000")), &unannounced, u"", u"", u"", {},
                          nullptr, nullptr, subtype));
  EXPECT_GT(unannounced.CapacityChanges, 1);
  EXPECT_TRUE(std::string(static_cast<const char*>(unannounced.GetMemory()), 3000000) ==
              platform::ServedBody(3000000));
}

TEST(CloseInternetHandles, ClosesTheRequestThenTheConnectionThenTheInternetHandle) {
  static std::vector<int*> closed;
  closed.clear();
  const auto close = [](void* Handle) { closed.push_back(static_cast<int*>(Handle)); };
  int internet = 0, connection = 0, request = 0;
  TInternetHandle internetHandle{&internet, close};
  TInternetHandle connectionHandle{&connection, close};
  TInternetHandle requestHandle{&request, close};
  CloseInternetHandles(internetHandle, connectionHandle, requestHandle);
  EXPECT_EQ(closed, (std::vector<int*>{&request, &connection, &internet}));
  EXPECT_EQ(requestHandle.Handle, nullptr);
  EXPECT_EQ(internetHandle.Handle, nullptr);
  // Closed handles and handles never opened are left alone.
  TInternetHandle unopened{nullptr, close};
  CloseInternetHandles(internetHandle, unopened, requestHandle);
  EXPECT_EQ(closed.size(), 3u);
}

}  // namespace
}  // namespace calmora::test
