#include "TForm1.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QToolButton>

#include "AboutBox.h"
#include "AnsiText.h"
#include "ConfigAccess.h"
#include "ExceptionDisplay.h"
#include "Exceptions.h"
#include "FormPlacement.h"
#include "ProfileFile.h"
#include "RowControls.h"
#include "VersionInfo.h"
#include "VersionText.h"
#include "ui_TForm1.h"

namespace editor {

bool IsWinNT = false;
TForm1* Form1 = nullptr;

namespace {

// The labels and tool-bar captions were laid out for this face at this size.
constexpr const char* kFontFamily = "Liberation Sans";
constexpr int kFontPixelSize = 11;

constexpr int kClientWidth = 684;
constexpr int kClientHeight = 474;

constexpr std::uint16_t kPlatformWindows9x = 1;
constexpr std::uint16_t kPlatformWindowsNT = 2;

// The hourglass for the length of a transfer, gone again before a failure is shown.
class HourglassCursor {
 public:
  HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;
};

std::string Bytes(std::string_view text) { return std::string(text); }

}  // namespace

TForm1::TForm1(const FormServices& services, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()), services_(services) {
  Form1 = this;
  ui_->setupUi(this);
  ApplyDesignedLook();
  FormPlacement1 = new FormPlacement(*this, services_.placement);
  ConnectHandlers();
  RunHandler([this] { FormCreate(); });
}

TForm1::~TForm1() {
  ui_->ClientArea->removeEventFilter(this);
  RunHandler([this] { FormPlacement1->Save(); });
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::ApplyDesignedLook() {
  QFont font(QString::fromLatin1(kFontFamily));
  font.setPixelSize(kFontPixelSize);
  setFont(font);
  // The tool bar's style sheet keeps the window's font from reaching its buttons.
  for (QToolButton* button : ui_->ToolBar1->findChildren<QToolButton*>()) button->setFont(font);

  QPalette readOnly = ui_->Edit28->palette();
  readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Button));
  ui_->Edit28->setPalette(readOnly);

  // The designed size is that of the client area below the menu bar.
  resize(kClientWidth, kClientHeight + ui_->MainMenu1->sizeHint().height());
  ui_->ClientArea->installEventFilter(this);
  FitClientAreaBars();
}

void TForm1::ConnectHandlers() {
  const auto wire = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
    connect(sender, signal, this,
            [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
  };
  wire(ui_->btnGet, &QToolButton::clicked, &TForm1::btnGetClick);
  wire(ui_->btnSet, &QToolButton::clicked, &TForm1::btnSetClick);
  wire(ui_->btnReadIni, &QToolButton::clicked, &TForm1::btnReadIniClick);
  wire(ui_->btnWriteIni, &QToolButton::clicked, &TForm1::btnWriteIniClick);
  wire(ui_->Exit1, &QAction::triggered, &TForm1::Exit1Click);
  wire(ui_->About1, &QAction::triggered, &TForm1::About1Click);
}

// The top panel stays along the top and the status bar along the bottom of the
// client area, whatever the window's size.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->ClientArea && event->type() == QEvent::Resize) FitClientAreaBars();
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::FitClientAreaBars() {
  const int width = ui_->ClientArea->width();
  ui_->Panel1->setGeometry(0, 0, width, ui_->Panel1->height());
  ui_->ToolBar1->setGeometry(1, 1, width - 2, ui_->ToolBar1->height());
  ui_->StatusBar1->setGeometry(0, ui_->ClientArea->height() - ui_->StatusBar1->height(), width,
                               ui_->StatusBar1->height());
}

void TForm1::FormCreate() {
  SetApplicationTitle(QStringLiteral("Ravelstone"));
  ShowPlatformCaption();
  const std::string library = services_.installation.bdeDllPath();
  ui_->Edit28->setText(platform::fromAnsi(FileVersionText(services_.versions.read(library))));
  GetConfig();
  ui_->StatusBar1->showMessage(QStringLiteral("Default configuration file: ") +
                               platform::fromAnsi(services_.installation.bdeConfigFile()));
}

void TForm1::ShowPlatformCaption() {
  switch (services_.installation.platformId()) {
    case kPlatformWindows9x:
      IsWinNT = false;
      Form1->setWindowTitle(QStringLiteral("BDE Configuration Settings Windows 95/98"));
      break;
    case kPlatformWindowsNT:
      IsWinNT = true;
      Form1->setWindowTitle(QStringLiteral("BDE Configuration Settings Windows NT"));
      break;
    default:
      break;
  }
}

void TForm1::btnGetClick() { GetConfig(); }
void TForm1::btnWriteIniClick() { WriteIni(); }
void TForm1::btnReadIniClick() { ReadIni(); }
void TForm1::btnSetClick() { SetConfig(); }
void TForm1::Exit1Click() { close(); }
void TForm1::About1Click() { ShowAboutBox(this, services_.about); }

void TForm1::TrueFalse(QComboBox* box, const QString& text) { editor::TrueFalse(box, text); }

QWidget& TForm1::RowControl(const CatalogueRow& row) const {
  auto* control = ui_->ClientArea->findChild<QWidget*>(QString::fromLatin1(row.control));
  if (control == nullptr)
    throw std::logic_error("the window has no control " + std::string(row.control));
  return *control;
}

void TForm1::ShowRowValue(const CatalogueRow& row, const std::string& value) {
  ShowValue(RowControl(row), row.kind, platform::fromAnsi(value));
}

std::vector<std::string> TForm1::SingleByteValues(
    const std::vector<const CatalogueRow*>& rows) const {
  std::vector<std::string> values;
  values.reserve(rows.size());
  for (const CatalogueRow* row : rows) {
    std::optional<std::string> value = platform::toAnsi(ControlValue(RowControl(*row), row->kind));
    if (!value) {
      // The name itself is plain ASCII, so it always converts.
      throw bde::EDatabaseError("The value of " + SettingName(*row).toStdString() +
                                " holds a character that cannot be stored as single-byte text");
    }
    values.push_back(std::move(*value));
  }
  return values;
}

void TForm1::GetConfig() {
  HourglassCursor hourglass;
  for (const CatalogueRow* row : EngineTransferRows(IsWinNT))
    ShowRowValue(*row, services_.config.get(Bytes(row->address)));
}

void TForm1::SetConfig() {
  HourglassCursor hourglass;
  const std::vector<const CatalogueRow*> rows = EngineTransferRows(IsWinNT);
  const std::vector<std::string> values = SingleByteValues(rows);
  for (std::size_t i = 0; i < rows.size(); ++i)
    services_.config.set(Bytes(rows[i]->address), values[i]);
}

void TForm1::WriteIni() {
  HourglassCursor hourglass;
  const std::string& path = services_.settingsFilePath;
  const std::vector<const CatalogueRow*> rows = FileTransferRows();
  const std::vector<std::string> values = SingleByteValues(rows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!services_.profile.writeString(path, Bytes(rows[i]->section), Bytes(rows[i]->key),
                                       values[i]))
      throw bde::EIniFileException("Unable to write to " + path);
  }
}

void TForm1::ReadIni() {
  HourglassCursor hourglass;
  const std::string& path = services_.settingsFilePath;
  for (const CatalogueRow* row : FileTransferRows())
    ShowRowValue(*row,
                 services_.profile.readString(path, Bytes(row->section), Bytes(row->key), "ERROR"));
}

}  // namespace editor
