// The desktop's file dialogs open where their kind of file was last read or written.
#include "window/DesktopEffects.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

using namespace jnh;

namespace {

// Answers the next file dialog as a user would: notes the folder it opened in, picks `choice`.
class DialogAnswer {
public:
    // The timer cannot fire until an event loop runs, which happens inside the modal dialog. The
    // object is therefore made before the call that opens the dialog, and must live until that
    // call returns because the timer holds this.
    explicit DialogAnswer(QString choice) : choice_(std::move(choice))
    {
        QTimer::singleShot(0, [this] { answer(); });
    }
    QString openedIn;

private:
    void answer()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // The loop may be running before the dialog is the active modal widget, so the answer
            // tries again every 10 ms.
            QTimer::singleShot(10, [this] { answer(); });
            return;
        }
        // Read before the choice is made, because choosing a path elsewhere moves the dialog to
        // that folder.
        openedIn = dialog->directory().absolutePath();
        if (dialog->fileMode() == QFileDialog::Directory)
            dialog->setDirectory(choice_);
        else
            dialog->selectFile(choice_);
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    }
    QString choice_;
};

TEST(FileDialogFoldersTest, EachKindOpensWhereItWasLastUsed)
{
    // Folders remembered from an earlier run would make the first dialogs open somewhere other
    // than home.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("jinnanghe"), QStringLiteral("jinnanghe"))
        .clear();
    test::TempFolder cards;
    test::TempFolder exports;
    // The file is really created, so the open dialog has something to select.
    QFile file(cards.path(QStringLiteral("a.vcf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    app::DesktopEffects effects;

    DialogAnswer first(cards.path(QStringLiteral("a.vcf")));
    EXPECT_EQ(effects.chooseOpenFiles(nullptr, QStringLiteral("导入"), QStringLiteral("* (*)")),
              QStringList{QDir(cards.path(QStringLiteral("."))).absoluteFilePath(QStringLiteral("a.vcf"))});
    EXPECT_EQ(first.openedIn, QDir::homePath());

    DialogAnswer save(exports.path(QStringLiteral("out.vcf")));
    EXPECT_FALSE(
        effects.chooseSaveFile(nullptr, QStringLiteral("导出"), QStringLiteral("通讯录.vcf"), QStringLiteral("* (*)"))
            .isEmpty());
    EXPECT_EQ(save.openedIn, QDir::homePath()) << "the export has a folder of its own";

    DialogAnswer again(cards.path(QStringLiteral("a.vcf")));
    effects.chooseOpenFiles(nullptr, QStringLiteral("导入"), QStringLiteral("* (*)"));
    // The export in between used another folder, yet the import dialog returns to the cards
    // folder: the two kinds do not overwrite each other's memory.
    EXPECT_EQ(again.openedIn, QDir(cards.path(QStringLiteral("."))).absolutePath());
    DialogAnswer saveAgain(exports.path(QStringLiteral("out2.vcf")));
    effects.chooseSaveFile(nullptr, QStringLiteral("导出"), QStringLiteral("通讯录.vcf"), QStringLiteral("* (*)"));
    // Nothing here ever writes out.vcf, so choosing the path is enough to move the export folder.
    EXPECT_EQ(saveAgain.openedIn, QDir(exports.path(QStringLiteral("."))).absolutePath());
}

} // namespace
