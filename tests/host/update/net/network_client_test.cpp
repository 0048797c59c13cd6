// The network client over the fake interface's DHCP4, UDP4 and TCP4, against scripted servers.

#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/fake/file_volume.h"
#include "tests/fake/firmware_test.h"
#include "tests/fake/net/interface.h"
#include "update/net/dns_message.h"
#include "update/net/http_state.h"
#include "update/net/net_protocols.h"

namespace {

using Bytes = std::vector<UINT8>;

bool SameAddress(const EFI_IPv4_ADDRESS& a, const EFI_IPv4_ADDRESS& b) { return memcmp(&a, &b, 4) == 0; }

// A DNS answer to `query` with one A record of `rdata`.
Bytes Answer(const Bytes& query, const Bytes& rdata) {
  Bytes r = query;
  r[2] = 0x81;
  r[3] = 0x80;
  r[7] = 1;
  const Bytes record = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, static_cast<UINT8>(rdata.size())};
  r.insert(r.end(), record.begin(), record.end());
  r.insert(r.end(), rdata.begin(), rdata.end());
  return r;
}

class NetworkClientTest : public FirmwareTest {
 protected:
  NetworkClientTest() {
    gNetCableProtocol.ImageHandle = firmware_.ImageHandle();
    gNetDnsProtocol.ImageHandle = firmware_.ImageHandle();
    gNetHttpProtocol.ImageHandle = firmware_.ImageHandle();
    gNetStationAddress = {{192, 168, 7, 20}};
    gNetDnsServerAddress = {{192, 168, 7, 1}};
    gResolvedServerAddress = {};
  }

  bool DebugLinesContain(const std::string& text) {
    for (const auto& line : firmware_.StatusCodes().DebugLines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // A connected HTTP state toward the fake server, released by the fixture.
  HttpState* Connect() {
    const EFI_IPv4_ADDRESS mask = {{255, 255, 255, 0}};
    EXPECT_EQ(gNetHttpProtocol.HTTPInit(&gNetHttpProtocol, &http_, &gNetStationAddress, &mask), EFI_SUCCESS);
    EXPECT_EQ(gNetHttpProtocol.HTTPConnect(&gNetHttpProtocol, nic_.Handle(), nullptr, http_), EFI_SUCCESS);
    return http_;
  }

  void TearDown() override {
    if (http_ != nullptr) FreeHttpState(http_);
    EXPECT_EQ(nic_.ChildCount(), 0u);
  }

  FakeNetInterface nic_;
  HttpState* http_ = nullptr;
};

TEST_F(NetworkClientTest, DhcpLeaseFillsTheRecordAndLeavesNoChild) {
  NET_IP_CONFIG config{};
  ASSERT_EQ(gNetCableProtocol.Start(&gNetCableProtocol, nic_.Handle(), &config), EFI_SUCCESS);
  EXPECT_TRUE(SameAddress(config.StationAddress, nic_.dhcp.client));
  EXPECT_TRUE(SameAddress(config.SubnetMask, nic_.dhcp.mask));
  ASSERT_EQ(config.RouteTableSize, 1u);
  EXPECT_TRUE(SameAddress(config.RouteTable[0].GatewayAddress, nic_.dhcp.router));
  EXPECT_TRUE(SameAddress(config.RouteTable[0].SubnetAddress, EFI_IPv4_ADDRESS{}));
  EXPECT_EQ(nic_.dhcp.requestedOptions, (Bytes{55, 1, 3, 6}));
  EXPECT_EQ(nic_.ChildCount(), 0u);
  IgnoreStatus(gBS->FreePool(config.RouteTable));
}

TEST_F(NetworkClientTest, DhcpThatEndsUnboundFailsAndFillsNothing) {
  for (const auto answer : {FakeDhcpServer::Answer::Refuse, FakeDhcpServer::Answer::Silent}) {
    nic_.dhcp.answer = answer;
    NET_IP_CONFIG config{};
    const UINT64 start = firmware_.Clock().Microseconds();
    const EFI_STATUS status = gNetCableProtocol.Start(&gNetCableProtocol, nic_.Handle(), &config);
    EXPECT_TRUE(EFI_ERROR(status));
    EXPECT_EQ(config.RouteTable, nullptr);
    EXPECT_EQ(config.RouteTableSize, 0u);
    if (answer == FakeDhcpServer::Answer::Silent) {
      EXPECT_EQ(status, EFI_TIMEOUT);
      EXPECT_GE(firmware_.Clock().Microseconds() - start, 11'000'000u);
      EXPECT_LT(firmware_.Clock().Microseconds() - start, 12'000'000u);
    }
    EXPECT_EQ(nic_.ChildCount(), 0u);
  }
}

TEST_F(NetworkClientTest, DhcpAlreadyBoundIsReadWithoutStarting) {
  nic_.dhcp.alreadyBound = true;
  NET_IP_CONFIG config{};
  ASSERT_EQ(gNetCableProtocol.Start(&gNetCableProtocol, nic_.Handle(), &config), EFI_SUCCESS);
  EXPECT_EQ(nic_.dhcp.starts, 0u);
  EXPECT_TRUE(SameAddress(config.StationAddress, nic_.dhcp.client));
  IgnoreStatus(gBS->FreePool(config.RouteTable));
}

TEST_F(NetworkClientTest, DnsAnswersAreBoundedAndRoutesAdded) {
  struct Case {
    const char* what;
    Bytes rdata;  // empty: the server stays silent
    EFI_STATUS status;
  };
  const Case cases[] = {
      {"an address", {203, 0, 113, 9}, EFI_SUCCESS},
      {"an A record of 5 bytes", {203, 0, 113, 9, 1}, EFI_NOT_FOUND},
      {"silence", {}, EFI_TIMEOUT},
  };
  EFI_IP4_ROUTE_TABLE route[2] = {{}, {{{0, 0, 0, 0}}, {{0, 0, 0, 0}}, {{192, 168, 7, 1}}}};
  NET_IP_CONFIG config = {{{192, 168, 7, 20}}, {{255, 255, 255, 0}}, 2, route};
  for (const auto& c : cases) {
    nic_.dns.answer = [&](const Bytes& query) -> std::optional<Bytes> {
      if (c.rdata.empty()) return std::nullopt;
      return Answer(query, c.rdata);
    };
    DnsState* dns = nullptr;
    const EFI_IPv4_ADDRESS mask = {{255, 255, 255, 0}};
    ASSERT_EQ(gNetDnsProtocol.DNSInit(&gNetDnsProtocol, &dns, &mask), EFI_SUCCESS);
    ASSERT_EQ(gNetDnsProtocol.DNSConnect(&gNetDnsProtocol, nic_.Handle(), &config, dns), EFI_SUCCESS);
    gResolvedServerAddress = {};
    const UINT64 start = firmware_.Clock().Microseconds();
    EXPECT_EQ(gNetDnsProtocol.GetIPbyName(&gNetDnsProtocol, dns, "update.qivboards.example"), c.status) << c.what;
    if (c.status == EFI_SUCCESS) EXPECT_TRUE(SameAddress(gResolvedServerAddress, {{203, 0, 113, 9}}));
    if (c.status != EFI_SUCCESS) EXPECT_TRUE(SameAddress(gResolvedServerAddress, {}));
    if (c.status == EFI_TIMEOUT) EXPECT_GE(firmware_.Clock().Microseconds() - start, 10'000'000u);
    FreeDnsState(dns);
  }
  // Only the route with a gateway was added, once per connection.
  ASSERT_EQ(nic_.dns.routes.size(), 3u);
  EXPECT_TRUE(SameAddress(nic_.dns.routes[0].GatewayAddress, {{192, 168, 7, 1}}));
  EXPECT_EQ(nic_.dns.configurations[0].RemotePort, 53);
  EXPECT_TRUE(SameAddress(nic_.dns.configurations[0].RemoteAddress, gNetDnsServerAddress));
}

TEST_F(NetworkClientTest, IndexOverSplitSegmentsPicksTheNewestRecordWhole) {
  const std::string index =
      "<version>4100\r\n<release-date>05/09/2027\r\n<path>/Z2/new/Q4100.zip\r\n"
      "<version>4050\r\n<release-date>01/02/2026\r\n<path>/Z2/old/Q4050.zip\r\n";
  nic_.http.answer = [&](const std::string&) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(index.size()) + "\r\n\r\n";
    // Cut inside the status line, inside the length field and right after the blank line.
    return FakeHttpServer::Reply{
        {head.substr(0, 20), head.substr(20, 15), head.substr(35) + index.substr(0, 7), index.substr(7)}};
  };
  HttpState* http = Connect();
  ASSERT_EQ(gNetHttpProtocol.GetIdx(&gNetHttpProtocol, http, "update.qivboards.example", "/pub/idx/Q.idx"),
            EFI_SUCCESS);
  const update_index::Record* newest = NewestIndexRecord(http);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->version, 4100u);
  EXPECT_STREQ(newest->folder, "/Z2/new");
  ASSERT_EQ(nic_.http.requests.size(), 1u);
  EXPECT_EQ(nic_.http.requests[0],
            "GET /pub/idx/Q.idx HTTP/1.1\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate\r\n"
            "Host: update.qivboards.example\r\nConnection: Keep-Alive\r\n\r\n");
  EXPECT_EQ(gNetHttpProtocol.HTTPDisconnect(&gNetHttpProtocol, http), EFI_SUCCESS);
  EXPECT_EQ(nic_.ChildCount(), 0u);
}

TEST_F(NetworkClientTest, FailedResponsesEndWithTheirStatus) {
  struct Case {
    const char* what;
    FakeHttpServer::Reply reply;
    EFI_STATUS status;
  };
  const Case cases[] = {
      {"not found", {{"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!"}}, EFI_NOT_FOUND},
      {"no length, then closed", {{"HTTP/1.1 200 OK\r\n\r\nbody"}, FakeHttpServer::After::Close}, EFI_PROTOCOL_ERROR},
      {"closed before the length",
       {{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"}, FakeHttpServer::After::Close},
       EFI_CONNECTION_FIN},
      {"stalled body", {{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"}}, EFI_TIMEOUT},
      {"length above the cap", {{"HTTP/1.1 200 OK\r\nContent-Length: 999999999\r\n\r\n"}}, EFI_BAD_BUFFER_SIZE},
  };
  for (const auto& c : cases) {
    nic_.http.answer = [&](const std::string&) { return c.reply; };
    HttpState* http = Connect();
    gNetDownloadProtocol.State = http;
    UINT8* rom = nullptr;
    UINTN size = 0;
    EXPECT_EQ(gNetDownloadProtocol.DownloadFile(&gNetDownloadProtocol, "h.example", "/f.zip", TRUE, FALSE, &rom, &size),
              c.status)
        << c.what;
    UINT64 total = 1, received = 1;
    EXPECT_EQ(gNetDownloadProtocol.GetProgress(&gNetDownloadProtocol, &total, &received), EFI_SUCCESS);
    EXPECT_EQ(total, 0u);
    EXPECT_EQ(received, 0u);
    IgnoreStatus(gNetHttpProtocol.HTTPDisconnect(&gNetHttpProtocol, http));
    FreeHttpState(http);
    http_ = nullptr;
  }
}

std::string ZipOf(const std::string& name, const std::string& content, bool corruptCrc) {
  Bytes packed(compressBound(content.size()) + 16);
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  UINT32 crc = static_cast<UINT32>(crc32(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
  if (corruptCrc) crc ^= 1;
  std::string z = "PK\x03\x04";
  const auto put = [&](UINT32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) z.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(20, 2), put(0, 2), put(8, 2), put(0, 4), put(crc, 4), put(static_cast<UINT32>(packed.size()), 4);
  put(static_cast<UINT32>(content.size()), 4), put(static_cast<UINT32>(name.size()), 2), put(0, 2);
  z += name;
  z.append(packed.begin(), packed.end());
  return z;
}

TEST_F(NetworkClientTest, DownloadInflatesTheMemberAndChecksItsCrc) {
  std::string image(20000, 'I');
  UINT32 seed = 1;
  for (char& c : image) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  for (const bool corrupt : {false, true}) {
    const std::string zip = ZipOf("EFI/BOOT/Q4100.CAP", image, corrupt);
    nic_.http.answer = [&](const std::string&) {
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(zip.size()) + "\r\n\r\n";
      return FakeHttpServer::Reply{{head + zip.substr(0, 100), zip.substr(100, 1000), zip.substr(1100)}};
    };
    HttpState* http = Connect();
    gNetDownloadProtocol.State = http;
    UINT8* rom = nullptr;
    UINTN size = 0;
    const EFI_STATUS status = gNetDownloadProtocol.DownloadFile(&gNetDownloadProtocol, "h.example", "/Z2/new/Q4100.zip",
                                                                TRUE, FALSE, &rom, &size);
    if (corrupt) {
      EXPECT_EQ(status, EFI_CRC_ERROR);
      EXPECT_EQ(rom, nullptr);
    } else {
      ASSERT_EQ(status, EFI_SUCCESS);
      ASSERT_EQ(size, image.size());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(rom), size), image);
      EXPECT_EQ(std::u16string(http->outFileName), u"\\Q4100.CAP");
    }
    IgnoreStatus(gNetHttpProtocol.HTTPDisconnect(&gNetHttpProtocol, http));
    FreeHttpState(http);
    http_ = nullptr;
  }
}

TEST_F(NetworkClientTest, ImageLandsOnEveryUsbDriveUnderItsLastNameOnly) {
  const std::string image(9000, 'Z');
  struct Case {
    std::string member;
    const char16_t* written;  // nullptr: nothing is written
  };
  const Case cases[] = {
      {"EFI/BOOT/BOOTX64.EFI", u"\\BOOTX64.EFI"},
      {"Q4100.CAP", u"\\Q4100.CAP"},
      {"..", nullptr},
  };
  for (const auto& c : cases) {
    FakeFileVolume usb(FakeFileVolume::Bus::Usb);
    FakeFileVolume second(FakeFileVolume::Bus::Usb);
    FakeFileVolume bridged(FakeFileVolume::Bus::UsbBehindBridge);
    FakeFileVolume disk(FakeFileVolume::Bus::Sata);
    // An older, longer file of the same name must not keep its tail.
    if (c.written != nullptr) second.files[c.written] = std::vector<UINT8>(20000, 'o');
    const std::string zip = ZipOf(c.member, image, false);
    nic_.http.answer = [&](const std::string&) {
      return FakeHttpServer::Reply{
          {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(zip.size()) + "\r\n\r\n" + zip}};
    };
    HttpState* http = Connect();
    gNetDownloadProtocol.State = http;
    UINT8* rom = nullptr;
    UINTN size = 0;
    ASSERT_EQ(gNetDownloadProtocol.DownloadFile(&gNetDownloadProtocol, "h.example", "/f.zip", TRUE, TRUE, &rom, &size),
              EFI_SUCCESS)
        << c.member;
    const std::vector<UINT8> expected(image.begin(), image.end());
    for (FakeFileVolume* drive : {&usb, &second}) {
      if (c.written == nullptr) {
        EXPECT_TRUE(drive->files.empty()) << c.member;
      } else {
        ASSERT_EQ(drive->files.size(), 1u) << c.member;
        EXPECT_EQ(drive->files[c.written], expected) << c.member;
      }
      EXPECT_EQ(drive->OpenFiles(), 0u);
    }
    EXPECT_TRUE(bridged.files.empty());
    EXPECT_TRUE(disk.files.empty());
    IgnoreStatus(gNetHttpProtocol.HTTPDisconnect(&gNetHttpProtocol, http));
    FreeHttpState(http);
    http_ = nullptr;
  }
}

TEST_F(NetworkClientTest, CloseThatNeverCompletesStillReleasesTheChild) {
  nic_.http.ignoreClose = true;
  HttpState* http = Connect();
  const UINT64 start = firmware_.Clock().Microseconds();
  EXPECT_EQ(gNetHttpProtocol.HTTPDisconnect(&gNetHttpProtocol, http), EFI_TIMEOUT);
  EXPECT_GE(firmware_.Clock().Microseconds() - start, 5'000'000u);
  EXPECT_EQ(nic_.ChildCount(), 0u);
}

}  // namespace
