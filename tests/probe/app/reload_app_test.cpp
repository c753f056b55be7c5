// A whole probe, with a journal and with devices on agents of its own, that takes other settings over while it runs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/logging.h"
#include "probe/app/probe_app.h"
#include "probe/client/websocket_client.h"
#include "probe/host/device_centre.h"
#include "probe/settings/settings.h"
#include "probe/sources/snmp/snmp_settings.h"
#include "tests/probe/server/raw_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/snmp/agent_process.h"
#include "tests/support/test_folder.h"

namespace probe {
namespace {

using test::AgentProcess;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;
using namespace std::chrono_literals;

const std::string kFirst = "02:FC:00:00:00:01";
const std::string kSecond = "02:FC:00:00:00:02";

class ReloadedApp : public ::testing::Test {
 protected:
  ReloadedApp() : agents_(test::SwitchObjects(4), {0ms, 0ms, AgentProcess::kSilent}) {
    settings.server.port = 0;
    settings.server.listen = {"127.0.0.1"};
    settings.plugin_path = VEXORA_PLUGIN_FILE;
    settings.journal.enabled = true;
    settings.journal.state_directory = folder_.Path("state");
    settings.this_machine.enabled = false;
  }
  ~ReloadedApp() override {
    app.reset();
    DeviceCentre::Instance().Clear();
  }
  ReloadedApp(const ReloadedApp&) = delete;
  ReloadedApp& operator=(const ReloadedApp&) = delete;

  void Start() {
    app = std::make_unique<ProbeApp>(settings);
    app->Start();
    const std::string line = log.Texts(log::Level::kInfo, "serving on port").at(0);
    port = static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(' '))));
  }

  /// A device at one of the agents, the third of which is silent.
  void AddDevice(const std::string& mac, std::size_t agent) {
    snmp::DeviceSettings device;
    device.address = "127.0.0.1";
    device.port = agents_.ports().at(agent);
    device.community = "public";
    device.mac = mac;
    device.interval = 1s;
    settings.snmp.devices.push_back(device);
  }
  std::uint16_t AgentPort(std::size_t agent) const { return agents_.ports().at(agent); }

  static std::shared_ptr<const DeviceSnapshot> Snapshot(const std::string& mac) {
    return DeviceCentre::Instance().Snapshot(mac);
  }

  /// Waits until a device has answered. False when that takes longer than 20 seconds.
  static bool AwaitAnswer(const std::string& mac) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (; std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
      const auto snapshot = Snapshot(mac);
      if (snapshot != nullptr && snapshot->online) return true;
    }
    return false;
  }

  /// The answer to a request for a path.
  std::string Get(const std::string& path, const std::string& headers = {}) const {
    test::RawClient client(port);
    client.Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n");
    return client.ReadAll();
  }

  /// Makes a certificate and a key, and puts them into the settings.
  void AddCertificate() {
    settings.server.tls_certificate = folder_.Path("certificate.pem");
    settings.server.tls_key = folder_.Path("key.pem");
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=probe -addext "
        "subjectAltName=IP:127.0.0.1 -keyout '" +
        settings.server.tls_key + "' -out '" + settings.server.tls_certificate + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);  // NOLINT(cert-env33-c,concurrency-mt-unsafe): a fixed command
  }

  ClientOptions Client() const {
    ClientOptions options;
    options.port = port;
    options.tls = !settings.server.tls_certificate.empty();
    options.trusted_certificate = settings.server.tls_certificate;
    return options;
  }

 private:
  const AgentProcess agents_;  // first of all: it is a fork of a process without other threads
  test::TestFolder folder_;

 protected:
  test::LogCapture log;
  Settings settings;
  std::unique_ptr<ProbeApp> app;
  std::uint16_t port = 0;
};

TEST_F(ReloadedApp, KeepsADeviceThatHasMovedAndTakesAwayOneThatIsNotNamed) {
  AddDevice(kFirst, 0);
  AddDevice(kSecond, 1);
  Start();
  ASSERT_TRUE(AwaitAnswer(kFirst));
  ASSERT_TRUE(AwaitAnswer(kSecond));

  settings.snmp.devices = {settings.snmp.devices[0]};
  settings.snmp.devices[0].port = AgentPort(1);
  app->Reload(settings);

  ASSERT_NE(Snapshot(kFirst), nullptr);
  EXPECT_TRUE(Snapshot(kFirst)->online) << "shown as it was last seen";
  EXPECT_THAT(Snapshot(kFirst)->interfaces, Not(IsEmpty()));
  EXPECT_EQ(Snapshot(kSecond), nullptr);
  EXPECT_THAT(log.Texts(log::Level::kInfo, "is no longer in the configuration"),
              ::testing::ElementsAre(HasSubstr(kSecond)));
  const auto before = Snapshot(kFirst)->sample_time;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (Snapshot(kFirst)->sample_time == before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_NE(Snapshot(kFirst)->sample_time, before) << "polled at its new address";
}

TEST_F(ReloadedApp, ShowsADeviceOfflineThatAnswersNoLongerWithOtherSettings) {
  AddDevice(kFirst, 0);
  Start();
  ASSERT_TRUE(AwaitAnswer(kFirst));
  settings.snmp.devices[0].port = AgentPort(2);
  app->Reload(settings);
  EXPECT_TRUE(Snapshot(kFirst)->online) << "it may only be slow";
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (Snapshot(kFirst)->online && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(Snapshot(kFirst)->online);
}

TEST_F(ReloadedApp, ChangesNothingWhenAnythingIsWrong) {
  AddDevice(kFirst, 0);
  settings.server.token = "former-token-long-enough";
  Start();
  ASSERT_TRUE(AwaitAnswer(kFirst));

  Settings other = settings;
  other.server.token = "another-token-long-enough";
  other.snmp.devices.clear();
  other.log_level = log::Level::kError;
  other.log_levels = {{"of the plug-in", log::Level::kDebug}};
  other.server.tls_certificate = other.server.tls_key = "/no/such/file";
  EXPECT_THROW(app->Reload(other), std::runtime_error);

  EXPECT_NE(Snapshot(kFirst), nullptr);
  EXPECT_THAT(Get("/api/status", "Authorization: Bearer another-token-long-enough\r\n"), StartsWith("HTTP/1.1 401"));
  EXPECT_THAT(Get("/api/status", "Authorization: Bearer former-token-long-enough\r\n"), StartsWith("HTTP/1.1 200"));
  log::Info("still written");
  EXPECT_THAT(log.Texts(log::Level::kInfo, "still written"), SizeIs(1));
  pel_log_error(1, "a line of the plug-in");
  EXPECT_THAT(log.Texts(log::Level::kError, "a line of the plug-in"), SizeIs(1)) << "its level stays";
}

TEST_F(ReloadedApp, RefusesTheSessionOfAFormerToken) {
  settings.server.token = "former-token-long-enough";
  Start();
  const std::string opened = Get("/api/session", "Authorization: Bearer former-token-long-enough\r\n");
  const std::string name = "et-cookie: ";
  const auto begin = opened.find(name);
  ASSERT_NE(begin, std::string::npos) << opened;
  const std::string cookie =
      "Cookie: " + opened.substr(begin + name.size(), opened.find(';', begin) - begin - name.size()) + "\r\n";
  EXPECT_THAT(Get("/api/status", cookie), StartsWith("HTTP/1.1 200"));

  app->Reload(settings);
  EXPECT_THAT(Get("/api/status", cookie), StartsWith("HTTP/1.1 200")) << "the same token";
  settings.server.token = "another-token-long-enough";
  app->Reload(settings);

  EXPECT_THAT(Get("/api/status", cookie), StartsWith("HTTP/1.1 401"));
}

TEST_F(ReloadedApp, AsksAWebsocketThatAwaitsItsLoginForTheNewToken) {
  settings.server.token = "former-token-long-enough";
  settings.server.allowed_origins = {"https://noc.example.org"};
  Start();
  ClientOptions options = Client();
  options.headers["Origin"] = "https://noc.example.org";
  WebsocketClient page(options);
  settings.server.token = "another-token-long-enough";
  app->Reload(settings);

  std::optional<std::string> answer;
  try {
    page.SendText(R"({"token":"former-token-long-enough"})");
    answer = page.Receive(20s);
  } catch (const ClientError&) {  // closed already
  }
  EXPECT_NE(answer.value_or(""), R"({"logged_in":true})");

  WebsocketClient later(options);
  later.SendText(R"({"token":"another-token-long-enough"})");
  EXPECT_EQ(later.Receive(20s), R"({"logged_in":true})");
}

TEST_F(ReloadedApp, TurnsTlsOnAndOff) {
  Start();
  EXPECT_THAT(Get("/healthz"), StartsWith("HTTP/1.1 200"));
  AddCertificate();
  app->Reload(settings);
  EXPECT_NO_THROW(WebsocketClient{Client()}) << "over TLS";
  EXPECT_THAT(Get("/healthz"), Not(StartsWith("HTTP/1.1 200"))) << "and in no other way";
  settings.server.tls_certificate.clear();
  settings.server.tls_key.clear();
  app->Reload(settings);
  EXPECT_THAT(Get("/healthz"), StartsWith("HTTP/1.1 200"));
}

}  // namespace
}  // namespace probe
