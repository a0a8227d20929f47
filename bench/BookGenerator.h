#pragma once

#include "store/file/DataFile.h"

#include <QString>

namespace jnh::bench {

struct BookSizes {
    int memos = 100000;
    int contacts = 100000;
    int notes = 100000;
    int sites = 100000;
};

// Makes (or reuses, when one of the same sizes is there) a data file of realistic books: Chinese
// names, phone numbers, addresses and notes of a few hundred characters, every contact column
// filled, records spread over the groups of the new file's content other than "全部". Files of
// other content are told apart by kind, which starts the file's name. Returns its path.
QString generatedDataFile(const QString& folder, const QString& kind, const BookSizes& sizes,
                          const store::NewDataFileContent& startContent);

} // namespace jnh::bench
