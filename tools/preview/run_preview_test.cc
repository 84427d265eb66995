/*
 * Checks the preview from its input to the files and messages it leaves. Most tests call
 * RunPreview in this process on a small stream and compare the folder's sorted names and the log
 * with what is expected. Tests of signals fork a child that ends itself in the middle of a
 * document, and tests of devices, pipes and memory limits run the built program through a shell.
 * Each test works in its own temporary folder, so a list of names shows stray files as well as
 * missing ones.
 */
#include "tools/preview/run_preview.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files/posix_disk_writer.h"
#include "render/page_output.h"
#include "testing/fixture_streams.h"
#include "testing/process_state.h"
#include "tools/preview/replacing_page_file.h"

namespace talven::preview {
namespace {

using namespace talven::render;  // the renderer whose pictures these tests check

namespace fs = std::filesystem;

/// A fresh temporary directory, removed with everything in it at the end of the test.
class ScopedTempDir {
 public:
  // The seed and the test's name make up the folder's name, so the tests of one run do not share a
  // folder. A folder that a killed run left under the same name is emptied first.
  ScopedTempDir() {
    path_ = fs::temp_directory_path() /
            ("talven-preview-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScopedTempDir() { fs::remove_all(path_); }
  // Writes the file only when `contents` is not empty; otherwise it just gives the path, which is
  // how tests name outputs, missing files and files written earlier. An empty file cannot be made
  // this way.
  std::string File(const std::string& name, const std::string& contents = "") const {
    const std::string path = (path_ / name).string();
    if (!contents.empty()) std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives names in no fixed order. Sorted by bytes, a leading dot comes
    // before capitals and capitals before small letters: ".out", "IN.PRN", "out.png".
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

/// What a shell command line that runs the built preview as $P in `dir` did: its exit status
/// (128 + the signal when one ended it) and its standard error.
struct ShellRun {
  int status;
  std::string err;
};

// The braces send the standard error of the whole command line, pipelines included, to one file.
// That file lies in the test's folder, so it is removed before returning and does not turn up in
// Names(). Each call starts a new shell, so a ulimit or a variable set in one does not reach the
// next.
ShellRun RunInShell(const ScopedTempDir& dir, const std::string& commands) {
  const std::string err = dir.File(".err");
  const std::string line = "cd '" + fs::path(err).parent_path().string() +
                           "' && P='" TALVEN_PREVIEW_BINARY "' && { " + commands + "; } 2>'" + err +
                           "'";
  const int raw = std::system(line.c_str());
  std::ifstream in(err, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(err);
  // std::system returns a wait status, not an exit code: a shell that exits with 1 gives 1 here,
  // and one ended by signal 15 gives 143.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), text};
}

#ifdef __SANITIZE_ADDRESS__
constexpr bool kAddressSanitizer = true;  // its shadow memory does not fit under ulimit -v
#else
constexpr bool kAddressSanitizer = false;
#endif

// Gives fewer than `n` bytes when the file is shorter and an empty string when it cannot be
// opened, so comparing with a signature also checks that the file exists.
std::string Head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// Settings not named here keep their defaults; tests change them on the returned copy.
PreviewOptions Options(const std::string& input, const std::string& output) {
  PreviewOptions options;
  options.input = input;
  options.output = output;
  options.dpi = 50;
  return options;
}

TEST(RunPreviewTest, OnePagePngGetsTheGivenName) {
  ScopedTempDir dir;
  std::ostringstream log;
  const auto options =
      Options(dir.File("BOX.PRN", render::testing::BoxframeStream()), dir.File("box.png"));
  EXPECT_EQ(RunPreview(options, log), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"BOX.PRN", "box.png"}));
  EXPECT_EQ(Head(dir.File("box.png"), 4), "\x89PNG");
  EXPECT_EQ(log.str(), "page 1: 84 characters, 0 raster rows -> " + dir.File("box.png") + "\n");
}

// Two form feeds divide three letters, so the third page has a mark but is not ejected. It is
// written all the same, and its summary line says so.
TEST(RunPreviewTest, SeveralPagesArePngFilesNumbered) {
  ScopedTempDir dir;
  std::ostringstream log;
  const auto options = Options(dir.File("IN.PRN", "A\fB\fC"), dir.File("out.png"));
  EXPECT_EQ(RunPreview(options, log), 0);
  EXPECT_EQ(dir.Names(),
            (std::vector<std::string>{"IN.PRN", "out-1.png", "out-2.png", "out-3.png"}));
  EXPECT_NE(log.str().find("page 3: 1 characters, 0 raster rows (not ejected: the stream ends "
                           "on this page) -> " +
                           dir.File("out-3.png")),
            std::string::npos)
      << log.str();
}

// Each page selects a font ID that no map defines, the second with a space before its number. The
// text is still drawn, and the IDs are reported after the pages. With two pages in one file the
// name stands on a line of its own.
TEST(RunPreviewTest, PdfHoldsAllPagesAndNamesUnknownFonts) {
  ScopedTempDir dir;
  std::ostringstream log;
  const auto options = Options(dir.File("IN.PRN", "\x1b(7XA\f\x1b( 12XB\f"), dir.File("out.pdf"));
  EXPECT_EQ(RunPreview(options, log), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"IN.PRN", "out.pdf"}));
  EXPECT_EQ(Head(dir.File("out.pdf"), 5), "%PDF-");
  EXPECT_EQ(log.str(),
            "page 1: 1 characters, 0 raster rows\n"
            "page 2: 1 characters, 0 raster rows\n"
            "written to " +
                dir.File("out.pdf") +
                "\n"
                "talven-preview: font ID 7 is not in the font map: the font before it was kept\n"
                "talven-preview: font ID 12 is not in the font map: the font before it was kept\n");
}

// Control characters alone mark nothing. That is a success, with status 0 and a message, but no
// empty PDF is left behind.
TEST(RunPreviewTest, StreamWithoutMarksWritesNothing) {
  ScopedTempDir dir;
  std::ostringstream log;
  const auto options = Options(dir.File("IN.PRN", "\x0f\r\n"), dir.File("out.pdf"));
  EXPECT_EQ(RunPreview(options, log), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"IN.PRN"});
  EXPECT_EQ(log.str(), "talven-preview: no page: the stream puts nothing on paper\n");
}

TEST(RunPreviewTest, PclXlStopsBeforeDrawing) {
  ScopedTempDir dir;
  std::ostringstream log;
  const auto options = Options(
      dir.File("XL.PRN", "\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0\r\nAAAA\f"),
      dir.File("out.png"));
  EXPECT_EQ(RunPreview(options, log), 1);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"XL.PRN"});
  EXPECT_EQ(log.str(), "talven-preview: " + options.input +
                           " is a PCL XL stream, which a DeskJet-class printer does not read: "
                           "nothing drawn\n");
}

// Four pages against a limit of two: the first two are kept under their numbers, while the status
// is 1 because the rest is missing.
TEST(RunPreviewTest, PageLimitStopsWithAMessage) {
  ScopedTempDir dir;
  std::ostringstream log;
  auto options = Options(dir.File("IN.PRN", "A\fB\fC\fD\f"), dir.File("out.png"));
  options.max_pages = 2;
  EXPECT_EQ(RunPreview(options, log), 1);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"IN.PRN", "out-1.png", "out-2.png"}));
  EXPECT_NE(log.str().find("talven-preview: stopped after 2 pages (--max-pages): the rest of "
                           "the stream is not drawn\n"),
            std::string::npos)
      << log.str();
}

TEST(RunPreviewTest, SummaryNamesWhatIsNotDrawn) {
  // Four rectangles are a page; job control, an HP-GL/2 block and unknown commands are named.
  ScopedTempDir dir;
  std::ostringstream log;
  // The literals are split before "E" because a hexadecimal escape takes every hex digit that
  // follows: "\x1bE" would be read as one number. The size set by 100a100b holds for the three
  // later fills too, and each P command counts as a fill, which makes four.
  const auto options =
      Options(dir.File("IN.PRN",
                       "\x1b%-12345X@PJL JOB\r\n\x1b"
                       "E\x1b%0BIN;PD;\x1b%0A\x1b&f1S\x1bz"
                       "\x1b*p0x0Y\x1b*c100a100b0P\x1b*c1P\x1b*c20g2P\x1b*c3g3P\x1b"
                       "E"),
              dir.File("out.pdf"));
  EXPECT_EQ(RunPreview(options, log), 0);
  EXPECT_EQ(log.str(), "page 1: 0 characters, 0 raster rows, 4 area fills -> " + options.output +
                           "\n"
                           "talven-preview: 1 job-control (PJL) lines skipped\n"
                           "talven-preview: 1 HP-GL/2 blocks skipped, not drawn\n"
                           "talven-preview: cross-hatch pattern 3 drawn as grey\n"
                           "talven-preview: not drawn: ESC &f#S ESC z\n");
}

TEST(RunPreviewTest, InterruptedRunsLeaveNoTemporaryFiles) {
  // Given a run that has set a page aside under a hidden name and is drawing the next, a signal
  // removes it.
  ScopedTempDir dir;
  std::ostringstream log;
  auto options = Options(dir.File("IN.PRN", "A\fB\fC"), dir.File("out.png"));
  // The signal must end a process other than the test's own, so a child draws the pages and the
  // parent looks at the folder afterwards.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    files::RemoveTemporariesOnStop();
    // One thread: the first page is encoded once the second ends (the second perhaps with it),
    // and written as the third begins.
    render::PngPages pages(options.output, 25, ReplacingPageFiles(), /*threads=*/1);
    const PageFrame frame{100, 100, 0, 0, 0, 0, 100, 100};
    pages.EndPage(pages.BeginPage(frame));
    pages.EndPage(pages.BeginPage(frame));
    cairo_t* third = pages.BeginPage(frame);
    // Two names are IN.PRN and at least one hidden page. Without this check the test would pass
    // even if there had been nothing to remove. _exit runs no destructors, so the child does not
    // delete the folder that the parent still uses.
    if (dir.Names().size() < 2) _exit(4);  // the first page is not set aside
    pages.EndPage(third);
    raise(SIGTERM);
    _exit(3);  // not reached: the signal ends the child
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit codes 3 and 4 of the child are not signals, so they fail here and show in the
  // message.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"IN.PRN"});
}

TEST(RunPreviewTest, EachRunLeavesOnlyItsOwnPages) {
  ScopedTempDir dir;
  dir.File("notes.png", "not a page");
  struct Step {
    std::string stream;
    std::vector<std::string> names;  // besides IN.PRN and notes.png
  };
  // The steps build on one another in the same folder. Two pages after five start the removal at
  // 3: out-3.png goes, the link out-4.png is passed over, out-5.png goes and 6 is free. One page
  // then removes out-1.png and out-2.png and stops at the missing 3. Three pages at the end remove
  // out.png, which a run of several pages does not write.
  const Step steps[] = {
      {"A\fB\fC\fD\fE", {"out-1.png", "out-2.png", "out-3.png", "out-4.png", "out-5.png"}},
      // out-4.png is made a link first: a link is never removed.
      {"A\fB", {"out-1.png", "out-2.png", "out-4.png"}},
      {"A", {"out-4.png", "out.png"}},
      {"A\fB\fC", {"out-1.png", "out-2.png", "out-3.png", "out-4.png"}},
  };
  for (const Step& step : steps) {
    std::ostringstream log;
    ASSERT_EQ(RunPreview(Options(dir.File("IN.PRN", step.stream), dir.File("out.png")), log), 0)
        << log.str();
    std::vector<std::string> names = step.names;
    names.insert(names.begin(), "IN.PRN");
    names.push_back("notes.png");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.Names(), names) << step.stream;
    // Only the first step has five names, so the link is made once, after that run. Its target is
    // relative to the link's own folder.
    if (step.names.size() == 5) {
      fs::remove(dir.File("out-4.png"));
      fs::create_symlink("notes.png", dir.File("out-4.png"));
    }
  }
  // Neither writing nor removing pages may reach through the link to the file it points to.
  EXPECT_EQ(Head(dir.File("notes.png"), 20), "not a page");
}

// SIGKILL cannot be caught, so the child has no chance to clean up and its hidden pages stay. The
// next run to the same output must remove them, yet keep a page whose writer still lives and a
// file that belongs to another output.
TEST(RunPreviewTest, AKilledRunsHiddenPagesGoWithTheNextRunNotALiveOnes) {
  ScopedTempDir dir;
  dir.File("IN.PRN", "A");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // One thread: a forked child has none of the parent's workers.
    render::PngPages pages(dir.File("out.png"), 25, ReplacingPageFiles(), 1);
    const PageFrame frame{100, 100, 0, 0, 0, 0, 100, 100};
    for (int page = 0; page < 4; ++page) pages.EndPage(pages.BeginPage(frame));
    // A fifth page is begun and never ended, so the child dies in the middle of a document, before
    // anything is put in place.
    pages.BeginPage(frame);
    // Killed once at least three pages are encoded and set aside under hidden names.
    talven::testing::WaitUntil([&] { return dir.Names().size() >= 4; });
    raise(SIGKILL);
    _exit(3);  // not reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_GE(dir.Names().size(), 4u);  // IN.PRN and the hidden pages

  // A live run's page set aside, and a dead run's page of another output.
  std::string reason;
  // This process holds the writer open during the run below, which makes it the live one. Its name
  // fits the numbered pages of out.png, so only its living writer protects it.
  std::unique_ptr<PageFile> live = ReplacingPageFiles()(dir.File("out-7.png"), reason);
  ASSERT_NE(live, nullptr) << reason;
  ASSERT_EQ(live->Write("live"), 0);
  ASSERT_EQ(live->Finish(), 0);
  // The name belongs to other.png and not to out.png or its numbered pages, so the run must leave
  // it alone.
  dir.File(".other.png.talven-1-AAAAAA", "another output's");

  std::ostringstream log;
  ASSERT_EQ(RunPreview(Options(dir.File("IN.PRN"), dir.File("out.png")), log), 0) << log.str();
  const auto names = dir.Names();
  // Four names remain: the other output's file, the live page, the input and the new picture. The
  // dead child's pages are gone.
  ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
  EXPECT_EQ(names[0], ".other.png.talven-1-AAAAAA");
  EXPECT_TRUE(names[1].starts_with(".out-7.png.talven-")) << names[1];
  EXPECT_EQ(names[2], "IN.PRN");
  EXPECT_EQ(names[3], "out.png");
  // The page set aside can still be put in place after the run, which shows that its hidden file
  // was left whole.
  ASSERT_EQ(live->Commit(), 0);
  EXPECT_EQ(Head(dir.File("out-7.png"), 4), "live");
}

TEST(RunPreviewTest, FailuresLeaveNoFiles) {
  ScopedTempDir dir;
  std::ostringstream log;
  EXPECT_EQ(RunPreview(Options(dir.File("MISSING.PRN"), dir.File("out.pdf")), log), 1);
  EXPECT_EQ(log.str(),
            "talven-preview: " + dir.File("MISSING.PRN") + ": No such file or directory\n");

  // The log is emptied between the cases, so each comparison sees the messages of one run only.
  log.str("");
  auto options = Options(dir.File("IN.PRN", "A"), dir.File("out.pdf"));
  options.fonts = dir.File("fonts.map", "5 proportional 30\n6 fixed\n");
  EXPECT_EQ(RunPreview(options, log), 1);
  EXPECT_EQ(log.str(), "talven-preview: " + options.fonts +
                           " line 2: pitch must be a number of characters per inch above 0 and "
                           "up to 100\n");

  log.str("");
  // New options drop the bad font map, so this run gets past its input and fails at the output
  // folder, which does not exist.
  options = Options(dir.File("IN.PRN"), dir.File("no-such-dir/out.png"));
  EXPECT_EQ(RunPreview(options, log), 1);
  EXPECT_NE(log.str().find("cannot write"), std::string::npos) << log.str();
  // Three failed runs leave just the two files that the test wrote itself.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"IN.PRN", "fonts.map"}));
}

TEST(RunPreviewTest, AnInputThatIsNotAPrintFileIsNamedAndRefusedUnread) {
  ScopedTempDir dir;
  dir.File("IN.PRN", render::testing::BoxframeStream());
  // Changing to another user needs root and the runuser program; elsewhere the case of the
  // unreadable file is skipped, as root itself could read it.
  const bool root = geteuid() == 0 && std::system("command -v runuser >/dev/null") == 0;
  struct Case {
    std::string what, commands, err;
    bool runs = true;
  };
  // The cases share one folder and run in order. Sizes made with truncate take almost no disk
  // space: 257M is just above the limit of 256 MiB, while 250M passes that limit and needs 256000
  // KiB, more than the 200000 that ulimit -v leaves.
  const Case cases[] = {
      {"a folder", "mkdir -p folder && $P folder -o out.pdf",
       "talven-preview: folder: Is a directory\n"},
      {"a missing file", "$P none.prn -o out.pdf",
       "talven-preview: none.prn: No such file or directory\n"},
      // Read whole, /dev/zero would take all the memory there is: 1 GB here.
      {"a device", "ulimit -v 1000000 && $P /dev/zero -o out.pdf",
       "talven-preview: /dev/zero: not a regular file\n", !kAddressSanitizer},
      {"a file above the limit", "truncate -s 257M big.prn && $P big.prn -o out.pdf",
       "talven-preview: big.prn: larger than 256 MiB\n"},
      {"a pipe above the limit", "head -c 300M /dev/zero | $P /dev/stdin -o out.pdf",
       "talven-preview: /dev/stdin: larger than 256 MiB\n"},
      {"memory that runs out",
       "truncate -s 250M big.prn && ulimit -v 200000 && $P big.prn -o out.pdf",
       "talven-preview: not enough memory to draw big.prn\n", !kAddressSanitizer},
      {"a file the user may not read",
       "cp IN.PRN secret.prn && chmod 600 secret.prn && runuser -u nobody -- $P secret.prn -o "
       "/tmp/never.pdf",
       "talven-preview: secret.prn: Permission denied\n", root},
      {"a font map above its limit",
       "yes '# a comment line' | head -c 2M > big.map && $P IN.PRN -o out.pdf --fonts big.map",
       "talven-preview: cannot read the font map big.map: larger than 1 MiB\n"},
      {"a font map that is a folder", "mkdir -p folder && $P IN.PRN -o out.pdf --fonts folder",
       "talven-preview: cannot read the font map folder: Is a directory\n"},
  };
  for (const Case& c : cases) {
    if (!c.runs) continue;
    const ShellRun run = RunInShell(dir, c.commands);
    EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
    EXPECT_EQ(run.err, c.err) << c.what;
    EXPECT_FALSE(fs::exists(dir.File("out.pdf"))) << c.what;
  }
}

TEST(RunPreviewTest, StandardInputAndAFifoAreRead) {
  ScopedTempDir dir;
  dir.File("IN.PRN", render::testing::BoxframeStream());
  // The status of a pipeline is that of its last command, here the preview and not cat.
  ShellRun run = RunInShell(dir, "cat IN.PRN | $P /dev/stdin -o piped.png --dpi 50");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Head(dir.File("piped.png"), 4), "\x89PNG");
  run = RunInShell(dir, "cat IN.PRN | $P - -o dash.png --dpi 50");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Head(dir.File("dash.png"), 4), "\x89PNG");
  // The writer comes after the preview has opened the FIFO.
  run = RunInShell(dir,
                   "mkfifo fifo && { $P fifo -o fifo.png --dpi 50 & } && cat IN.PRN > fifo "
                   "&& wait $!");
  // "wait $!" hands on the status of the preview in the background; without it the shell would end
  // with the status of cat, and a failed preview would go unseen.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Head(dir.File("fifo.png"), 4), "\x89PNG");
}

}  // namespace
}  // namespace talven::preview
