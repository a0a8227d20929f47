#pragma once

#include "store/file/DataFile.h"

namespace jnh::app {

// The content of a data file made at the first start: no password, the design geometry, and in
// every book "全部" and a few starter groups, with the first starter group chosen so that adding
// works at once.
store::NewDataFileContent firstStartContent();

} // namespace jnh::app
