#pragma once

#include <QWidget>
#include <memory>

class QLabel;

namespace Ui {
class frmSplash;
}

// The borderless window that stays on top while the program starts, placed where the
// main window will appear.
class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    ~TfrmSplash() override;

    QLabel* lblInfo = nullptr;
    QLabel* lblVersion = nullptr;

    // Runs while the window is created: places it from the remembered main-window
    // position, which it reads from the settings file itself.
    void FormCreate();
    static QString GetPublicDocumentsFolder();

private:
    std::unique_ptr<Ui::frmSplash> ui;
};

// The splash while it exists; cleared when it is destroyed.
extern TfrmSplash* frmSplash;
