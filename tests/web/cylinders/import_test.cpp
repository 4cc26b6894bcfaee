/*
 * Tests the import of cylinders from CSV text, with German or English headers. Each test posts a
 * file and compares the answer, which holds either the counts of rows added, updated and unchanged
 * or the list of refused lines; most then look into the cylinders table. A file is taken as a
 * whole or not at all, so one bad line keeps the proper ones out too. Rows find their stored
 * cylinder by serial, without regard to case.
 */
#include <gtest/gtest.h>

#include "cylinders_api_fixture.hpp"

namespace tankwright::web::cylinders {
namespace {

const std::string german_header =
    "Seriennummer;Eigentümer;Volumen l;Betriebsdruck bar;Material;Hydro fällig;Prüfung fällig;Sauerstoffrein seit;"
    "Notizen\r\n";

class ImportTest : public CylindersApiTest {
 protected:
  response::Response import(const std::string& csv, bool dryRun = false) const {
    return call("POST", "/api/cylinders/import", dryRun ? "dryRun=1" : "", csv);
  }
  // The column may be an SQL expression, which lets a test join several columns with || and
  // compare them at once.
  std::string stored(const std::string& column, const std::string& serial) {
    return query("SELECT " + column + " FROM cylinders WHERE serial = '" + serial + "'");
  }
};

TEST_F(ImportTest, GermanSpreadsheetWithByteOrderMarkAndDecimalCommas) {
  // The first three bytes are the UTF-8 byte order mark, which must not become part of the first
  // column's name. The rows mix several ways to write a month, and the blank last line is not a
  // row.
  const std::string csv = "\xEF\xBB\xBF" + german_header +
                          "DE-1;Anna;12,0;232;Stahl;05/2029;11.2027;01.02.2026;\"Ventil; neu\"\r\n"
                          "DE-2;;11,1;300;ALUMINIUM;2029-06;2027/12;;\r\n"
                          "\r\n";
  auto w = import(csv, true);
  ASSERT_EQ(w.status, 200) << w.body;
  EXPECT_EQ(w.body, "{\"added\":2,\"updated\":0,\"unchanged\":0}\n");
  EXPECT_EQ(query("SELECT COUNT(*) FROM cylinders"), "0");  // a dry run keeps nothing

  w = import(csv);
  // Still two added: had the dry run kept its rows, they would count as unchanged now.
  EXPECT_EQ(w.body, "{\"added\":2,\"updated\":0,\"unchanged\":0}\n");
  // The columns are joined without a gap: 2029-05, 2027-11, 2026-02-01 and the notes, whose
  // semicolon survives because the field is quoted.
  EXPECT_EQ(stored("hydro_due || inspection_due || oxygen_clean_since || notes", "DE-1"),
            "2029-052027-112026-02-01Ventil; neu");
  // 11.1000003814697 is 11.1 held as a 32-bit float and printed as a double; the 300 after it is
  // the working pressure.
  EXPECT_EQ(stored("material || capacity || working_pressure", "DE-2"), "aluminium11.1000003814697300");
}

TEST_F(ImportTest, EnglishColumnsInAnyOrderUpdateWhatIsThere) {
  add(validCylinder("US-1"));
  // The comma parts the fields here, so "11,1" has to be quoted. The columns for oxygen cleaning
  // and notes are left out, which is allowed.
  const std::string csv =
      "Working pressure bar,Serial,Hydro due,Inspection due,Owner,Material,Capacity l\n"
      "232,us-1,2029-05,2027-11,Anna Muster,steel,12\n"     // the stored cylinder, its serial in another case
      "207,US-2,2031/01,01/2028,Bob,aluminum,\"11,1\"\n"
      "300,US-3,2030-01,2027-01,Carol,composite,6.8\n";
  auto w = import(csv);
  ASSERT_EQ(w.status, 200) << w.body;
  EXPECT_EQ(w.body, "{\"added\":2,\"updated\":0,\"unchanged\":1}\n");
  // US-3 again with hydro due moved from 2030-01 to 2030-02; one differing value makes it an
  // update.
  w = import("Serial,Owner,Capacity l,Working pressure bar,Material,Hydro due,Inspection due\n"
             "US-3,Carol,6.8,300,composite,2030-02,2027-01\n");
  EXPECT_EQ(w.body, "{\"added\":0,\"updated\":1,\"unchanged\":0}\n");
  EXPECT_EQ(stored("hydro_due", "US-3"), "2030-02");
}

TEST_F(ImportTest, ARefusedFileStoresNothingAndNamesEveryBadLine) {
  add(validCylinder("KEEP"));
  const std::string csv = german_header +
                          "OK-1;Anna;12;232;Stahl;2029-05;2027-11;;\n"
                          "BAD-1;Anna;12;232;Stahl;05/29;2027-11;;\n"
                          "BAD-2;Anna;12;232;Holz;2029-05;2027-11;;\n"
                          "BAD-3;Anna;zwölf;232;Stahl;2029-05;2027-11;;\n"
                          "BAD-4;Anna;12;232,5;Stahl;2029-05;2027-11;;\n"
                          "BAD-5;Anna;12;232;Stahl;2029-05;13/2027;;\n"
                          "BAD-6;Anna;12;232;Stahl;2029-05;2027-11;31.02.2026;\n"
                          ";Anna;12;232;Stahl;2029-05;2027-11;;\n"
                          "ok-1;Anna;12;232;Stahl;2029-05;2027-11;;\n";
  const auto w = import(csv);
  EXPECT_EQ(w.status, 400);
  // The bad lines come in file order and quote the value as it was typed. Two pieces use the
  // delimiter x because their text contains )" itself, which would end a plain raw string.
  EXPECT_EQ(w.body,
            R"({"status":"error","error":"import refused","lines":[)"
            R"({"line":3,"code":"two_digit_year","field":"hydroDue","value":"05/29",)"
            R"("error":"hydro due \"05/29\" has a two-digit year"},)"
            R"({"line":4,"code":"not_a_material","field":"material","value":"Holz",)"
            R"("error":"material must be steel, aluminium or composite"},)"
            R"({"line":5,"code":"not_a_number","field":"capacity","value":"zwölf",)"
            R"("error":"capacity \"zwölf\" is not a number"},)"
            R"({"line":6,"code":"not_a_whole_number","field":"workingPressure","value":"232,5",)"
            R"("error":"working pressure \"232,5\" is not a whole number"},)"
            R"({"line":7,"code":"not_a_month","field":"inspectionDue","value":"13/2027",)"
            R"x("error":"inspection due \"13/2027\" is not a month (YYYY-MM, MM/YYYY, MM.YYYY)"},)x"
            R"({"line":8,"code":"not_a_day","field":"oxygenCleanSince","value":"31.02.2026",)"
            R"x("error":"oxygen clean since \"31.02.2026\" is not a day (YYYY-MM-DD, DD.MM.YYYY)"},)x"
            R"({"line":9,"code":"required","field":"serial","error":"serial must not be empty"},)"
            R"({"line":10,"code":"duplicate_serial","serial":"ok-1","firstLine":2,)"
            R"("error":"serial ok-1 is on line 2 already"}]})"
            "\n");
  // OK-1 was a proper row and is still not stored.
  EXPECT_EQ(query("SELECT group_concat(serial) FROM cylinders"), "KEEP");
}

TEST_F(ImportTest, AQuoteLeftOpenRefusesTheFileInsteadOfSwallowingIt) {
  const std::string rows = "OK-1;Anna;12;232;Stahl;2029-05;2027-11;;\"Ventil neu\r\n"
                           "OK-2;Bob;12;232;Stahl;2029-05;2027-11;;\r\n"
                           "OK-3;Carol;12;232;Stahl;2029-05;2027-11;;\r\n";
  auto w = import(german_header + rows);
  EXPECT_EQ(w.status, 400);
  EXPECT_EQ(w.body,
            R"({"status":"error","error":"import refused","lines":[{"line":2,"code":"unclosed_quote",)"
            R"("error":"quote is not closed"}]})"
            "\n");
  EXPECT_EQ(query("SELECT COUNT(*) FROM cylinders"), "0");

  // Lines ended by CR alone, as older spreadsheets save them, are lines.
  std::string crOnly = german_header + rows;
  // Removing each LF from the CR LF pairs leaves CR alone. The quote goes as well, or the file
  // would be refused for it again.
  std::erase(crOnly, '\n');
  std::erase(crOnly, '"');
  w = import(crOnly);
  ASSERT_EQ(w.status, 200) << w.body;
  EXPECT_EQ(w.body, "{\"added\":3,\"updated\":0,\"unchanged\":0}\n");
  EXPECT_EQ(stored("owner || notes", "OK-1"), "AnnaVentil neu");
}

TEST_F(ImportTest, HeaderAndSizeProblems) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"([{"line":1,"code":"empty_file","error":"the file is empty"}])"},
      {"Serial,Owner,Capacity l,Material,Hydro due,Inspection due\nX,,1,steel,2029-01,2029-01\n",
       R"([{"line":1,"code":"missing_column","german":"Betriebsdruck bar","english":"Working pressure bar",)"
       R"("error":"the header has no column \"Betriebsdruck bar\" or \"Working pressure bar\""}])"},
  };
  for (const auto& [csv, lines] : cases) {
    EXPECT_EQ(import(csv).body, R"({"status":"error","error":"import refused","lines":)" + lines + "}\n");
  }
  // Only the first 50 bad lines are listed.
  std::string bad = german_header;
  // A capacity of 0 is below the least allowed 0.1, so all 60 rows are bad, ten more than the list
  // holds.
  for (int i = 0; i < 60; ++i) bad += "S" + std::to_string(i) + ";;0;232;steel;2029-05;2027-11;;\n";
  EXPECT_EQ(boost::json::parse(import(bad).body).at("lines").as_array().size(), 50u);
}

}  // namespace
}  // namespace tankwright::web::cylinders
