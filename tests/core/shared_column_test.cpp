#include "core/shared_column.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A copy costs no items; whichever holder writes first gets its own column, and the other
// keeps reading what it had.
TEST(SharedColumn, CopiesShareUntilOneOfThemWrites) {
  core::SharedColumn<int> session{1, 2, 3};
  core::SharedColumn<int> view = session;
  EXPECT_TRUE(session.Shared());
  EXPECT_EQ(view.data(), session.data());

  session.push_back(4);
  EXPECT_FALSE(view.Shared());
  EXPECT_EQ(view, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(session, (std::vector<int>{1, 2, 3, 4}));

  view = session;
  session.Set(0, 9);
  EXPECT_EQ(view, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(session, (std::vector<int>{9, 2, 3, 4}));

  // Emptying takes a new column: the other holder's stays whole.
  view = session;
  session.clear();
  session.push_back(7);
  EXPECT_EQ(view, (std::vector<int>{9, 2, 3, 4}));
  EXPECT_EQ(session, (std::vector<int>{7}));
}

TEST(SharedColumn, EmptyColumnReadsAsAnEmptyVector) {
  const core::SharedColumn<double> column;
  EXPECT_TRUE(column.empty());
  EXPECT_EQ(column.begin(), column.end());
  EXPECT_EQ(column.data(), nullptr);
  EXPECT_EQ(column, std::vector<double>{});
}

}  // namespace
