#include "app/MainData.h"

#include "app/FirstStart.h"
#include "store/DataFile.h"
#include "store/Schema.h"

#include <QFileInfo>

namespace jnh::app {

MainData::MainData()
    : user_(store::tables::kUser), settings_(store::tables::kSettings), groupDialog_(store::tables::kMemoGroups)
{
    user_.setObjectName(QStringLiteral("ADOTable_yhb"));
    settings_.setObjectName(QStringLiteral("ADOTable_chshh"));
    groupDialog_.setObjectName(QStringLiteral("ADOTable_fz"));
    for (int i = 0; i < books::kBookCount; ++i)
        books_[std::size_t(i)] = std::make_unique<books::BookCursors>(books::bookSpecs()[std::size_t(i)]);
}

MainData::~MainData()
{
    close();
}

std::vector<store::TableCursor*> MainData::cursorsInActivationOrder()
{
    std::vector<store::TableCursor*> cursors{&user_, &settings_, &groupDialog_};
    for (auto& book : books_) {
        cursors.push_back(&book->records);
        cursors.push_back(&book->groups);
        cursors.push_back(&book->recordGroups);
    }
    return cursors;
}

void MainData::close()
{
    for (store::TableCursor* cursor : cursorsInActivationOrder()) {
        cursor->close();
        cursor->setDatabase(nullptr);
    }
    db_.reset();
}

void MainData::open(const QString& dataFilePath, const QByteArray& key)
{
    close();
    if (!QFileInfo::exists(dataFilePath))
        store::createDataFile(dataFilePath, key, firstStartContent());
    db_ = store::openDataFile(dataFilePath, key);
    for (store::TableCursor* cursor : cursorsInActivationOrder()) {
        cursor->setDatabase(db_.get());
        cursor->open();
    }
}

} // namespace jnh::app
