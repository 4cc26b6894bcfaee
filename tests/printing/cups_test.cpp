/*
 * Runs the printing path against scripts that stand in for lpoptions and lp, and checks the
 * commands, their arguments and the errors that come back. The fixture puts its script directory
 * first on PATH, the scripts write what they saw to a record directory, and the tests read those
 * records afterwards. A separate spool directory takes the temporary PDF, so a test can see that
 * nothing is left behind. Both scripts append to one journal, which gives the order they ran in.
 */
#include <sys/stat.h>

#include <regex>

#include <gtest/gtest.h>

#include "printing/cups.hpp"
#include "printing/do_print.hpp"
#include "printing_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace tankwright::printing {
namespace {

using namespace std::chrono_literals;

// Stand-in lpoptions and lp, first on PATH, that record their arguments, the
// file they were given and its mode in the record directory.
class Cups : public ::testing::Test {
 public:
  Cups() : path_("PATH", bin_.path().string() + ":" + std::getenv("PATH")) {
    lpoptions("");
    lp("");
    options_.tempDir = spool_.path().string();
  }

  // The body passed in runs last, so its exit status is the script's, and the records exist even
  // when it fails or hangs. Arguments are written one per line and overwritten by each run, while
  // the journal grows.
  void lpoptions(const std::string& then) {
    test::writeScript(bin_.path() / "lpoptions", "printf '%s\\n' \"$@\" > " + record("lpoptions.args") +
                                                     "\necho lpoptions >> " + record("journal") + "\n" + then);
  }

  // The empty loop leaves the last argument, the file to print, in $last. The script copies it and
  // reads its mode while lp runs, because the file is gone once printing returns.
  void lp(const std::string& then) {
    test::writeScript(bin_.path() / "lp", "printf '%s\\n' \"$@\" > " + record("lp.args") +
                                              "\nfor last in \"$@\"; do :; done\n"
                                              "cp \"$last\" " +
                                              record("lp.pdf") + "\nstat -c %a \"$last\" > " + record("lp.mode") +
                                              "\necho lp >> " + record("journal") + "\n" + then);
  }

  std::string record(const std::string& name) const { return (records_.path() / name).string(); }
  std::string recorded(const std::string& name) const { return test::readFile(records_.path() / name); }
  bool ran(const std::string& name) const { return std::filesystem::exists(records_.path() / name); }
  bool spoolEmpty() const { return std::filesystem::is_empty(spool_.path()); }

  // Must stay ahead of path_, whose initializer reads bin_: members are built in the order they
  // are declared.
  tankwright::test::TempDir bin_, records_, spool_;
  test::ScopedEnv path_;
  CupsOptions options_;
};

// The media name keeps the label's 100x160 in both orientations; only the page turns. 160 mm × 72
// / 25.4 is 453.543 pt and 100 mm is 283.465 pt.
TEST_F(Cups, SetsThePageSizeThenQueuesTheLabel) {
  const struct {
    std::string_view name;
    std::string_view orientation;
    std::string_view pageSize;
  } cases[] = {
      {"tank_label_mod", "landscape", "453.543 x 283.465 pts"},
      {"tank_label_owner", "landscape", "453.543 x 283.465 pts"},
      {"analyze_label", "portrait", "283.465 x 453.543 pts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(doPrint(test::examplePayload(std::string(c.name)), options_));
    EXPECT_EQ(recorded("journal"), "lpoptions\nlp\n");
    EXPECT_EQ(recorded("lpoptions.args"), "-d\nLabelPDF\n-o\nPageSize=Custom.100x160mm\n");

    const std::string lpArgs = recorded("lp.args");
    // regex_match has to cover the whole record, so an extra or missing argument fails too. Only
    // the varying part of the file name is left open.
    const std::regex expected("-d\nLabelPDF\n-o\nmedia=Custom.100x160mm\n-o\n" + std::string(c.orientation) +
                              "\n-t\nTankwright Print\n" + spool_.path().string() + "/tankwright_print_[^/\n]+\\.pdf\n");
    EXPECT_TRUE(std::regex_match(lpArgs, expected)) << lpArgs;
    EXPECT_EQ(recorded("lp.mode"), "600\n");
    const std::string info = test::runTool("pdfinfo", {record("lp.pdf")});
    EXPECT_NE(info.find(c.pageSize), std::string::npos) << info;
    EXPECT_TRUE(spoolEmpty());
    // The journal is only appended to, so the next case would find this one's lines in it.
    std::filesystem::remove(record("journal"));
  }
}

// With one line per argument, the record shows that the blanks, ";" and "$HOME" arrived unsplit
// and unexpanded, and that the leading dashes stay part of the value after -d.
TEST_F(Cups, PrinterNameIsTrimmedAndStaysOneArgument) {
  ASSERT_TRUE(printCUPS("%PDF-1.3 bytes", " \t--Label Printer; rm x $HOME \n", "L", 62, 29, options_));
  EXPECT_EQ(recorded("lpoptions.args"), "-d\n--Label Printer; rm x $HOME\n-o\nPageSize=Custom.62x29mm\n");
  EXPECT_TRUE(recorded("lp.args").starts_with("-d\n--Label Printer; rm x $HOME\n-o\nmedia=Custom.62x29mm\n-o\nlandscape\n"));
  EXPECT_EQ(recorded("lp.pdf"), "%PDF-1.3 bytes");
}

// The size goes into the media name as it comes: -5 and 0 are neither refused nor replaced.
TEST_F(Cups, MediaNamesTheLabelAsConfigured) {
  ASSERT_TRUE(printCUPS("%PDF", "LabelPDF", "P", -5, 0, options_));
  EXPECT_EQ(recorded("lpoptions.args"), "-d\nLabelPDF\n-o\nPageSize=Custom.-5x0mm\n");
  EXPECT_TRUE(recorded("lp.args").starts_with("-d\nLabelPDF\n-o\nmedia=Custom.-5x0mm\n-o\nportrait\n"));
}

// The journal tells how far each case got: without a printer name nothing runs, and a failing
// lpoptions stops the job before lp.
TEST_F(Cups, FailuresNameTheCommandAndKeepItsOutput) {
  const struct {
    std::string_view what;
    std::function<void(Cups&)> setUp;
    std::string error;
    std::string_view journal;
  } cases[] = {
      {"no printer", [](Cups&) {}, "printing failed: printer name is required", ""},
      {"lpoptions fails",
       [](Cups& t) { t.lpoptions("echo 'lpoptions: Unable to set'; echo 'The printer does not exist.' >&2; exit 1"); },
       "printing failed: lpoptions command failed: exit status 1 (output: lpoptions: Unable to set\nThe printer "
       "does not exist.\n)",
       "lpoptions\n"},
      {"lp fails", [](Cups& t) { t.lp("echo 'lp: Error - The printer or class does not exist.' >&2; exit 2"); },
       "printing failed: lp command failed: exit status 2 (output: lp: Error - The printer or class does not "
       "exist.\n)",
       "lpoptions\nlp\n"},
      {"lp is stuck",
       [](Cups& t) {
         // The script's line is written before the sleep, so the error must keep what was gathered
         // up to the 300 ms limit.
         t.options_.timeLimit = 300ms;
         t.lp("echo 'lp: waiting for printer'; sleep 300");
       },
       "printing failed: lp command failed: timed out after 300ms (output: lp: waiting for printer\n)",
       "lpoptions\nlp\n"},
      {"lp is missing", [](Cups& t) { t.options_.lp = "tw-missing-lp"; },
       "printing failed: lp command failed: cannot run tw-missing-lp: No such file or directory (output: )",
       "lpoptions\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(record("journal"));
    lpoptions("");
    lp("");
    // The cases share one fixture. Without this reset the short time limit of the stuck case would
    // carry over to the next one.
    options_ = CupsOptions();
    options_.tempDir = spool_.path().string();
    c.setUp(*this);
    auto payload = test::examplePayload("tank_label_mod");
    if (c.what == "no printer") payload.MetaData.Printer = " \t ";
    const auto printed = doPrint(payload, options_);
    ASSERT_FALSE(printed);
    EXPECT_EQ(printed.error().message(), c.error);
    // When no command ran there is no journal file to read.
    EXPECT_EQ(ran("journal") ? recorded("journal") : "", c.journal);
    EXPECT_TRUE(spoolEmpty()) << "the PDF file is removed on every way out";
  }
}

TEST_F(Cups, TempFileGoesToTmpdirUnlessTold) {
  tankwright::test::TempDir elsewhere;
  test::ScopedEnv tmpdir("TMPDIR", elsewhere.path().string());
  ASSERT_TRUE(printCUPS("%PDF", "LabelPDF", "L", 100, 160, CupsOptions()));
  EXPECT_NE(recorded("lp.args").find("\n" + elsewhere.path().string() + "/tankwright_print_"), std::string::npos)
      << recorded("lp.args");
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));

  // TMPDIR still names a usable directory here, so the error shows that tempDir wins and that
  // nothing falls back to TMPDIR.
  options_.tempDir = "/nonexistent/spool";
  const auto printed = printCUPS("%PDF", "LabelPDF", "L", 100, 160, options_);
  ASSERT_FALSE(printed);
  EXPECT_EQ(printed.error().message(),
            "failed to create temp file: open /nonexistent/spool/tankwright_print_*.pdf: No such file or directory");
}

}  // namespace
}  // namespace tankwright::printing
