// A split of standard input on a pipe, its reads made to fail: a failed split that leaves no
// part and no checksum file, and an older set that stays until the first block has come.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "MSplit.h"
#include "fake_system_calls.h"
#include "test_support.h"

namespace fendro::test {
namespace {

// Standard input on a pipe that a thread fills with bytes, for one scope.
class PipedStdin {
 public:
  explicit PipedStdin(const Bytes& bytes) : saved_(dup(0)) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    dup2(fds[0], 0);
    close(fds[0]);
    writer_ = std::thread([fd = fds[1], bytes] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
          break;  // the reader has gone
        done += static_cast<std::size_t>(n);
      }
      close(fd);
    });
  }
  ~PipedStdin() {
    // Ours closed first, so that a writer still at work meets EPIPE, not a wait.
    dup2(saved_, 0);
    close(saved_);
    writer_.join();
  }
  PipedStdin(const PipedStdin&) = delete;
  PipedStdin& operator=(const PipedStdin&) = delete;

 private:
  int saved_;
  std::thread writer_;
};

class StreamSplit : public EngineTest {
 protected:
  static void SetUpTestSuite() { ::signal(SIGPIPE, SIG_IGN); }
  const TOutcome& SplitStdin(const Bytes& bytes, SystemCalls& calls) {
    const PipedStdin input(bytes);
    const ScopedCalls installed(calls);
    splitter.ReadStreams = true;
    splitter.SetFileName("-");
    splitter.SetBaseName("data");
    splitter.SetOutputDir(dir.Path());
    splitter.SetPartSize(10);
    splitter.Split();
    return splitter.Outcome;
  }
  TFileSplitter splitter;
};

TEST_F(StreamSplit, AReadThatFailsFailsTheSplitAndLeavesNoPart) {
  // The 1st read: before the older set is touched; the 3rd: two parts written by then.
  for (const int nth : {1, 3}) {
    SCOPED_TRACE(nth);
    WriteSet(dir / "data", {RandomBytes(10240, 1), RandomBytes(5, 2)});
    WriteFile(dir / "data.sha256", TextBytes("older\n"));
    FaultyCalls calls(Call::Read, nth, EIO);
    const TOutcome& outcome = SplitStdin(RandomBytes(250000, 3), calls);
    ASSERT_TRUE(calls.Fired());
    EXPECT_TRUE(outcome.Failed());
    EXPECT_NE(outcome.Message.find("standard input"), std::string::npos) << outcome.Message;
    const bool older = nth == 1;
    EXPECT_EQ(Exists(dir / "data.001"), older);
    EXPECT_EQ(Exists(dir / "data.002"), older);
    EXPECT_EQ(Exists(dir / "data.sha256"), older);
    EXPECT_FALSE(Exists(dir / "data.003"));
  }
}

TEST_F(StreamSplit, AStreamTakesNoNumberOfParts) {
  WriteSet(dir / "data", {RandomBytes(100, 1)});
  FaultyCalls calls;
  splitter.PartCount = 3;
  const TOutcome& outcome = SplitStdin(RandomBytes(100, 3), calls);
  EXPECT_TRUE(outcome.Failed());
  EXPECT_NE(outcome.Message.find("size is unknown"), std::string::npos) << outcome.Message;
  EXPECT_TRUE(Exists(dir / "data.001"));
}

}  // namespace
}  // namespace fendro::test
