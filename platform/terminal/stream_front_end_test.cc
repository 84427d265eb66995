// A built program with its answers from a pipe: a stop signal ends it the way it ends on a
// terminal, the job to a CUPS queue still sent.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/printers/cups_port.h"
#include "testing/loopback_listener.h"
#include "testing/private_cupsd.h"
#include "testing/program_harness.h"

namespace talven::terminal {
namespace {

using testing::ScopedTempDir;

// A program run in `dir` with `environment` added, its standard input and output pipes.
class PipedProgram {
 public:
  PipedProgram(const ScopedTempDir& dir, const std::string& program,
               const std::vector<std::string>& environment) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    std::string path = std::string(TALVEN_BIN_DIR) + "/" + program;
    std::string where = dir.path().string();
    std::vector<std::string> env_text = environment;
    env_text.push_back("PATH=/usr/bin:/bin");
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    char* argv[] = {path.data(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(where.c_str()) != 0) _exit(127);
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      execve(path.c_str(), argv, env.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~PipedProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
  }
  void Type(const std::string& text) {
    ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  /// Reads the transcript until `text` follows `after` in it (up to 10 s); true when it does.
  bool WaitFor(const std::string& after, const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      size_t start = transcript_.find(after);
      if (start != std::string::npos && transcript_.find(text, start) != std::string::npos) break;
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      ssize_t got = read(out_, buffer, sizeof buffer);
      if (got <= 0) return false;
      transcript_.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }
  void Signal(int signal_number) { kill(pid_, signal_number); }
  void CloseInput() {
    close(in_);
    in_ = -1;
  }
  /// The wait status once the program has ended, or -1 when it has not within `seconds`.
  int WaitAtMost(int seconds) {
    int status = testing::WaitForChild(pid_, seconds * 1000);
    if (status != -1) pid_ = -1;
    return status;
  }
  /// The wait status once the program has ended.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  const std::string& transcript() const { return transcript_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string transcript_;
};

TEST(StreamFrontEnd, AStopSignalStillSendsTheCupsJobAndEndsByTheSignal) {
  if (!printers::HaveCups()) GTEST_SKIP() << "built without CUPS";
  if (!testing::HaveCupsScheduler()) GTEST_SKIP() << "cupsd and its client tools are missing";
  testing::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.started()) << cupsd.error();
  testing::RecordingPrinter printer;
  std::string why;
  ASSERT_TRUE(cupsd.AddRawQueue("DeskJet", printer.device_uri(), &why)) << why;
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int signal_number : signals) {
    SCOPED_TRACE(signal_number);
    ScopedTempDir dir;
    dir.WriteFile("FNUM", "\"5\"\r\n\"0\"\r\n");
    dir.WriteFile("KWF",
                  "\r\n Directory of  B:\\\r\n\r\nREADME   TXT      1024  1-02-90  12:00p\r\n");
    PipedProgram program(
        dir, "VELDRA5",
        {"TALVEN_PRINTER=cups:DeskJet", "CUPS_SERVER=" + cupsd.socket_path(),
         "CUPS_SERVERROOT=" + (cupsd.root() / "client").string(),
         "HOME=" + (cupsd.root() / "home").string(), "TALVEN_DRIVE_B=" + dir.path().string()});
    // One label printed; the program then waits for the answer to its repeat question.
    program.Type("\n1\n3\n\nDISK ONE\n2\n");
    ASSERT_TRUE(program.WaitFor("WHICH OPTION DO YOU WISH ?", "WHAT ENTRY ?"))
        << program.transcript();
    program.Signal(signal_number);
    int status = program.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
  }
  std::vector<std::string> jobs = printer.WaitForJobs(std::size(signals));
  ASSERT_EQ(jobs.size(), std::size(signals));
  for (const std::string& job : jobs) EXPECT_NE(job.find("DISK ONE"), std::string::npos) << job;
}

TEST(StreamFrontEnd, AStopSignalWhileTheSchedulerDoesNotAnswerEndsTheProgramAtOnce) {
  if (!printers::HaveCups()) GTEST_SKIP() << "built without CUPS";
  // A scheduler that takes the connection and never answers.
  testing::LoopbackListener listener;
  ScopedTempDir dir;
  PipedProgram program(dir, "VELDRA3",
                       {"TALVEN_PRINTER=cups:DeskJet", "CUPS_SERVER=" + listener.address()});
  program.Type("5\n");
  program.CloseInput();
  ASSERT_TRUE(program.WaitFor("", "LICENSE")) << program.transcript();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // handing the job over
  program.Signal(SIGTERM);
  int status = program.WaitAtMost(5);
  ASSERT_NE(status, -1) << "still waiting for the scheduler";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
}  // namespace talven::terminal
