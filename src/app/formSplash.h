#pragma once

#include <QWidget>
#include <memory>

class QLabel;

namespace Ui {
class frmSplash;
}

// The borderless window that stays on top while the program starts.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    ~TfrmSplash() override;

    QLabel* lblInfo = nullptr;
    QLabel* lblVersion = nullptr;

    // Runs while the window is created: places it.
    void FormCreate();

private:
    std::unique_ptr<Ui::frmSplash> ui;
};

// The splash while it exists; cleared when it is destroyed.
extern TfrmSplash* frmSplash;
