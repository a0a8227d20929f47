#pragma once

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
// filled, records spread over the starter groups. Returns its path.
QString generatedDataFile(const QString& folder, const BookSizes& sizes);

} // namespace jnh::bench
