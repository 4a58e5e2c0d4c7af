// Names that DOS cannot serve for a reason of the host's: a link that leads out
// of drive C:, a folder or a program that the user may not read. DOS answers
// the program as for any such name; the user hears the reason.
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/machine/dos/dos_test_support.h"

namespace tovek::dos_test {
namespace {

// Runs `body` in a child process as an ordinary user (nobody when the tests
// run as root, whom file modes do not stop) and returns what it returned.
std::string AsOrdinaryUser(const std::function<std::string()>& body) {
  int channel[2];
  if (pipe(channel) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string answer;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                           setresuid(65534, 65534, 65534) != 0)) {
      answer = "cannot become nobody";
    } else {
      answer = body();
    }
    ssize_t ignored = write(channel[1], answer.data(), answer.size());
    (void)ignored;
    _exit(0);
  }
  close(channel[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, size_t(got));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return answer;
}

TEST(DosHostRefusals, EachSaysWhyDosCannotServeTheName) {
  const std::string module = TOVEK_TEST_DIST_DIR "/DOSPROBE.EXE";
  struct Case {
    const char* what;
    std::function<void(const std::string& folder, const std::string& outside)> setUp;
    std::string name;
    const char* refusal;  // EXEC's
    const char* notice;   // an open's
  } cases[] = {
      {"a link out of the folder",
       [&](const std::string& folder, const std::string& outside) {
         std::filesystem::copy_file(module, outside + "/P.EXE");
         std::filesystem::create_symlink(outside + "/P.EXE", folder + "/P.EXE");
       },
       "P.EXE", "file not found (it leads outside drive C:)",
       "C:\\P.EXE cannot be opened: it leads outside drive C:"},
      {"a program of mode 000",
       [&](const std::string& folder, const std::string&) {
         std::filesystem::copy_file(module, folder + "/P.EXE");
         chmod((folder + "/P.EXE").c_str(), 0);
       },
       "P.EXE", "access denied (permission denied)", ""},
      {"a folder of mode 000",
       [&](const std::string& folder, const std::string&) {
         std::filesystem::create_directory(folder + "/SUB");
         std::filesystem::copy_file(module, folder + "/SUB/P.EXE");
         chmod((folder + "/SUB").c_str(), 0);
       },
       "SUB\\P.EXE", "file not found (its folder cannot be read: Permission denied)",
       "C:\\SUB\\P.EXE cannot be opened: its folder cannot be read: Permission denied"},
  };
  for (const Case& c : cases) {
    ScratchFolder folder, outside;
    chmod(folder.path().c_str(), 0755);
    chmod(outside.path().c_str(), 0755);
    c.setUp(folder.path(), outside.path());
    const std::string seen = AsOrdinaryUser([&] {
      Machine machine(ConfigFor(folder));
      std::string notices;
      machine.SetNoticeObserver([&](const std::string& text) { notices += text + "\n"; });
      machine.dos().RegisterProgram("OPENER.EXE", Program([&](Bus& bus) {
                                      Int21(bus, {.ax = 0x3D00, .dx = Put(bus, 0, c.name)});
                                    }),
                                    kSmallProgram);
      const int status = machine.RunProgram(c.name, "");
      const std::string refusal = machine.dos().execRefusal();
      machine.RunProgram("OPENER.EXE", "");
      return std::to_string(status) + " " + refusal + "\n" + notices;
    });
    // What a folder of mode 000 holds can be removed again.
    chmod((folder.path() + "/SUB").c_str(), 0755);
    const int error = std::string(c.refusal).starts_with("access") ? 5 : 2;
    std::string expected = "-";
    expected += std::to_string(error) + " " + c.refusal + "\n";
    if (*c.notice) expected += std::string(c.notice) + "\n";
    EXPECT_EQ(seen, expected) << c.what;
  }
}

}  // namespace
}  // namespace tovek::dos_test
