#include "cylinders/import_csv.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tankwright::cylinders {
namespace {

using namespace std::chrono;

constexpr year_month_day today = 2026y / December / 17d;

const std::string header =
    "Seriennummer;Eigentümer;Volumen l;Betriebsdruck bar;Material;Hydro fällig;Prüfung fällig;Sauerstoffrein seit;"
    "Notizen\r\n";

TEST(ImportCsv, LineNumbersLimitsAndWideLines) {
  // Quoted line breaks do not shift the line numbers of what follows.
  const auto quoted = parseImport(header + "A;x;12;232;steel;2029-05;2027-11;;\"two\nlines\"\nB;x;0;232;steel;2029-05;2027-11;;\n",
                                  today);
  ASSERT_EQ(quoted.errors.size(), 1u);
  EXPECT_EQ(quoted.errors[0].line, 4u);

  std::string many = header;
  for (int i = 0; i < 10001; ++i) many += "S" + std::to_string(i) + ";;12;232;steel;2029-05;2027-11;;\n";
  const auto file = parseImport(many, today);
  ASSERT_EQ(file.errors.size(), 1u);
  EXPECT_EQ(file.errors[0].line, 10002u);
  EXPECT_EQ(file.errors[0].error, "the file has more than 10000 rows");

  // A line of separators stays a line: its first cells are read as ever.
  const auto wide = parseImport(header + "W-1;;12;232;steel;2029-05;2027-11;;" + std::string(100000, ';') + "\n", today);
  EXPECT_TRUE(wide.errors.empty());
  ASSERT_EQ(wide.rows.size(), 1u);
  EXPECT_EQ(wide.rows[0].Serial, "W-1");
}

}  // namespace
}  // namespace tankwright::cylinders
