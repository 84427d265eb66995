// The printers that draw pages, without a printer: the parts (an IPP printer's address, the
// format a job goes in, PWG raster, the font map) and pdf:FILE. Every drawn page is checked
// against the preview's own drawing of the same stream.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "platform/printers/ipp_target.h"
#include "platform/printers/paper_size.h"
#include "platform/printers/render_settings.h"
#include "platform/printers/spool_file.h"
#include "platform/printers/tls_trust.h"
#include "render/pwg_raster.h"
#include "render/release_font_caches.h"
#include "render/render_to_memory.h"
#include "testing/drawn_pages.h"
#include "testing/fixture_streams.h"
#include "testing/page_probes.h"
#include "testing/program_harness.h"
#include "testing/program_launcher.h"

namespace talven::printers {
namespace {

namespace fixtures = render::testing;
using render::EncodePwgRaster;
using render::PixelPage;
using render::PwgType;
using testing::DecodeRaster;
using testing::ExpectInkAsPreviewDraws;
using testing::kFontMap;
using testing::kFrameColumns;
using testing::kLeftEdge;
using testing::kMirelaColumns;
using testing::ProgramRun;
using testing::Rasterise;
using testing::RunProgram;
using testing::ScopedTempDir;

// ---- Parts ----

TEST(IppAddressTest, Forms) {
  // One target that must be accepted, with the parts it splits into. `uri` is the form rebuilt
  // from those parts, so it names the port and path even where the target leaves them out.
  struct Case {
    const char* target;
    bool tls;
    const char* host;
    int port;
    const char* uri;
  };
  const Case cases[] = {
      {"ipp://printer.local/ipp/print", false, "printer.local", 631,
       "ipp://printer.local:631/ipp/print"},
      {"ipps://10.0.0.5:8443/ipp/print/2", true, "10.0.0.5", 8443,
       "ipps://10.0.0.5:8443/ipp/print/2"},
      {"ipp://[::1]:8000/x", false, "::1", 8000, "ipp://[::1]:8000/x"},
      {"ipp://deskjet", false, "deskjet", 631, "ipp://deskjet:631/ipp/print"},
      {"ipp://deskjet/ipp/print?waitjob=false&contimeout=30", false, "deskjet", 631,
       "ipp://deskjet:631/ipp/print"},
      {"ipps://10.0.0.5?snmp=false", true, "10.0.0.5", 631, "ipps://10.0.0.5:631/ipp/print"},
  };
  for (const Case& c : cases) {
    IppAddress address;
    std::string error;
    ASSERT_TRUE(ParseIppAddress(c.target, &address, &error)) << c.target << ": " << error;
    EXPECT_EQ(address.tls, c.tls) << c.target;
    EXPECT_EQ(address.host, c.host) << c.target;
    EXPECT_EQ(address.port, c.port) << c.target;
    EXPECT_EQ(address.uri, c.uri) << c.target;
  }
  // Each of these breaks one rule: a host must be there, a port must be a whole number from 1 to
  // 65535, a bracket must be closed, and a space or a '#' is refused. An unknown option is refused
  // even beside a known one, as `copies` after `waitjob` shows.
  for (const char* bad : {"ipp://", "ipp://:631/x", "ipp://h:0/x", "ipp://h:70000/x", "ipp://h:/x",
                          "ipp://[::1/x", "ipp://h/a b", "ipp://h/x?y",
                          "ipp://h/x?waitjob=false&copies=2", "ipp://h:12a/x", "ipp://h/x#y"}) {
    IppAddress address;
    std::string error;
    EXPECT_FALSE(ParseIppAddress(bad, &address, &error)) << bad;
    // A refusal has to bring a reason, since the caller has nothing else to tell the user.
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(JobFormatTest, ThePrintersLanguageFirstThenPdfThenRaster) {
  // What a printer says it takes, and the choice that must follow. `render` asks for drawn pages;
  // `chosen_dpi` and `type` are compared only when PWG raster is chosen, so their values in the
  // other rows have no effect.
  struct Case {
    std::vector<std::string> formats;
    std::vector<int> dpi;
    std::vector<std::string> types;
    bool render;
    const char* mime;  // null: refused
    int chosen_dpi;
    PwgType type;
  };
  const std::vector<std::string> all = {kPclFormat, kPdfFormat, kPwgFormat};
  // With all three formats offered, `render` alone moves the choice from PCL to PDF. For raster
  // the order of the printer's list does not matter: 300 is taken from {150, 600, 300}, and
  // black_1 although sgray_8 stands before it. Without 300, {150, 200} gives 200 and {600, 1200}
  // gives 600, while 1200 alone is refused.
  const Case cases[] = {
      {all, {300}, {"black_1"}, false, kPclFormat, 0, PwgType::kBlack1},
      {all, {300}, {"black_1"}, true, kPdfFormat, 0, PwgType::kBlack1},
      {{kPwgFormat},
       {150, 600, 300},
       {"sgray_8", "black_1"},
       false,
       kPwgFormat,
       300,
       PwgType::kBlack1},
      {{kPwgFormat}, {150, 200}, {"sgray_8"}, false, kPwgFormat, 200, PwgType::kGrey8},
      {{kPwgFormat}, {600, 1200}, {"sgray_8"}, false, kPwgFormat, 600, PwgType::kGrey8},
      {{kPwgFormat}, {1200}, {"sgray_8"}, false, nullptr, 0, PwgType::kGrey8},
      {{kPwgFormat}, {300}, {"srgb_8"}, false, kPwgFormat, 300, PwgType::kSrgb8},
      {{kPwgFormat}, {300}, {"srgb_16", "adobe-rgb_8"}, false, nullptr, 0, PwgType::kGrey8},
      {{"image/urf", "application/octet-stream"}, {}, {}, false, nullptr, 0, PwgType::kGrey8},
  };
  for (const Case& c : cases) {
    PrinterFacts facts;
    facts.formats = c.formats;
    facts.raster_dpi = c.dpi;
    facts.raster_types = c.types;
    JobFormat format;
    std::string why;
    const bool chosen = ChooseJobFormat(facts, c.render, &format, &why);
    // Stops the test on a wrong answer, because the checks below read `format`, which is only
    // compared after a successful choice.
    ASSERT_EQ(chosen, c.mime != nullptr) << why;
    if (!chosen) {
      EXPECT_NE(why.find("takes"), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(format.mime, c.mime);
    // Resolution and pixel type belong to raster alone; a PCL or PDF job is judged by its MIME
    // type.
    if (format.mime == kPwgFormat) {
      EXPECT_EQ(format.dpi, c.chosen_dpi);
      EXPECT_EQ(format.raster_type, c.type);
    }
  }
}

// What a printer's own list of its URIs says of the path a job would go to.
TEST(PrinterPathTest, APathThePrinterDoesNotListOrThatWantsAPassword) {
  const std::string password =
      "the printer asks for a user name and password, which these programs cannot give";
  // `uris` and `authentication` are parallel lists: entry i of the second is the method for URI i
  // of the first. `tls` picks between ipp and ipps entries with the same path, and an empty
  // `fault` means that nothing speaks against the job.
  struct Case {
    std::vector<std::string> uris;
    std::vector<std::string> authentication;
    const char* resource;
    bool tls;
    std::string fault;
  };
  const std::vector<std::string> both = {"ipp://printer.local:631/ipp/print",
                                         "ipps://printer.local:631/ipp/print"};
  // The method is looked up by path and scheme together. With {"none", "digest"} the plain job to
  // /ipp/print meets "none" and passes, while the TLS job meets "digest" and is refused. With only
  // {"basic"}, the ipps URI at index 1 has no entry, so no fault is reported. requesting-user-name
  // does not count as asking for a password.
  const Case cases[] = {
      {{}, {}, "/", false, ""},  // a printer that lists none says nothing
      {both, {"none", "none"}, "/ipp/print", false, ""},
      {both,
       {"none", "none"},
       "/",
       false,
       "the printer has no print service at / (its print service is at /ipp/print)"},
      {{"ipp://h/ipp/print", "ipp://h/ipp/faxout"},
       {},
       "/ipp/scan",
       false,
       "the printer has no print service at /ipp/scan (its print services are at /ipp/print, "
       "/ipp/faxout)"},
      // CUPS names its queues in any case; a trailing '/' or a query changes nothing.
      {{"ipp://h:631/printers/DeskJet"}, {"requesting-user-name"}, "/printers/deskjet", false, ""},
      {{"ipp://h/ipp/print/?x=1"}, {"none"}, "/ipp/print", false, ""},
      {both, {"basic", "basic"}, "/ipp/print", false, password},
      {both, {"none", "digest"}, "/ipp/print", false, ""},
      {both, {"none", "digest"}, "/ipp/print", true, password},
      // Fewer methods than URIs: nothing known of the URI asked for.
      {both, {"basic"}, "/ipp/print", true, ""},
  };
  for (const Case& c : cases) {
    PrinterFacts facts;
    facts.uris = c.uris;
    facts.authentication = c.authentication;
    EXPECT_EQ(PathFault(facts, c.resource, c.tls), c.fault) << c.resource;
  }
}

TEST(PwgRasterTest, PagesReadBackWithLibcups) {
  // The ruler page in both kinds and at two resolutions, and two pages in one document.
  const std::string stream = fixtures::MirelaStream("12", "");
  // The three pixel types take different paths through the encoder: eight pixels to a byte, one
  // byte to a pixel, and three bytes to a pixel.
  for (const auto& [type, dpi] : {std::pair{PwgType::kBlack1, 300}, std::pair{PwgType::kGrey8, 150},
                                  std::pair{PwgType::kSrgb8, 150}}) {
    render::RenderSummary summary;
    auto pages = render::RenderGrey(stream, render::kLetter,
                                    {{12, {true, 10, 14, 0, "DejaVu Sans"}}}, dpi, &summary);
    // The second page is a copy of the first, so any difference found in it comes from encoding or
    // reading, not from the drawing.
    pages.push_back(pages[0]);
    std::vector<cups_page_header2_t> headers;
    const auto read =
        DecodeRaster(EncodePwgRaster(pages, {dpi, type, "na_letter_8.5x11in"}), &headers);
    // Must hold before read[1] is used below.
    ASSERT_EQ(read.size(), 2u);
    for (const auto& header : headers) {
      EXPECT_EQ(header.HWResolution[0], static_cast<unsigned>(dpi));
      // Page sizes are in points, 72 to the inch, whatever the resolution: 8.5 x 72 = 612 and 11 x
      // 72 = 792.
      EXPECT_EQ(header.PageSize[0], 612u);
      EXPECT_EQ(header.PageSize[1], 792u);
      EXPECT_EQ(header.cupsBitsPerPixel, type == PwgType::kBlack1  ? 1u
                                         : type == PwgType::kGrey8 ? 8u
                                                                   : 24u);
      // The colour space tells the reader which end of the range is ink: a set bit is black in K,
      // while 255 is white in SW. A wrong value here would turn the page into its negative.
      EXPECT_EQ(header.cupsColorSpace, type == PwgType::kBlack1  ? CUPS_CSPACE_K
                                       : type == PwgType::kGrey8 ? CUPS_CSPACE_SW
                                                                 : CUPS_CSPACE_SRGB);
      EXPECT_STREQ(header.cupsPageSizeName, "na_letter_8.5x11in");
      // Both headers carry the count of the whole document, not the number of their own page.
      EXPECT_EQ(header.cupsInteger[0], 2u);  // the total page count
    }
    // The second page is the one compared: it comes out right only if the first was decoded to its
    // exact end.
    ExpectInkAsPreviewDraws(read[1], stream, kMirelaColumns, dpi);
  }
}

TEST(PwgRasterTest, ADocumentKeptInAFileIsTheOneHeldInMemoryAndLeavesNothing) {
  // Three pages drawn on all cores into the file, so that the page count goes into headers
  // written well before the end: the document of the pages drawn one by one.
  const render::FontMap fonts = {{12, {true, 10, 14, 0, "DejaVu Sans"}}};
  const std::string page = fixtures::MirelaStream("12", "");
  const std::string stream = page + page + page;
  const render::PwgPageKind kind{300, PwgType::kBlack1, "na_letter_8.5x11in"};
  render::RenderSummary summary;
  // The reference: all pages drawn first, then encoded in one piece in memory.
  const std::string held =
      EncodePwgRaster(render::RenderGrey(stream, render::kLetter, fonts, 300, &summary), kind);
  ScopedTempDir dir;
  {
    // The inner block ends the spool's life before the folder is looked at for the last time.
    SpoolFile spool;
    ASSERT_TRUE(spool.Open(dir.path().string())) << spool.error();
    std::string error;
    ASSERT_TRUE(render::RenderPwgRaster(stream, render::kLetter, fonts, kind, 0, 20u << 20, spool,
                                        &summary, &error))
        << error << spool.error();
    // Checked before the bytes, since the read below asks for exactly held.size() of them.
    ASSERT_EQ(spool.size(), held.size());
    // Read fills a buffer that the caller owns, so the string needs its full length beforehand.
    std::string kept(held.size(), '\0');
    ASSERT_TRUE(spool.Read(0, kept.data(), kept.size())) << spool.error();
    // Compared inside EXPECT_TRUE: EXPECT_EQ would print both binary documents on a mismatch.
    EXPECT_TRUE(kept == held);
    // Past the end is an error, not bytes of another file.
    char past[2];
    // The read starts on the last byte and asks for two, so one byte exists and one does not. A
    // read that can be met only in part must fail as a whole.
    EXPECT_FALSE(spool.Read(held.size() - 1, past, 2));
    // The spool is still open and holds the document here, yet the folder lists no entry: a
    // program that dies at this point would leave nothing to tidy up.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // A folder that is not there is said, with the system's words, and no page is kept.
  SpoolFile missing;
  const std::string folder = (dir.path() / "gone").string();
  ASSERT_FALSE(missing.Open(folder));
  EXPECT_EQ(missing.error(),
            "the drawn pages could not be kept in " + folder + ": No such file or directory");
  std::string error;
  // The same spool, whose Open failed, is handed to the renderer, which has to give up with its
  // own message. The system's reason stays in the spool's error().
  EXPECT_FALSE(render::RenderPwgRaster(stream, render::kLetter, fonts, kind, 0, 0, missing,
                                       &summary, &error));
  EXPECT_EQ(error, "the pages could not be kept");
}

// Each usable map holds a different font ID, so the ID found after loading tells which of the
// files was read.
TEST(FontSettingsTest, WhereTheMapComesFrom) {
  ScopedTempDir dir;
  dir.WriteFile("good.map", "7 proportional 24 3 DejaVu Serif\n");
  dir.WriteFile("bad.map", "7 proportional\n");
  std::filesystem::create_directories(dir.path() / "xdg/talven");
  dir.WriteFile("xdg/talven/fonts.map", "9 fixed 10 12\n");
  std::filesystem::create_directories(dir.path() / "home/.config/talven");
  dir.WriteFile("home/.config/talven/fonts.map", "11 fixed 10 12\n");
  std::filesystem::create_directories(dir.path() / "system1/talven");
  dir.WriteFile("system1/talven/fonts.map", "13 fixed 10 12\n");
  std::filesystem::create_directories(dir.path() / "system2/talven");
  dir.WriteFile("system2/talven/fonts.map", "14 fixed 10 12\n");
  // A folder that bears the map's name, for the row where the entry exists but cannot be read as a
  // file.
  std::filesystem::create_directories(dir.path() / "system3/talven/fonts.map");
  const std::string d = dir.path().string();
  // This folder is never made, so a row that names it has no system map to find.
  const std::string no_system = d + "/nothing";
  struct Case {
    std::string fonts, xdg, home, system;
    int id;  // the font the map holds; 0: no map; -1: an error
  };
  // The places are tried in the order fonts, xdg, home, system, and the first row has a map in all
  // four, so 7 wins. An empty or relative `xdg` gives way to `home` (11). An absolute `xdg`
  // without a map does not: the fifth row expects 0 although `home` holds font 11.
  const Case cases[] = {
      {d + "/good.map", d + "/xdg", d + "/home", d + "/system1", 7},
      {"", d + "/xdg", d + "/home", d + "/system1", 9},
      {"", "", d + "/home", no_system, 11},
      {"", "relative/xdg", d + "/home", no_system, 11},
      {"", d + "/nothing", d + "/home", no_system, 0},
      // The system's folders, in their order, when the user has no map; relative ones are
      // ignored.
      {"", d + "/nothing", d + "/nothing", d + "/system1", 13},
      {"", d + "/nothing", "", "relative:" + no_system + "::" + d + "/system2:" + d + "/system1",
       14},
      {"", d + "/nothing", "", no_system, 0},
      {d + "/missing.map", "", "", no_system, -1},
      {d + "/bad.map", "", "", no_system, -1},
      {d, "", "", no_system, -1},
      // A map that is there but is not a file is an error, not a reason to look further.
      {"", d + "/nothing", "", d + "/system3:" + d + "/system1", -1},
  };
  for (const Case& c : cases) {
    // New for each row, so that a font loaded by an earlier row cannot satisfy the count below.
    RenderSettings settings;
    std::string error;
    const bool loaded = LoadRenderSettings(
        {c.fonts.c_str(), c.xdg.c_str(), c.home.c_str(), c.system.c_str()}, &settings, &error);
    // Finding no map anywhere (0) is a success; only -1, a map that was named or found but cannot
    // be used, makes the load fail.
    ASSERT_EQ(loaded, c.id >= 0) << c.fonts << " " << c.xdg << " " << c.system << ": " << error;
    if (c.id > 0) {
      EXPECT_EQ(settings.fonts.count(c.id), 1u) << c.fonts << " " << c.xdg << " " << c.system;
    } else if (c.id == 0) {
      // An empty fonts_file is how the settings say that no map was found.
      EXPECT_TRUE(settings.fonts_file.empty());
    } else {
      EXPECT_NE(error.find("font map"), std::string::npos) << error;
    }
  }
}

TEST(FontSettingsTest, AMapLargerThanAnyRealOneIsRefusedUnread) {
  // Comment lines only: read whole, this would be a valid map.
  ScopedTempDir dir;
  std::string comments;
  while (comments.size() <= render::kMostFontMapBytes) comments += "# a comment line\n";
  // The loop stops at the first size above the limit, so with lines of 17 bytes the file is at
  // most 17 bytes too large. It is refused for its size alone.
  dir.WriteFile("huge.map", comments);
  // Half the limit is well inside it. The cut may fall within a line, but what is left of that
  // line still begins with '#' and stays a comment.
  dir.WriteFile("fits.map",
                "5 proportional 30\n" + comments.substr(0, render::kMostFontMapBytes / 2));
  RenderSettings settings;
  std::string error;
  const std::string huge = (dir.path() / "huge.map").string();
  EXPECT_FALSE(LoadRenderSettings({.talven_fonts = huge.c_str()}, &settings, &error));
  EXPECT_EQ(error, "the font map " + huge + " is larger than 1 MiB");
  const std::string fits = (dir.path() / "fits.map").string();
  ASSERT_TRUE(LoadRenderSettings({.talven_fonts = fits.c_str()}, &settings, &error)) << error;
  // The one font stands on the first line, before all the comments.
  EXPECT_EQ(settings.fonts.count(5), 1u);
}

TEST(FontSettingsTest, TheShippedMapIsValid) {
  RenderSettings settings;
  std::string error;
  // Loads the map that comes with the programs, so a slip in editing that file fails here. at()
  // below throws when an ID is gone, which fails the test as well.
  ASSERT_TRUE(LoadRenderSettings({.talven_fonts = kFontMap.c_str()}, &settings, &error)) << error;
  EXPECT_EQ(settings.fonts.at(5).points, 30);
  EXPECT_EQ(settings.fonts.at(6).points, 24);
  EXPECT_EQ(settings.fonts.at(8).points, 6);
}

// ---- The paper ----

TEST(PaperTest, TheUsersPaperAsPaperconfReadsIt) {
  ScopedTempDir dir;
  // The name comes after a comment and a blank line, and is indented: the reader has to pass over
  // all three to find a4.
  dir.WriteFile("system", "# the system's paper\n\n  a4\n");
  dir.WriteFile("mine", "Letter\n");
  dir.WriteFile("comments", "# nothing\n");
  const std::string system = (dir.path() / "system").string();
  const std::string mine = (dir.path() / "mine").string();
  const std::string comments = (dir.path() / "comments").string();
  // The places a paper can come from, in falling priority, then the expected choice. `locale_mm`
  // is width and height in millimetres, {0, 0} when the locale names no paper; `source` is the
  // place that decided.
  struct Case {
    const char* papersize;
    const char* paperconf;
    std::string file;
    std::pair<int, int> locale_mm;
    const char* name;
    std::string source;
    bool noted;  // a size that is not drawn
  };
  // An empty PAPERSIZE counts as unset, so the third row goes on to the file `mine`. A known size
  // that is not drawn ends the search instead: legal gives letter with a note, although the
  // system's file says a4. A file with comments only is passed over, and 210 x 297 mm from the
  // locale gives a4. The 148 x 210 mm row gives letter, with a note.
  const Case cases[] = {
      {"A4", mine.c_str(), system, {216, 279}, "a4", "PAPERSIZE", false},
      {"legal", nullptr, system, {0, 0}, "letter", "PAPERSIZE", true},
      {"", mine.c_str(), system, {210, 297}, "letter", mine, false},
      {nullptr, nullptr, system, {216, 279}, "a4", system, false},
      {nullptr, nullptr, comments, {210, 297}, "a4", "LC_PAPER", false},
      {nullptr, nullptr, "/no/such/file", {216, 279}, "letter", "LC_PAPER", false},
      {nullptr, nullptr, "/no/such/file", {148, 210}, "letter", "LC_PAPER", true},
      {nullptr, nullptr, "/no/such/file", {0, 0}, "letter", "", false},
  };
  for (const Case& c : cases) {
    const PaperChoice choice =
        ChooseUserPaper(c.papersize, c.paperconf, c.file.c_str(), c.locale_mm);
    EXPECT_EQ(choice.name, c.name) << c.file << " " << choice.source;
    EXPECT_EQ(choice.source, c.source) << c.file;
    // A note is wanted exactly when the size asked for was replaced; letter chosen for want of any
    // answer brings none.
    EXPECT_EQ(!choice.note.empty(), c.noted) << choice.note;
  }
}

TEST(PaperTest, APrintersPaperAndMargins) {
  PaperChoice a4;
  a4.name = "a4";
  PaperChoice letter;
  EXPECT_EQ(PrinterPaper(a4, "na_letter_8.5x11in", {"na_letter_8.5x11in", "iso_a4_210x297mm"}),
            "a4");  // loaded: the user's
  // A4 is not among the loaded papers here, so the printer's default is used against the user's
  // wish.
  EXPECT_EQ(PrinterPaper(a4, "na_letter_8.5x11in", {"na_letter_8.5x11in"}), "letter");
  EXPECT_EQ(PrinterPaper(letter, "iso_a4_210x297mm", {}), "a4");
  // The printer's default is legal, which is not drawn, and it lists nothing as loaded: the user's
  // a4 stands.
  EXPECT_EQ(PrinterPaper(a4, "na_legal_8.5x14in", {}), "a4");
  EXPECT_EQ(MediaName("a4"), "iso_a4_210x297mm");

  // Starts as true, so that the false expected after the first call proves that WithMargins writes
  // it in both outcomes.
  bool wider = true;
  // 1/4 inch at each side is the DeskJet's own strip on letter; half an inch at the top is not.
  const render::Paper same = WithMargins(render::kLetter, {-1, 635, 635, 635}, &wider);
  EXPECT_FALSE(wider);
  // The -1 at the top means that the printer gave no margin there, and the paper keeps its own.
  EXPECT_EQ(same.unprintable_top, render::kLetter.unprintable_top);
  const render::Paper within = WithMargins(render::kLetter, {1270, 0, 635, -1}, &wider);
  EXPECT_TRUE(wider);
  // Margins come in hundredths of a millimetre and go out in dots, 300 to the inch: 1270 is 12.7
  // mm, half an inch, which makes 150 dots.
  EXPECT_DOUBLE_EQ(within.unprintable_top, 150);
  // Margins can only widen the strip: the bottom is not narrowed below what the paper already has.
  EXPECT_EQ(within.unprintable_bottom, render::kLetter.unprintable_bottom);
}

// ---- The certificates of ipps:// printers ----

TEST(TrustTest, TheFirstCertificateIsKeptAndAnotherOneRefused) {
  // Three bytes fill one base64 group exactly, so "Man" becomes TWFu without padding.
  EXPECT_EQ(CertificatePem("Man"),
            "-----BEGIN CERTIFICATE-----\nTWFu\n-----END CERTIFICATE-----\n");
  // The BEGIN line is 27 characters and a newline, so the encoded text starts at index 28. Two
  // bytes left over need one '=', a single byte needs two.
  EXPECT_EQ(CertificatePem("Ma").substr(28, 4), "TWE=");
  EXPECT_EQ(CertificatePem("M").substr(28, 4), "TQ==");
  // An absolute state folder is used as it is. A relative one is ignored in favour of .local/state
  // in the home folder, and with neither the result is empty: there is no place to keep
  // certificates.
  EXPECT_EQ(TrustFolder("/state", "/home/ann"), "/state/talven/printers");
  EXPECT_EQ(TrustFolder("relative", "/home/ann"), "/home/ann/.local/state/talven/printers");
  EXPECT_EQ(TrustFolder(nullptr, nullptr), "");

  ScopedTempDir dir;
  const std::string folder = (dir.path() / "state/talven/printers").string();
  // 300 bytes become 400 base64 characters, more than fit on one PEM line, so the stored file has
  // a body of several lines.
  const std::string first(300, '\x30');
  std::string file;
  std::string error;
  // Nothing of this folder exists yet, so the first use has to create the parents along with the
  // file.
  EXPECT_EQ(CheckPrinterCertificate(folder, "fe80::1%eth0", 631, first, &file, &error),
            Trust::kFirstUse)
      << error;
  // The name is made of host and port, with ':' and '%' turned into '_': fe80::1%eth0 and 631 give
  // fe80__1_eth0_631.pem.
  EXPECT_EQ(file, folder + "/fe80__1_eth0_631.pem");
  EXPECT_EQ(testing::ReadAll(file), CertificatePem(first));
  // The same bytes are recognised from the file that the first call wrote.
  EXPECT_EQ(CheckPrinterCertificate(folder, "fe80::1%eth0", 631, first, &file, &error),
            Trust::kKnown);
  // A single byte more is enough to count as another certificate.
  EXPECT_EQ(CheckPrinterCertificate(folder, "fe80::1%eth0", 631, first + "x", &file, &error),
            Trust::kChanged);
  // Another port has a file of its own, so the bytes refused for 631 are a first use for 8631.
  EXPECT_EQ(CheckPrinterCertificate(folder, "fe80::1%eth0", 8631, first + "x", &file, &error),
            Trust::kFirstUse);

  // A folder that cannot be made keeps nothing, and says why.
  dir.WriteFile("plain", "");
  // "plain" is a file, so no folder can be made beneath it. The result differs from kFirstUse,
  // which lets the caller say that the certificate was not kept.
  EXPECT_EQ(CheckPrinterCertificate((dir.path() / "plain/printers").string(), "h", 631, first,
                                    &file, &error),
            Trust::kUnsaved);
  EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

// ---- pdf:FILE ----

TEST(PdfFileTest, TheUsersPaperAndWhatFallsOutsideThePrintableArea) {
  // KOVIN2's return address begins above the DeskJet's printable area: the run says what the
  // preview says of the same bytes, page by page.
  ScopedTempDir dir;
  // One set of answers serves every KOVIN2 run here, so the stream that the preview reads and the
  // stream that is drawn into the PDF are the same.
  const std::string keys = "9\n2\n5\nA\nB\nC\n\n\n\n\n\n\nD\nE\n\n\n\n\nY\n\n";
  ASSERT_EQ(testing::RunWithPrinter("KOVIN2", "envelope.prn", keys, dir).status, 0);
  const std::string preview_command = "cd '" + dir.path().string() +
                                      "' && '" TALVEN_BIN_DIR "/talven-preview' envelope.prn -o " +
                                      "preview.pdf --fonts '" + kFontMap + "' > preview.txt 2>&1";
  ASSERT_EQ(std::system(preview_command.c_str()), 0) << dir.ReadFile("preview.txt");
  std::string expected;
  std::string page;
  std::istringstream preview(dir.ReadFile("preview.txt"));
  // Turns the preview's report into the lines the program itself must write. A "page N:" line sets
  // the page, and each line indented by two spaces is a remark on it: "page 1: ..." followed by "
  // X" gives "KOVIN2: pdf:envelope.pdf: page 1: X".
  for (std::string line; std::getline(preview, line);) {
    if (line.rfind("page ", 0) == 0) page = line.substr(0, line.find(':'));
    if (line.rfind("  ", 0) == 0)
      expected += "KOVIN2: pdf:envelope.pdf: " + page + ": " + line.substr(2) + "\n";
  }
  // Without at least one remark `expected` would be empty, and the comparison of beginnings below
  // would pass whatever the program wrote.
  ASSERT_NE(expected.find("page 1: "), std::string::npos) << dir.ReadFile("preview.txt");
  for (const char* paper : {"letter", "A4"}) {
    const ProgramRun run = RunProgram("KOVIN2", keys, "pdf:envelope.pdf", dir, kFontMap,
                                      {std::string("PAPERSIZE=") + paper});
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the beginning is compared, so further messages may follow the remarks. They are the
    // same for both papers.
    EXPECT_EQ(run.err.substr(0, expected.size()), expected) << paper;
    const auto pages = Rasterise(dir.path() / "envelope.pdf");  // the first page
    ASSERT_EQ(pages.size(), 1u);
    // The page is rasterised at 300 dots to the inch: letter is 8.5 x 300 = 2550 by 11 x 300 =
    // 3300, and A4 is 210 / 25.4 x 300 = 2480 by 297 / 25.4 x 300 = 3508, rounded.
    EXPECT_EQ(pages[0].width, paper[0] == 'A' ? 2480 : 2550) << paper;
    EXPECT_EQ(pages[0].height, paper[0] == 'A' ? 3508 : 3300) << paper;
  }
  // The system's paper when PAPERSIZE says none; a size that is not drawn is named.
  dir.WriteFile("papersize", "# here\na4\n");
  // PAPERCONF is a relative name here, found because the program runs in the test's folder.
  const ProgramRun system = RunProgram("BOXFRAME", "", "pdf:frame.pdf", dir, kFontMap,
                                       {"PAPERSIZE=", "PAPERCONF=papersize"});
  ASSERT_EQ(system.status, 0) << system.err;
  EXPECT_EQ(Rasterise(dir.path() / "frame.pdf").at(0).height, 3508);
  // Else the locale's paper: A4 in Germany; the C locale says none, which is letter.
  const std::string locale_build = "localedef -i de_DE -f UTF-8 '" +
                                   (dir.path() / "de_DE.UTF-8").string() + "' > /dev/null 2>&1";
  // Where localedef is absent or cannot build the locale, this part is passed over and the test
  // goes on.
  if (std::system(locale_build.c_str()) == 0) {
    for (const auto& [locale, height] : {std::pair{"de_DE.UTF-8", 3508}, {"C.UTF-8", 3300}}) {
      // Every stronger source has to be silenced for the locale to decide: PAPERSIZE is empty,
      // PAPERCONF names no file, and LC_ALL is emptied because it would override LC_PAPER.
      // LOCPATH=. leads to the locale just built.
      const ProgramRun run = RunProgram("BOXFRAME", "", "pdf:frame.pdf", dir, kFontMap,
                                        {"PAPERSIZE=", "PAPERCONF=/no/such/file", "LOCPATH=.",
                                         "LC_ALL=", "LC_PAPER=" + std::string(locale)});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(Rasterise(dir.path() / "frame.pdf").at(0).height, height) << locale;
    }
  }
  const ProgramRun legal =
      RunProgram("BOXFRAME", "", "pdf:frame.pdf", dir, kFontMap, {"PAPERSIZE=legal"});
  ASSERT_EQ(legal.status, 0) << legal.err;
  EXPECT_NE(legal.err.find("pdf:frame.pdf: the paper legal (PAPERSIZE) is not one these programs "
                           "draw (letter, A4): the pages are drawn on letter"),
            std::string::npos)
      << legal.err;
}

// ---- pdf:FILE ----

// A first label as a new user prints it: no FNUM, title font 5, closing font 0.
constexpr char kFirstLabel[] = "5\r0\r1\r3\r\rABC\r1\r\rq\r";

// The preview of a printed stream and the pdf: printer draw the same page, with the font map
// found at each of its places: the setting, the user's folder, the system's folders.
TEST(PdfFileTest, ThePreviewDrawsWhatPdfPrintsWithTheMapFromEachPlace) {
  ScopedTempDir dir;
  // The raw stream is printed once; the preview draws this same file in every round below.
  ASSERT_EQ(RunProgram("VELDRA5", kFirstLabel, "label.prn", dir).status, 0);
  const std::string d = dir.path().string();
  for (const char* folder : {"user/talven", "system/talven"}) {
    std::filesystem::create_directories(dir.path() / folder);
  }
  // The three maps describe font 5 differently, so the title's look betrays which of them was
  // used.
  dir.WriteFile("named.map", "5 proportional 30 3 DejaVu Serif\n0 fixed 10 12\n");
  dir.WriteFile("user/talven/fonts.map", "5 proportional 30 3 DejaVu Sans\n0 fixed 10 12\n");
  dir.WriteFile("system/talven/fonts.map", "5 fixed 5 30 0 DejaVu Sans Mono\n0 fixed 10 12\n");
  // Each row takes away the place that won in the row before and leaves the weaker ones filled.
  // The first has all three maps, so the setting must beat two others; the last has only the
  // system's, behind a folder that does not exist.
  const struct {
    std::string place, fonts, user, system;
  } places[] = {
      {"TALVEN_FONTS", d + "/named.map", d + "/user", d + "/system"},
      {"XDG_CONFIG_HOME", "", d + "/user", d + "/system"},
      {"XDG_CONFIG_DIRS", "", d + "/nothing", d + "/nothing:" + d + "/system"},
  };
  std::vector<std::vector<uint8_t>> drawn;
  for (const auto& place : places) {
    const testing::Environment settings = {"HOME=" + d, "XDG_CONFIG_HOME=" + place.user,
                                           "XDG_CONFIG_DIRS=" + place.system};
    std::filesystem::remove(dir.path() / "FNUM");  // each run is a first start
    const ProgramRun printed =
        RunProgram("VELDRA5", kFirstLabel, "pdf:printed.pdf", dir, place.fonts, settings);
    ASSERT_EQ(printed.status, 0) << place.place << ": " << printed.err;
    EXPECT_EQ(printed.err, "") << place.place;  // the map knows fonts 5 and 0
    testing::Environment preview_settings = settings;
    // The program gets its map through an argument of RunProgram, but the preview is launched
    // directly and needs the variable spelled out. It is passed even when empty, so that both see
    // the same settings.
    preview_settings.push_back("TALVEN_FONTS=" + place.fonts);
    const testing::ExecutableRun preview =
        testing::RunProgram({.program = "talven-preview",
                             .arguments = {"label.prn", "-o", "preview.pdf"},
                             .directory = dir.path(),
                             .environment = preview_settings});
    ASSERT_EQ(preview.status, 0) << preview.err;
    EXPECT_EQ(preview.err.find("font ID"), std::string::npos) << place.place;
    const auto pdf_pages = Rasterise(dir.path() / "printed.pdf");
    const auto preview_pages = Rasterise(dir.path() / "preview.pdf");
    ASSERT_EQ(pdf_pages.size(), 1u) << place.place;
    ASSERT_EQ(preview_pages.size(), 1u) << place.place;
    // The pages must agree in every pixel, not only in where the ink lies.
    EXPECT_TRUE(pdf_pages[0].grey == preview_pages[0].grey) << place.place;
    drawn.push_back(pdf_pages[0].grey);
  }
  // Each place's map was the one used: the three titles differ.
  EXPECT_FALSE(drawn[0] == drawn[1]);
  // All three pairs are compared, because the first differing from the second and the second from
  // the third does not rule out that the first equals the third.
  EXPECT_FALSE(drawn[1] == drawn[2]);
  EXPECT_FALSE(drawn[0] == drawn[2]);
}

TEST(PdfFileTest, TheRulerAsThePreviewDrawsIt) {
  ScopedTempDir dir;
  // The second answer is left empty and means font 0 for the closing, as the stream compared below
  // spells out.
  const ProgramRun run = RunProgram("MIRELA", "12\n\n", "pdf:ruler.pdf", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // the shipped map knows fonts 12 and 0
  const auto pages = Rasterise(dir.path() / "ruler.pdf");
  ASSERT_EQ(pages.size(), 1u);
  ExpectInkAsPreviewDraws(pages[0], fixtures::MirelaStream("12", "0"), kMirelaColumns);
  // Counts the separate stretches of ink met going down one column of pixels, 15 to the right of
  // the left edge. Two marks that run together, or one that is lost, change the number.
  EXPECT_EQ(fixtures::InkRunsDown(pages[0], kLeftEdge + 15, 0, pages[0].height).size(), 291u);
}

TEST(PdfFileTest, ReplacedOnlyWhenComplete) {
  ScopedTempDir dir;
  dir.WriteFile("kept.pdf", "old");
  // A mode without any rights for others, which a newly made file would not usually have, so
  // finding it again below shows that it was carried over.
  chmod((dir.path() / "kept.pdf").c_str(), 0640);
  // The target is relative, so it has to be resolved from the link's own folder.
  std::filesystem::create_symlink("kept.pdf", dir.path() / "link.pdf");

  // Nothing on paper: the file stays and the run says so.
  ProgramRun run = RunProgram("FONTPICK", "5\n", "pdf:link.pdf", dir);
  // A run that prints nothing is no failure; it only leaves a message.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("no page"), std::string::npos) << run.err;
  EXPECT_EQ(dir.ReadFile("kept.pdf"), "old");

  // A frame through the link: the file it points to is replaced and keeps its mode; no
  // temporary is left.
  run = RunProgram("BOXFRAME", "", "pdf:link.pdf", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  // Renaming a finished file onto the link's own name would have put a plain file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.pdf"));
  EXPECT_EQ(dir.ReadFile("kept.pdf").substr(0, 5), "%PDF-");
  struct stat st;
  ASSERT_EQ(stat((dir.path() / "kept.pdf").c_str(), &st), 0);
  // The mask removes the file type bits that st_mode also holds, leaving the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  const auto pages = Rasterise(dir.path() / "kept.pdf");
  ASSERT_EQ(pages.size(), 1u);
  ExpectInkAsPreviewDraws(pages[0], fixtures::BoxframeStream(), kFrameColumns);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST(PdfFileTest, AFolderThatCannotTakeItIsAnIoErrorAtTheFirstStatement) {
  ScopedTempDir dir;
  // The folder is missing, which is noticed when the program first prints, not when the finished
  // document is written at the end.
  const ProgramRun run = RunProgram("BOXFRAME", "", "pdf:no/such/folder/frame.pdf", dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write in no/such/folder"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing was printed"), std::string::npos) << run.err;
  // The error number goes to standard output, among the program's own lines, while the explanation
  // goes to standard error.
  EXPECT_NE(run.out.find("Error 57"), std::string::npos) << run.out;
}

TEST(PdfFileTest, AProgramWithoutItsDrawingModuleSaysSoAtTheFirstStatement) {
  // A program copied away from the suite's folders finds no ../lib/talven/talven_render.so.
  ScopedTempDir dir;
  std::filesystem::create_directories(dir.path() / "bin");
  // Only the executable is copied. It looks for the module relative to its own place, which is now
  // the test's folder, where no lib exists.
  std::filesystem::copy_file(TALVEN_BIN_DIR "/BOXFRAME", dir.path() / "bin/BOXFRAME");
  const testing::ExecutableRun run =
      testing::RunProgram({.program = (dir.path() / "bin/BOXFRAME").string(),
                           .directory = dir.path(),
                           .environment = {"TALVEN_PRINTER=pdf:frame.pdf"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error 57"), std::string::npos);
  EXPECT_NE(run.err.find("pdf:frame.pdf: the drawing module could not be loaded"),
            std::string::npos)
      << run.err;
  // ReadFile answers "<missing>" for a file that is not there: the failed run must not leave even
  // an empty PDF.
  EXPECT_EQ(dir.ReadFile("frame.pdf"), "<missing>");
}

TEST(PdfFileTest, AFifoInPlaceOfTheDrawingModuleIsRefusedAtOnce) {
  ScopedTempDir dir;
  std::filesystem::create_directories(dir.path() / "bin");
  std::filesystem::create_directories(dir.path() / "lib/talven");
  std::filesystem::copy_file(TALVEN_BIN_DIR "/BOXFRAME", dir.path() / "bin/BOXFRAME");
  // Opening a FIFO to read waits until someone opens it to write, and nobody does here. The kind
  // of file therefore has to be looked at before the module is opened.
  ASSERT_EQ(mkfifo((dir.path() / "lib/talven/talven_render.so").c_str(), 0600), 0);
  // Loaded, the FIFO would hold the program for ever: the launcher's patience only ends a
  // failed test.
  const testing::ExecutableRun run =
      testing::RunProgram({.program = (dir.path() / "bin/BOXFRAME").string(),
                           .directory = dir.path(),
                           .environment = {"TALVEN_PRINTER=pdf:frame.pdf"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Error 57"), std::string::npos);
  EXPECT_NE(run.err.find("lib/talven/talven_render.so is not a regular file"), std::string::npos)
      << run.err;
}

TEST(PdfFileTest, UnknownFontsAndABadMapAreNamed) {
  ScopedTempDir dir;
  dir.WriteFile("empty.map", "# no fonts\n");
  ProgramRun run =
      RunProgram("MIRELA", "14\n3\n", "pdf:ruler.pdf", dir, (dir.path() / "empty.map").string());
  // A map without fonts is still a valid map: the pages are drawn, and each font that it lacks is
  // named.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(
      run.err.find("font ID 14 is not in the font map " + (dir.path() / "empty.map").string()),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("font ID 3 is not"), std::string::npos) << run.err;

  // The second word has to be a known kind of font, such as fixed or proportional; "sideways" is
  // neither, so the line cannot be read.
  dir.WriteFile("bad.map", "12 sideways 10\n");
  run = RunProgram("MIRELA", "12\n\n", "pdf:ruler2.pdf", dir, (dir.path() / "bad.map").string());
  // An unusable map ends with status 2, unlike the 1 of a printer that fails at the first
  // statement, and no PDF is begun.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("line 1"), std::string::npos) << run.err;
  EXPECT_EQ(dir.ReadFile("ruler2.pdf"), "<missing>");
}

}  // namespace
}  // namespace talven::printers
