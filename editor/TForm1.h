// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The main window: one box or FALSE/TRUE list per setting, a view over the settings
// core's four transfers between its controls, the engine and the settings file, and the
// engine's version and default configuration file.
#pragma once

#include <QMainWindow>
#include <memory>

#include "FormServices.h"
#include "RowControls.h"
#include "Transfers.h"

class QComboBox;

namespace Ui {
class TForm1;
}

namespace editor {

class FormPlacement;

// True on the NT platform; chooses which shared-memory location box the engine
// transfers use. Only FormCreate sets it.
extern bool IsWinNT;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(const FormServices& services, QWidget* parent = nullptr);
  ~TForm1() override;

  void FormCreate();
  void btnGetClick();
  void btnWriteIniClick();
  void btnReadIniClick();
  void btnSetClick();
  void Exit1Click();
  void About1Click();
  void TrueFalse(QComboBox* box, const QString& text);

  void WriteIni();
  void ReadIni();
  void GetConfig();
  void SetConfig();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyDesignedLook();
  void ConnectHandlers();
  void FitClientAreaBars();
  void ScrollWhenSmallerThanDesigned();
  void ShowPlatformCaption();
  void ShowDefaultConfigurationFile();
  void ShowSettingsFileUsed(const std::string& path);

  std::unique_ptr<Ui::TForm1> ui_;  // the designed components
  FormServices services_;
  FormPlacement* FormPlacement1;        // owned by the window
  settings::EngineReading engineRead_;  // what the boxes last showed of the engine
  QString defaultConfigurationLine_;    // the status bar's line between file transfers
};

// The main window; set from the start of its construction until its destruction.
extern TForm1* Form1;

}  // namespace editor
