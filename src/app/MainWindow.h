#pragma once

#include "app/MainData.h"
#include "ui/Effects.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace jnh::app {

// The main window: the four book tabs and the top row of options and commands.
class TForm_jnh : public QWidget {
    Q_OBJECT

public:
    TForm_jnh(ui::Effects& effects, QString executablePath, QWidget* parent = nullptr);
    ~TForm_jnh() override;

    // Start-up: finds the data file beside the executable (making it at the first start), opens it
    // and activates every table. Throws on failure. Running it again reopens everything.
    void FormCreate();

    MainData& data() { return data_; }
    const QString& dataFilePath() const { return dataFilePath_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTopRow();
    void buildPages();
    void FormResize();
    void postPendingEdits();

    ui::Effects& effects_;
    QString executablePath_;
    QString dataFilePath_;
    MainData data_;

    QTabWidget* Page = nullptr;
    QCheckBox* CheckBox_zdhh = nullptr;
    QCheckBox* CheckBox_qm = nullptr;
    // 分组, 字体, 压缩, 用户, 密码, 离开, 关于, 退出
    std::array<QPushButton*, 8> topButtons_{};
};

} // namespace jnh::app
