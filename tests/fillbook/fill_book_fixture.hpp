#pragma once

#include <string>

#include "fillbook/fill_book.hpp"
#include "storage/database_fixture.hpp"
#include "support/cylinder.hpp"

namespace tankwright::fillbook {

using test::cylinder;

// The fill book on a real database file.
class FillBookTest : public storage::DatabaseTest {
 protected:
  FillBook book() const { return FillBook(*store); }
  // Registers c; its id.
  std::int64_t add(const cylinders::Cylinder& c) const {
    auto registered = book().Register(c);
    EXPECT_TRUE(registered) << registered.error().message;
    return registered ? *registered->cylinder.Id : 0;
  }
  std::int64_t count(const std::string& table) { return std::stoll(query("SELECT COUNT(*) FROM " + table)); }
};

}  // namespace tankwright::fillbook
