#pragma once

#include "store/file/DataFile.h"

namespace jnh::test {

// What a small data file holds when a store or control test makes one: an account, a settings row
// and a few groups per book, written without the program's own first start so that these tests
// depend on the store alone.
store::NewDataFileContent seedContent();

} // namespace jnh::test
