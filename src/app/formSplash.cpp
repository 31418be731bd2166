#include "formSplash.h"

#include "app/JpegImage.h"
#include "app/WindowGeometry.h"
#include "app/formMain.h"
#include "platform/Application.h"
#include "platform/Folders.h"
#include "platform/Fonts.h"
#include "platform/IniFile.h"
#include "platform/Strings.h"
#include "ui_formSplash.h"

#include <QFile>
#include <QFontDatabase>
#include <QPixmap>

TfrmSplash* frmSplash = nullptr;

namespace {

// The product name's face. The free faces of the same hand-lettered spirit stand in
// for it when they are installed; otherwise the UI face does.
QFont productNameFont() {
    const QStringList installed = QFontDatabase::families();
    for (const char* family : {"Comic Sans MS", "Comic Neue", "Comic Relief"}) {
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive)) {
            QFont font{QString::fromLatin1(family)};
            font.setPixelSize(24); // 18 pt at 96 dpi
            font.setBold(true);
            return font;
        }
    }
    return platform::uiFont(24, true);
}

// The picture is compiled into the program and decoded by libjpeg itself, not by
// whichever image plugins Qt happens to find. A missing or damaged picture leaves the
// frame empty.
QPixmap splashPicture() {
    QFile file(QStringLiteral(":/forms/formSplash.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QImage image = decodeJpeg(file.readAll());
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::frmSplash>()) {
    ui->setupUi(this);
    // Laid out in pixels; without a border the outer size is the client size.
    setFixedSize(371, 391);
    lblInfo = ui->lblInfo;
    lblVersion = ui->lblVersion;

    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    const QColor navy(0x00, 0x00, 0x80);
    for (QLabel* label : {ui->Label1, ui->lblVersion, ui->lblInfo}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, navy);
        label->setPalette(p);
    }
    ui->Label1->setFont(productNameFont());
    ui->lblVersion->setFont(platform::uiFont(11, true));
    ui->lblInfo->setFont(platform::uiFont(11, true));
    ui->Image1->setPixmap(splashPicture());
    FormCreate();
}

TfrmSplash::~TfrmSplash() {
    if (frmSplash == this)
        frmSplash = nullptr;
}

void TfrmSplash::FormCreate() {
    platform::processMessages();
    QString dir = platform::Trim(GetPublicDocumentsFolder());
    if (dir.isEmpty())
        return; // the main window ends the program; the splash stays where it was put
    // The work folder and settings file of the main window, read before it exists.
    dir += platform::applicationTitle() + u'/';
    const platform::IniFile ini(dir + platform::executableBaseName() + QStringLiteral(".ini"));
    const QString general = QStringLiteral("General");
    const int x = ini.readInteger(general, QStringLiteral("MainFormLastXPos"), -1);
    const int y = ini.readInteger(general, QStringLiteral("MainFormLastYPos"), -1);
    const QPoint at =
        startPosition(x, y, frameGeometry().size(),
                      QSize(TfrmMain::kOuterWidth, TfrmMain::kOuterHeight), primaryMonitorRect());
    move(at);
    platform::processMessages();
}

QString TfrmSplash::GetPublicDocumentsFolder() {
    return platform::documentsFolder();
}
