// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "TForm1.h"

#include <QApplication>

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolButton>
#include <algorithm>

#include "AboutBox.h"
#include "AnsiText.h"
#include "Changes.h"
#include "ConfigAccess.h"
#include "ExceptionDisplay.h"
#include "FormPlacement.h"
#include "MessageBoxes.h"
#include "Messages.h"
#include "RowControls.h"
#include "SettingsFileLocation.h"
#include "SystemInfo.h"
#include "Transfers.h"
#include "VersionInfo.h"
#include "VersionText.h"
#include "WindowText.h"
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

QFont DesignedFont() {
  QFont font(QString::fromLatin1(kFontFamily));
  font.setPixelSize(kFontPixelSize);
  return font;
}

// The hourglass for the length of a transfer, gone again before a failure is shown.
class HourglassCursor {
 public:
  HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;
};

// Asks what to do with the values the user edited that someone else changed in the engine
// since the window read them; no answer stores nothing. The hourglass gives way to the
// arrow while the question waits.
settings::ConflictAnswer AskAboutConflicts(const std::vector<settings::ValueChange>& conflicts) {
  std::string text = "These values were changed in the engine after the window read them:";
  for (const settings::ValueChange& conflict : conflicts) {
    text += "\n" + settings::SettingName(*conflict.row) + " is now \"" +
            platform::fromAnsi(conflict.before) + "\", yours is \"" +
            platform::fromAnsi(conflict.after) + "\"";
  }
  text +=
      "\n\nOverwrite them with your values, keep theirs and store your other changes, or "
      "cancel and store nothing?";
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  const std::optional<std::size_t> answer = MessageBoxesInUse().askQuestion(
      platform::ToUtf8(ApplicationTitle()), text, {"Overwrite", "Keep Theirs", "Cancel"});
  QApplication::restoreOverrideCursor();
  if (answer == 0u) return settings::ConflictAnswer::Overwrite;
  if (answer == 1u) return settings::ConflictAnswer::KeepTheirs;
  return settings::ConflictAnswer::Cancel;
}

// The room a tool button leaves on each side of its caption.
constexpr int kToolButtonTextMargin = 2;

// Laid out for the designed face, a caption may need more room in another one: each
// label and tool button is widened to show its whole text.
void WidenToWholeCaptions(QWidget& area) {
  for (QLabel* label : area.findChildren<QLabel*>()) {
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) +
                       2 * (label->frameWidth() + label->margin()) + std::max(label->indent(), 0);
    if (needed > label->width()) label->resize(needed, label->height());
  }
  for (QToolButton* button : area.findChildren<QToolButton*>()) {
    const int needed =
        button->fontMetrics().horizontalAdvance(button->text()) + 2 * kToolButtonTextMargin;
    if (needed > button->width()) {
      button->setMinimumWidth(needed);
      button->setMaximumWidth(std::max(button->maximumWidth(), needed));
      button->resize(needed, button->height());
    }
  }
}

}  // namespace

TForm1::TForm1(const FormServices& services, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()), services_(services) {
  Form1 = this;
  // Set before the controls exist, each control is laid out once in it.
  setFont(DesignedFont());
  ui_->setupUi(this);
  ApplyDesignedLook();
  FormPlacement1 = new FormPlacement(*this, services_.placement);
  ConnectHandlers();
  RunHandler([this] { FormCreate(); });
  RunHandler([this] { FormPlacement1->Restore(); });
}

TForm1::~TForm1() {
  ui_->ClientArea->removeEventFilter(this);
  RunHandler([this] { FormPlacement1->Save(); });
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::ApplyDesignedLook() {
  WidenToWholeCaptions(*ui_->ClientArea);
  QPalette readOnly = ui_->Edit28->palette();
  readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Button));
  ui_->Edit28->setPalette(readOnly);
  ScrollWhenSmallerThanDesigned();

  // The designed size is that of the client area below the menu bar.
  resize(kClientWidth, kClientHeight + ui_->MainMenu1->sizeHint().height());
  ui_->ClientArea->installEventFilter(this);
  FitClientAreaBars();
}

// On a screen whose work area is smaller than the designed client area (a large scale
// factor, a small screen) the window is held to the work area; the client area then keeps
// its designed size and scrolls, so that no box is cut off out of reach. At its designed
// size or larger nothing of the scroll area shows.
void TForm1::ScrollWhenSmallerThanDesigned() {
  auto* scroller = new QScrollArea(this);
  scroller->setObjectName(QStringLiteral("ClientScroller"));
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  scroller->setFocusPolicy(Qt::NoFocus);  // the boxes take the focus, not the frame around them
  QWidget* area = takeCentralWidget();
  area->setMinimumSize(kClientWidth, kClientHeight);
  scroller->setWidget(area);
  setCentralWidget(scroller);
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
  const std::string library = services_.installation.dbeDllPath();
  ui_->Edit28->setText(platform::AnsiToQString(FileVersionText(services_.versions.read(library))));
  GetConfig();
  defaultConfigurationLine_ =
      QStringLiteral("Default configuration file: ") +
      platform::ToQString(settings::FileNameText(services_.installation.dbeConfigFile()));
  ShowDefaultConfigurationFile();
}

// The file a settings-file transfer used stays named until the next transfer with the
// engine, which shows the default configuration file again.
void TForm1::ShowDefaultConfigurationFile() {
  if (!defaultConfigurationLine_.isEmpty()) ui_->StatusBar1->showMessage(defaultConfigurationLine_);
}

void TForm1::ShowSettingsFileUsed(const std::string& path) {
  ui_->StatusBar1->showMessage(QStringLiteral("Settings file: ") +
                               platform::ToQString(settings::FileNameText(path)));
}

void TForm1::ShowPlatformCaption() {
  switch (services_.installation.platformId()) {
    case platform::kPlatformWindows9x:
      IsWinNT = false;
      Form1->setWindowTitle(QStringLiteral("DBE Configuration Settings Windows 95/98"));
      break;
    case platform::kPlatformWindowsNT:
      IsWinNT = true;
      Form1->setWindowTitle(QStringLiteral("DBE Configuration Settings Windows NT"));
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

void TForm1::GetConfig() {
  ShowDefaultConfigurationFile();
  HourglassCursor hourglass;
  ControlValues controls(*ui_->ClientArea);
  settings::EngineToValues(services_.config, EngineTransferRows(IsWinNT), controls, engineRead_);
}

void TForm1::SetConfig() {
  ShowDefaultConfigurationFile();
  settings::EditOutcome outcome;
  {
    HourglassCursor hourglass;
    outcome =
        settings::StoreEdited(services_.session, services_.config, EngineTransferRows(IsWinNT),
                              ControlValues(*ui_->ClientArea), engineRead_,
                              [](const std::vector<settings::ValueChange>& conflicts) {
                                return AskAboutConflicts(conflicts);
                              });
  }
  if (!outcome.stored || outcome.kept.empty()) return;
  std::vector<std::string> names;
  for (const settings::CatalogueRow* row : outcome.kept)
    names.push_back(settings::SettingName(*row));
  ShowReport(settings::KeptOthersChangesText(names));
}

void TForm1::WriteIni() {
  HourglassCursor hourglass;
  // Named first, so that the bar names the file even when the write fails.
  const std::string path = services_.settingsFile.fileToWrite();
  ShowSettingsFileUsed(path);
  settings::ValuesToFile(services_.profile, path, FileTransferRows(),
                         ControlValues(*ui_->ClientArea));
}

void TForm1::ReadIni() {
  HourglassCursor hourglass;
  ControlValues controls(*ui_->ClientArea);
  const std::string path = services_.settingsFile.fileToRead();
  ShowSettingsFileUsed(path);
  settings::FileToValues(services_.profile, path, FileTransferRows(), controls);
}

}  // namespace editor
