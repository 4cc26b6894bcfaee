/*
 * Checks which entries ListSerialPorts picks from a device folder, with a temporary folder in
 * place of the real one. Tests fill it with files, folders or links and compare the listing with
 * the full paths expected. A folder without a match still yields a port to offer, whereas a folder
 * that cannot be opened is an error.
 */
#include "devices/serial_ports.hpp"

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tankwright::devices {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

class SerialPortsTest : public ::testing::Test {
 protected:
  // An ordinary file is enough, as the listing accepts it by name. The temporary stream closes at
  // the end of the statement, so the file is complete before the folder is read.
  void device(const std::string& name) { std::ofstream(dev.path() / name).put('\n'); }
  std::string path(const std::string& name) const { return (dev.path() / name).string(); }
  base::Result<std::vector<std::string>> list() const { return ListSerialPorts({.dev = dev.path().string()}); }

  test::TempDir dev;
};

TEST_F(SerialPortsTest, ListsModemDevicesOnlyInByteOrder) {
  for (const auto* name : {"ttyACM2", "ttyACM10", "ttyACM0", "ttyUSB0", "ttyS0", "tty", "console"}) device(name);
  const auto ports = list();
  ASSERT_TRUE(ports) << ports.error().message();
  // Byte order puts ttyACM10 before ttyACM2, since "1" sorts below "2".
  EXPECT_THAT(*ports, ElementsAre(path("ttyACM0"), path("ttyACM10"), path("ttyACM2")));
}

TEST_F(SerialPortsTest, TheWholeNameMustMatch) {
  // A digit outside ASCII or a line break after the number spoils the match just as a letter does.
  for (const auto* name : {"ttyACM", "ttyACM1a", "xttyACM1", "ttyacm1", "ttyACM-1", "ttyACM 1", "ttyACM\xd9\xa1",
                           "ttyACM1\n", "tty.usbmodem1"}) {
    device(name);
  }
  // Leading zeros are allowed.
  device("ttyACM007");
  const auto ports = list();
  ASSERT_TRUE(ports) << ports.error().message();
  EXPECT_THAT(*ports, ElementsAre(path("ttyACM007")));
}

// A link is judged as a link and not by its target, so both kinds stay in while the folder itself
// drops out.
TEST_F(SerialPortsTest, FoldersAreLeftOutButSymbolicLinksCount) {
  fs::create_directory(dev.path() / "ttyACM5");
  fs::create_directory_symlink(dev.path() / "ttyACM5", dev.path() / "ttyACM6");  // a link to a folder
  fs::create_symlink(dev.path() / "nowhere", dev.path() / "ttyACM7");            // a dangling link
  const auto ports = list();
  ASSERT_TRUE(ports) << ports.error().message();
  EXPECT_THAT(*ports, ElementsAre(path("ttyACM6"), path("ttyACM7")));
}

TEST_F(SerialPortsTest, WithoutAMatchTheUsualPortIsOffered) {
  device("ttyUSB0");
  const auto ports = list();
  ASSERT_TRUE(ports) << ports.error().message();
  // A fixed path, not joined to the folder that was searched.
  EXPECT_THAT(*ports, ElementsAre("/dev/ttyACM0"));
}

TEST_F(SerialPortsTest, AnUnreadableFolderFails) {
  const auto missing = (dev.path() / "gone").string();
  const auto ports = ListSerialPorts({.dev = missing});
  ASSERT_FALSE(ports);
  EXPECT_EQ(ports.error().message(), "open " + missing + ": no such file or directory");
}

}  // namespace
}  // namespace tankwright::devices
