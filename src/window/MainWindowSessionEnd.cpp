// The closing save when the desktop session ends, and what keeps typed text when that save fails.
#include "window/MainWindow.h"

#include "tools/SyncController.h"
#include "window/SessionEnd.h"
#include "books/BookSpec.h"
#include "ui/Guarded.h"

#include <QDir>

namespace jnh::app {

void MainWindow::saveAtSessionEnd(const std::function<void()>& then)
{
    if (session_.isBusy()) {
        // A compaction or a restore ends with the file whole; the save follows.
        auto* waiting = new QObject(this);
        connect(&session_, &DataFileSession::busyChanged, waiting, [this, then, waiting](bool busy) {
            if (busy)
                return;
            waiting->deleteLater();
            saveAtSessionEnd(then);
        });
        return;
    }
    // No one waits for the network at a logout: a sync under way stops, the rest goes next time.
    sync_->stop();
    if (data_.isOpen()) {
        try {
            saveAll();
            try {
                session_.backUpIfSaved();
            } catch (const std::exception&) {
                // The data file holds everything saved; no one is there to read a message.
            }
        } catch (const std::exception& error) {
            const QString text = unsavedText();
            if (!text.isEmpty())
                writeRecoveryFile(session_.path(),
                                  QStringLiteral("锦囊盒退出时未能保存（%1），以下是当时正在编辑的内容。\n\n")
                                          .arg(ui::errorText(error))
                                      + text);
        }
    }
    then();
}

void MainWindow::tellOfRecoveryFiles()
{
    const QStringList files = untoldRecoveryFiles(session_.path());
    if (files.isEmpty())
        return;
    QStringList shown;
    for (const QString& file : files)
        shown << QDir::toNativeSeparators(file);
    // Told once: the user copies what is needed and deletes the file.
    markRecoveryFilesTold(session_.path(), files);
    effects_.showInformation(this,
                             QStringLiteral("上次退出时有正在编辑的内容没能保存进数据文件，已另存在：\n%1\n"
                                            "请把需要的内容重新输入或复制回来。")
                                 .arg(shown.join(QLatin1Char('\n'))));
}

QString MainWindow::unsavedText() const
{
    QString text;
    for (int i = 0; i < books::kBookCount; ++i) {
        const store::TableCursor& records = data_.book(i).records;
        if (!records.isEditing() || !records.isModified())
            continue;
        const books::BookSpec& spec = books::bookSpecs()[std::size_t(i)];
        text += QStringLiteral("【%1】\n").arg(spec.caption);
        QStringList columns = spec.gridColumns;
        for (const books::FieldSpec& field : spec.fields) {
            if (!columns.contains(field.column))
                columns << field.column;
        }
        for (const QString& column : columns) {
            const QString value = records.text(column);
            if (!value.isEmpty())
                text += column + QStringLiteral("：") + value + QLatin1Char('\n');
        }
        text += QLatin1Char('\n');
    }
    return text;
}

} // namespace jnh::app
