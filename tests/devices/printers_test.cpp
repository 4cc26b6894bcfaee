#include "devices/printers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devices/stand_in_lpstat.hpp"

namespace tankwright::devices {
namespace {

using test::LpstatAnswer;
using ::testing::ElementsAre;
using namespace std::string_literals;

constexpr auto shortLimit = std::chrono::milliseconds(300);

class PrintersTest : public ::testing::Test {
 protected:
  std::vector<std::string> list() const { return ListPrinters({.dev = "/dev", .lpstat_limit = shortLimit}); }

  // Replaces the search path before the test body starts, so an lpstat installed on the machine is
  // out of reach. Until answer() is called there is no lpstat at all.
  test::StandInLpstat lpstat;
};

TEST_F(PrintersTest, AcceptingPrintersComeSortedAfterTheEmptyEntry) {
  lpstat.answer(LpstatAnswer::prints("Zebra accepting requests since Mon 01 Jan 2024 10:00:00 CET\n"
                                     "Brother accepting requests since Mon 01 Jan 2024 10:00:00 CET\n"),
                {});
  EXPECT_THAT(list(), ElementsAre("", "Brother", "Zebra"));
  // Names from -a are enough; -p is not asked.
  EXPECT_THAT(lpstat.calls(), ElementsAre("-a"));
}

TEST_F(PrintersTest, ComplaintsOnStandardErrorAreNoPrinterNames) {
  auto accepting = LpstatAnswer::prints("Zebra accepting requests since Mon 01 Jan 2024 10:00:00 CET\n");
  // The first word of a line is taken as a name, so if the two streams were mixed "lpstat:" would
  // turn up in the list.
  accepting.complaint = "lpstat: Bad file descriptor\n";
  lpstat.answer(accepting, {});
  EXPECT_THAT(list(), ElementsAre("", "Zebra"));
}

TEST_F(PrintersTest, FallsBackToThePrinterListing) {
  const auto printerLine = LpstatAnswer::prints("printer Zebra is idle.  enabled since Mon 01 Jan 2024\n");
  struct Case {
    const char* name;
    LpstatAnswer accepting;
  };
  // The bytes c2 a0 are a non-breaking space, which counts as white space here. Output from a run
  // with a non-zero status is dropped even when it reads well.
  for (const auto& c : {Case{"empty output", {}}, Case{"white space only", LpstatAnswer::prints(" \n\t\r\n\xc2\xa0\n")},
                        Case{"failure", LpstatAnswer::prints("Zebra accepting requests\n", 1)},
                        Case{"hanging", LpstatAnswer::hangs()}}) {
    // Hides the fixture's folder for this case and puts it back at the end of the loop body, so
    // calls() holds the runs of this case alone.
    test::StandInLpstat fresh;
    fresh.answer(c.accepting, printerLine);
    EXPECT_THAT(list(), ElementsAre("", "Zebra")) << c.name;
    // Zebra is also in the dropped output of the failing case, so it is the noted -p that proves
    // the second run.
    EXPECT_THAT(fresh.calls(), ElementsAre("-a", "-p")) << c.name;
  }
}

TEST_F(PrintersTest, BlankPrinterListingAfterBlankAcceptingListingIsNoPrinters) {
  lpstat.answer(LpstatAnswer::prints("\n"), LpstatAnswer::prints("  \n"));
  // Asked directly, because list() would look the same for no printers and for a failure.
  const auto names = listCupsPrinter(shortLimit);
  ASSERT_TRUE(names) << names.error().message();
  EXPECT_TRUE(names->empty());
}

TEST_F(PrintersTest, FailuresLeaveOnlyTheEmptyEntry) {
  struct Case {
    const char* name;
    LpstatAnswer accepting;
    LpstatAnswer printers;
    const char* error;
  };
  // The message joins both outcomes, -a first; "<nil>" marks a run that succeeded without naming a
  // printer. The s suffix keeps the bytes after the NUL, where a plain literal would be cut short.
  for (const auto& c : {
           Case{"both fail", LpstatAnswer::exits(1), LpstatAnswer::exits(2), "exit status 1 / exit status 2"},
           Case{"blank, then fails", LpstatAnswer::prints(" "), LpstatAnswer::exits(1), "<nil> / exit status 1"},
           Case{"both hang", LpstatAnswer::hangs(), LpstatAnswer::hangs(),
                "timed out after 300ms / timed out after 300ms"},
           Case{"garbage from failing runs", LpstatAnswer::prints("\x01\xff\xfe garbage\n", 3),
                LpstatAnswer::prints("\x80\x81\0junk"s, 4), "exit status 3 / exit status 4"},
       }) {
    test::StandInLpstat fresh;
    fresh.answer(c.accepting, c.printers);
    const auto names = listCupsPrinter(shortLimit);
    ASSERT_FALSE(names) << c.name;
    EXPECT_EQ(names.error().message(), std::string("lpstat not available or failed: ") + c.error) << c.name;
    EXPECT_THAT(list(), ElementsAre("")) << c.name;
  }
}

TEST_F(PrintersTest, WithoutLpstatOnTheSearchPath) {
  // The folder on the search path is still empty. The reason appears twice because -p is tried
  // even after -a could not be started.
  const auto names = listCupsPrinter(shortLimit);
  ASSERT_FALSE(names);
  EXPECT_EQ(names.error().message(),
            "lpstat not available or failed: cannot run lpstat: No such file or directory / "
            "cannot run lpstat: No such file or directory");
  EXPECT_THAT(list(), ElementsAre(""));
}

TEST_F(PrintersTest, AnOverlongLineLosesEveryName) {
  // Alpha stands before the long line and is lost too: one line over the limit voids the whole
  // output, and the empty -p answer offers nothing instead.
  lpstat.answer(
      LpstatAnswer::prints("Alpha accepting requests\n" + std::string(64 * 1024, 'x') + "\nZebra accepting\n"), {});
  EXPECT_THAT(list(), ElementsAre(""));
}

TEST_F(PrintersTest, NothingAtAllIsOnlyTheEmptyEntry) {
  lpstat.answer({}, {});
  EXPECT_THAT(list(), ElementsAre(""));
}

TEST(PrinterNames, ReadsTheFirstWordOrTheWordAfterPrinter) {
  struct Case {
    std::string output;
    std::vector<std::string> names;
  };
  // 65535 bytes, the longest line accepted; one more is refused below.
  const std::string longest(64 * 1024 - 1, 'L');
  // The word after "printer" is taken just when that first word matches in full and in lower case:
  // "Printer Zebra" gives "Printer", and "printer" alone gives itself. Names come out once each in
  // byte order, so "Zebra" precedes "zebra" and a name starting with c3 sorts last. Bytes that are
  // not valid UTF-8 are kept. One literal is split after \xa0 because the "a" of "accepting" would
  // be read as another hex digit.
  for (const auto& c : {
           Case{"printer Zebra is idle.\n\tDescription: Labels\nprinter Brother disabled\n",
                {"Brother", "Description:", "Zebra"}},
           Case{"printer\nPrinter Zebra\nprinterZebra x\n  printer   Brother  \n",
                {"Brother", "Printer", "printer", "printerZebra"}},
           Case{"Zebra a\r\nZebra b\r\n\r\n\n   \nBrother", {"Brother", "Zebra"}},
           Case{"zebra\nZebra\n\xc3\x84lpha\n", {"Zebra", "zebra", "\xc3\x84lpha"}},
           Case{"Zebra\xc2\xa0"
                "accepting\nBrother\xe2\x80\x83x\n",
                {"Brother", "Zebra"}},
           Case{"\xff\xfe\x01 x\n", {"\xff\xfe\x01"}},
           Case{longest, {longest}},
           Case{longest + "\n", {longest}},
           Case{"", {}},
       }) {
    const auto names = printerNames(c.output);
    ASSERT_TRUE(names) << names.error().message();
    EXPECT_EQ(*names, c.names) << c.output.substr(0, 80);
  }
  // A carriage return counts towards the length, a line feed does not: 65535 letters plus "\r" are
  // too long, though the same letters plus "\n" passed above. A line of nothing but blanks is held
  // to the limit too.
  for (const auto& overlong : {std::string(64 * 1024, 'L'), std::string(64 * 1024 - 1, 'L') + "\r\n",
                               "A\n" + std::string(100 * 1024, ' ') + "\nB\n"}) {
    EXPECT_FALSE(printerNames(overlong)) << overlong.size();
  }
}

}  // namespace
}  // namespace tankwright::devices
