#pragma once

#include "store/file/DataFile.h"

#include <functional>

namespace jnh::store {
class Database;
}

namespace jnh::test {

// What a small data file holds when a store or control test makes one: an account, a settings row
// and a few groups per book, written without the program's own first start so that these tests
// depend on the store alone.
store::NewDataFileContent seedContent();

// Fills the memo book of `db` with `count` memos in group 1, in one transaction: titles 标题0, 标题1 …
// and 200 characters of text each, enough for a file of many pages. `flagged(i)` is the i-th memo's
// 筛选; none is flagged without it.
void addManyMemos(store::Database& db, int count, const std::function<bool(int)>& flagged = {});

} // namespace jnh::test
