// A drive C: for the launcher: TOVEK.EXE from the build, a driver image whose
// entry table calls back into the test, an archive whose every byte tells its
// own offset, and REDIRCHK.EXE standing in for the demo program.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "launcher/archive_table.h"
#include "machine/cpu.h"
#include "machine/dos.h"
#include "machine/machine.h"

namespace tovek::launcher_test {

constexpr uint16_t kDriverCallbackBase = 0xF800;

inline uint8_t ArchiveByte(uint32_t at) {
  return uint8_t(at * 31 + (at >> 9));
}

// Entry i of the directory: offset and size.
inline std::pair<uint32_t, uint32_t> Entry(int i) {
  const unsigned char* e =
      launcher::DirectoryBytes() + launcher::kFirstEntryOffset + i * launcher::kEntryBytes;
  return {uint32_t(e[12] | e[13] << 8 | e[14] << 16 | uint32_t(e[15]) << 24),
          uint32_t(e[16] | e[17] << 8 | e[18] << 16 | uint32_t(e[19]) << 24)};
}

inline uint32_t ArchiveBytes() {
  const unsigned char* d = launcher::DirectoryBytes();
  uint32_t end = 0;
  for (int i = 0; i < (d[4] | d[5] << 8); ++i)
    end = std::max(end, Entry(i).first + Entry(i).second);
  return end;
}

// The sum of the archive's bytes from `from` for `count` bytes.
inline uint32_t ArchiveSum(uint32_t from, uint32_t count) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) sum += ArchiveByte(from + i);
  return sum;
}

// A driver image of `bytes` bytes: 14 entry slots of callback stubs.
inline std::string DriverImage(size_t bytes = 64) {
  std::string image(bytes, '\0');
  for (int n = 0; n < 14 && size_t(4 * n + 4) <= bytes; ++n) {
    uint16_t id = uint16_t(kDriverCallbackBase + n);
    image[size_t(4 * n)] = char(0xFE);
    image[size_t(4 * n + 1)] = char(0x38);
    image[size_t(4 * n + 2)] = char(id & 0xFF);
    image[size_t(4 * n + 3)] = char(id >> 8);
  }
  return image;
}

class LauncherRun {
 public:
  LauncherRun() {
    char pattern[] = "/tmp/tovek-launcher-XXXXXX";
    folder_ = mkdtemp(pattern);
    std::filesystem::copy_file(std::string(TOVEK_DIST_DIR) + "/TOVEK.EXE", folder_ + "/TOVEK.EXE");
    Write("GUS.DRV", DriverImage());
    Write("SB.DRV", DriverImage());
    std::string archive(ArchiveBytes(), '\0');
    for (uint32_t i = 0; i < archive.size(); ++i) archive[i] = char(ArchiveByte(i));
    Write("TOVEK.DAT", archive);
    config.driveC = folder_;
    config.environment = {"ULTRASND=240,3,3,5,5"};
  }
  ~LauncherRun() { std::filesystem::remove_all(folder_); }

  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(folder_ + "/" + name).parent_path());
    std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
  }
  void Remove(const std::string& name) const { std::filesystem::remove(folder_ + "/" + name); }
  void UseChild() const {
    std::filesystem::copy_file(std::string(TOVEK_TEST_DIST_DIR) + "/REDIRCHK.EXE",
                               folder_ + "/TOVEK.OVL");
  }

  // Runs TOVEK.EXE; `output` gets CON's bytes, `driverCalls` each driver
  // function entered with the registers it was entered with.
  int Run(const std::string& tail = "") {
    machine = std::make_unique<Machine>(config);
    machine->dos().SetConsoleSink([this](uint8_t c) { output += char(c); });
    for (int n = 0; n < 14; ++n) {
      machine->cpu().RegisterFixedCallback(
          uint16_t(kDriverCallbackBase + n),
          [this, n](Bus& bus) {
            driverCalls.push_back({n, bus.regs()});
            if (onDriverCall) onDriverCall(n, bus);
          },
          CallbackReturn::kRetf);
    }
    if (beforeRun) beforeRun(*machine);
    return machine->RunProgram("TOVEK.EXE", tail);
  }

  struct DriverCallRecord {
    int n;
    Registers regs;
  };

  MachineConfig config;
  std::unique_ptr<Machine> machine;
  std::string output;
  std::vector<DriverCallRecord> driverCalls;
  std::function<void(int, Bus&)> onDriverCall;
  std::function<void(Machine&)> beforeRun;

 private:
  std::string folder_;
};

// CR and 18 LF: what the launcher writes after the end screen.
inline const std::string kLineFeeds = "\r" + std::string(18, '\n');

}  // namespace tovek::launcher_test
