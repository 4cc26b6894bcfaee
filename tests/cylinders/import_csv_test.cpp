/*
 * Feeds whole CSV texts to `parseImport` and checks both lists it returns: the rows it accepted
 * and the errors with their line numbers. A bad line lands in the errors and the good ones around
 * it are still read, except after an unclosed quote, which swallows the rest of the file. The
 * table builds its input from a German header and lines that are valid apart from the cell under
 * test. Later tests look at converted cell values, faults in the header, and limits on size.
 */
#include "cylinders/import_csv.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tankwright::cylinders {
namespace {

using namespace std::chrono;

// Fixed so that the calendar limits do not move with the clock. Seen from here, a hydro month of
// 12/2036 is still within ten years and 01/2037 is not; a cleaning on 17.12.2026 is accepted and
// one on the 18th is refused.
constexpr year_month_day today = 2026y / December / 17d;

const std::string header =
    "Seriennummer;Eigentümer;Volumen l;Betriebsdruck bar;Material;Hydro fällig;Prüfung fällig;Sauerstoffrein seit;"
    "Notizen\r\n";

// A good line of the German header's columns with one cell put in.
std::string line(std::string serial, std::string capacity = "12", std::string pressure = "232",
                 std::string hydro = "2029-05", std::string oxygen = "", std::string notes = "") {
  // Adds no line end, so that a case can choose its own. Cells are inserted raw: one that needs
  // quotes must bring them along.
  return serial + ";Anna;" + capacity + ";" + pressure + ";Stahl;" + hydro + ";2027-11;" + oxygen + ";" + notes;
}

struct Case {
  std::string_view name;
  std::string body;                                       // after the header
  std::vector<std::string> serials;                       // the rows read, in order
  // Lines are counted in the file, from 1, including empty lines and breaks inside quoted cells.
  std::vector<std::pair<std::size_t, std::string>> errors;  // line and reason
};

const Case cases[] = {
    // What spreadsheets write.
    {"line ends of every kind",
     line("A") + "\r\n" + line("B") + "\n" + line("C") + "\r" + line("D") + "\r\n\r\n" + line("E", "0") + "\r",
     {"A", "B", "C", "D"},
     {{7, "capacity must be between 0.1 and 50"}}},
    {"CR alone, as older spreadsheets end lines", line("A") + "\r" + line("B") + "\r", {"A", "B"}, {}},
    {"quoted cells with separators, doubled quotes and line breaks of every kind",
     line("\"Q;1\"", "\"11,5\"", "232", "2029-05", "", "\"a \"\"b\"\"\r\nc\rd\ne\"") + "\n" + line("Q-2", "12", "232", "\" 05.2029 \"") + "\n" +
         line("Q-3", "0") + "\n",
     {"Q;1", "Q-2"},
     {{7, "capacity must be between 0.1 and 50"}}},
    {"blanks around a quoted cell", line(" \"B-1\" ") + "\n", {"B-1"}, {}},
    {"a quote inside a cell is a character", line("B-1", "12", "232", "2029-05", "", "12\" Ventil") + "\n" + line("B-2") + "\n",
     {"B-1", "B-2"},
     {}},
    {"decimal commas and points, whole numbers", line("N-1", "11,1") + "\n" + line("N-2", "6.8", "300") + "\n", {"N-1", "N-2"}, {}},
    {"the edges of the calendar rules",
     line("T-1", "12", "232", "12/2036", "17.12.2026") + "\n" + line("T-2", "12", "232", "1900-01", "1900-01-01") + "\n",
     {"T-1", "T-2"},
     {}},

    // A quote that is never closed took the rest of the file with it.
    {"quote left open in the last column",
     line("A") + "\n" + line("B", "12", "232", "2029-05", "", "\"Ventil neu") + "\n" + line("C") + "\n" + line("D") + "\n",
     {"A"},
     {{3, "quote is not closed"}}},
    {"quote left open in a CR-only file",
     line("A") + "\r" + line("B") + "\r" + line("\"C") + "\r" + line("D") + "\r",
     {"A", "B"},
     {{4, "quote is not closed"}}},
    {"text after a closing quote",
     line("\"AB\"xyz") + "\n" + line("C-1", "12", "232", "2029-05", "", "\"two\nlines\" x") + "\n" + line("C-2") + "\n",
     {"C-2"},
     {{2, "text after a closing quote"}, {4, "text after a closing quote"}}},

    // Numbers are digits with at most one decimal comma or point.
    {"numbers with exponent, sign or more",
     line("E-1", "1e2") + "\n" + line("E-2", "12", "2e2") + "\n" + line("E-3", "-1") + "\n" + line("E-4", "+12") + "\n" +
         line("E-5", "1.2.3") + "\n" + line("E-6", ",5") + "\n" + line("E-7", "5.") + "\n" + line("E-8", "inf") + "\n" +
         line("E-9", "12", "0x10") + "\n" + line("E-10", "12", "232,0") + "\n",
     {"E-10"},
     {{2, "capacity \"1e2\" is not a number"},
      {3, "working pressure \"2e2\" is not a whole number"},
      {4, "capacity \"-1\" is not a number"},
      {5, "capacity \"+12\" is not a number"},
      {6, "capacity \"1.2.3\" is not a number"},
      {7, "capacity \",5\" is not a number"},
      {8, "capacity \"5.\" is not a number"},
      {9, "capacity \"inf\" is not a number"},
      {10, "working pressure \"0x10\" is not a whole number"}}},

    // Years of four digits from 1900, due months at most ten years ahead,
    // no oxygen cleaning in the future.
    {"years and days out of the calendar's range",
     line("Y-1", "12", "232", "0099-05") + "\n" + line("Y-2", "12", "232", "05/0099") + "\n" +
         line("Y-3", "12", "232", "05/99") + "\n" + line("Y-4", "12", "232", "1899-12") + "\n" +
         line("Y-5", "12", "232", "2029-05", "01.01.0099") + "\n" + line("Y-6", "12", "232", "01/2037") + "\n" +
         line("Y-7", "12", "232", "9999-12") + "\n" + line("Y-8", "12", "232", "2029-05", "18.12.2026") + "\n" +
         line("Y-9", "12", "232", "2029-05", "2027-01-01") + "\n",
     {},
     {{2, "hydro due must not be before 1900"},
      {3, "hydro due must not be before 1900"},
      {4, "hydro due \"05/99\" has a two-digit year"},
      {5, "hydro due must not be before 1900"},
      {6, "oxygen clean since must not be before 1900"},
      {7, "hydro due must not be more than ten years ahead"},
      {8, "hydro due must not be more than ten years ahead"},
      {9, "oxygen clean since must not be after today"},
      {10, "oxygen clean since must not be after today"}}},

    // Text that would break a label, a CSV line or an SVG.
    {"control characters",
     line("A\x01" "B") + "\n" + line("C\xEF\xBF\xBF") + "\n" + line("\"D\nE\"") + "\n" +
         "F;An\x1b" "na;12;232;Stahl;2029-05;2027-11;;\n" + "G;\xC2\x9B" "Anna;12;232;Stahl;2029-05;2027-11;;\n" +
         line("H", "12", "232", "2029-05", "", "Ventil\x7F") + "\n" + line("I", "12", "232", "2029-05", "", "\"neu\r\ngeprüft\"") +
         "\n",
     {"I"},
     {{2, "serial contains a control character"},
      {3, "serial contains a control character"},
      {4, "serial contains a control character"},
      {6, "owner contains a control character"},
      {7, "owner contains a control character"},
      {8, "notes contains a control character"}}},

    // One serial, one cylinder: judged by the key, kept as typed.
    {"serials with one key",
     line("ZR-4711") + "\n" + line("zr 4711") + "\n" + line("ＺＲ４７１１") + "\n" + line("ZR\u200B4711") + "\n" +
         line("\u00A0ZR.4711") + "\n" + line("\u200B\u00A0") + "\n",
     {"ZR-4711"},
     {{3, "serial zr 4711 is on line 2 already"},
      {4, "serial ＺＲ４７１１ is on line 2 already"},
      {5, "serial ZR\u200B4711 is on line 2 already"},
      {6, "serial ZR.4711 is on line 2 already"},
      {7, "serial must not be empty"}}},
};

TEST(ImportCsv, EveryLineIsReadWholeOrRefusedWithItsLine) {
  for (const auto& c : cases) {
    // Parsed as one text with the header in front, since the header decides the separator and the
    // columns.
    const auto file = parseImport(header + c.body, today);
    std::vector<std::string> serials;
    for (const auto& row : file.rows) serials.push_back(row.Serial);
    std::vector<std::pair<std::size_t, std::string>> errors;
    for (const auto& error : file.errors) errors.emplace_back(error.line, error.error);
    // Comparing both lists in full catches a line that was dropped silently as well as one that
    // was accepted and reported too.
    EXPECT_EQ(serials, c.serials) << c.name;
    EXPECT_EQ(errors, c.errors) << c.name;
  }
}

TEST(ImportCsv, CellsBecomeTheCylinderAsTheRegisterKeepsIt) {
  // Starts with a UTF-8 byte order mark, which must not become part of the first column's name.
  // The row ends in a bare CR although the header ends in CRLF.
  const auto file = parseImport("\xEF\xBB\xBF" + header +
                                    " \u00A0ZR-4711\u200B ;Anna;\"11,96\";232;ALUMINIUM;05/2029;11.2027;01.02.2026;"
                                    "\"Ventil; neu\r\ngeprüft\"\r",
                                today);
  // Asserted before any row is touched; the message after `<<` is evaluated only on failure, when
  // `errors[0]` exists.
  ASSERT_TRUE(file.errors.empty()) << file.errors[0].error;
  ASSERT_EQ(file.rows.size(), 1u);
  const auto& row = file.rows[0];
  EXPECT_EQ(row.Serial, "ZR-4711");
  // 11,96 is rounded to one decimal place, giving 12.0.
  EXPECT_EQ(row.Capacity, 12.0f);
  // Material is stored in lower case, whatever the file used.
  EXPECT_EQ(row.Material, "aluminium");
  EXPECT_EQ(row.HydroDue, 2029y / May);
  EXPECT_EQ(row.InspectionDue, 2027y / November);
  EXPECT_EQ(row.OxygenCleanSince, 2026y / February / 1d);
  // The separator and the line break inside the quotes belong to the cell and are kept exactly,
  // CRLF included.
  EXPECT_EQ(row.Notes, "Ventil; neu\r\ngeprüft");
}

TEST(ImportCsv, AFaultInTheHeaderIsTheFilesOnlyError) {
  EXPECT_EQ(parseImport("Serial,\"Owner\n", today).errors[0].error, "quote is not closed");
  const auto english = parseImport("Serial,\"Owner\"x,Capacity l\nA,B,1\n", today);
  // The short row below the header adds no second error, because rows are not judged once the
  // header has failed.
  ASSERT_EQ(english.errors.size(), 1u);
  EXPECT_EQ(english.errors[0].line, 1u);
  EXPECT_EQ(english.errors[0].error, "text after a closing quote");
  // The header's own line end names the separator, whatever it is.
  const auto crOnly = parseImport("Serial,Owner,Capacity l,Working pressure bar,Material,Hydro due,Inspection due\r"
                                  "A;B,Anna,12,232,steel,2029-05,2027-11\r",
                                  today);
  ASSERT_TRUE(crOnly.errors.empty()) << crOnly.errors[0].error;
  // The separator here is the comma, so the semicolon is ordinary text. The header also has no
  // columns for oxygen cleaning or notes, and the row is read all the same.
  EXPECT_EQ(crOnly.rows[0].Serial, "A;B");
}

TEST(ImportCsv, LineNumbersLimitsAndWideLines) {
  // Quoted line breaks do not shift the line numbers of what follows.
  const auto quoted = parseImport(header + "A;x;12;232;steel;2029-05;2027-11;;\"two\nlines\"\nB;x;0;232;steel;2029-05;2027-11;;\n",
                                  today);
  ASSERT_EQ(quoted.errors.size(), 1u);
  EXPECT_EQ(quoted.errors[0].line, 4u);

  std::string many = header;
  for (int i = 0; i < 10001; ++i) many += "S" + std::to_string(i) + ";;12;232;steel;2029-05;2027-11;;\n";
  const auto file = parseImport(many, today);
  // Going over the limit is reported once, at the line where it happens.
  ASSERT_EQ(file.errors.size(), 1u);
  EXPECT_EQ(file.errors[0].line, 10002u);
  EXPECT_EQ(file.errors[0].error, "the file has more than 10000 rows");

  // A line of separators stays a line: its first cells are read as ever.
  const auto wide = parseImport(header + "W-1;;12;232;steel;2029-05;2027-11;;" + std::string(100000, ';') + "\n", today);
  // The row has 100000 cells beyond the header's nine columns, and the surplus is not an error.
  EXPECT_TRUE(wide.errors.empty());
  ASSERT_EQ(wide.rows.size(), 1u);
  EXPECT_EQ(wide.rows[0].Serial, "W-1");
}

}  // namespace
}  // namespace tankwright::cylinders
