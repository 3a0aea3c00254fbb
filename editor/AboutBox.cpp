// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "AboutBox.h"

#include "AboutClickableLabel.h"
#include "AboutIcon.h"
#include "AboutPicture.h"
#include "AboutText.h"
#include "DialogFrame.h"
#include "Embedded.h"
#include "ExceptionDisplay.h"
#include "Exceptions.h"
#include "FileNames.h"
#include "FileSystem.h"
#include "FormServices.h"
#include "Shell.h"
#include "SystemInfo.h"
#include "VersionInfo.h"

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace editor {
namespace {

// The size is fixed, so centreOnScreen can work from these constants before the box has been
// shown.
constexpr int kBoxWidth = 344;
constexpr int kBoxHeight = 293;

// Everything the box shows that comes from outside, read afresh for each showing.
struct AboutContent {
  QString title;
  QString version;
  QString notice;
  QString memory;
  QString os;
};

// Runs before the dialog exists, so an exception from VersionLine leaves no half-built box behind.
AboutContent gatherContent(const AboutBoxServices& services) {
  const std::optional<platform::VersionInfo> version = services.versions.read(services.programPath);
  AboutContent content;
  content.title = ApplicationTitle();
  content.version = VersionLine(version);  // may refuse the showing
  content.notice = NoticeLine(version);
  content.memory =
      MemoryText(services.system.physicalMemoryBytes(), QLocale::system().groupSeparator());
  content.os = OsLine(CurrentOsVersion(services.system));
  return content;
}

// Returns the label as its own type, so that callers can connect a link's signals. The label
// starts without a parent and gets one when its layout becomes part of the box's.
template <typename Label = QLabel>
Label* addLine(QVBoxLayout* lines, const char* name, const QString& text) {
  auto* label = new Label;
  label->setObjectName(name);
  // Set before the text, so that markup characters in text from outside are shown as they are and
  // not interpreted.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  lines->addWidget(label);
  return label;
}

about::ClickableLabel* makeIcon(QWidget* box) {
  auto* icon = new about::ClickableLabel(box);
  icon->setObjectName("imgIcon");
  icon->setPixmap(ProgramIconPixmap());
  // Matches the 32-pixel icon that ProgramIconPixmap looks for, and holds the place when it finds
  // none.
  icon->setFixedSize(32, 32);
  return icon;
}

// A picture that cannot be decoded leaves its place empty.
QLabel* makePicture(QWidget* box) {
  auto* picture = new QLabel(box);
  picture->setObjectName("imgPicture");
  picture->setFixedSize(190, 71);
  // DecodeJpeg gives nothing for damaged or truncated data too, so the picture is shown whole or
  // not at all. The label already has its fixed size, so the layout is the same either way.
  if (std::optional<QImage> image =
          DecodeJpeg(resources::kAboutPicture, resources::kAboutPictureSize)) {
    picture->setPixmap(QPixmap::fromImage(*image));
  }
  return picture;
}

QHBoxLayout* makeMemoryRow(QVBoxLayout* lines, const QString& memory) {
  auto* row = new QHBoxLayout;
  auto* caption = new QLabel(kMemoryCaption);
  caption->setObjectName("lblMemoryCaption");
  auto* value = new QLabel(memory);
  value->setObjectName("lblMemory");
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(caption);
  // The stretch gives the value the rest of the row, so its right-aligned text ends at the row's
  // edge.
  row->addWidget(value, 1);
  lines->addLayout(row);
  return row;
}

void openMail(platform::Shell& shell, const QString& address) {
  shell.open(QUrl("mailto:" + address));  // no mail program: nothing to report
}

void openWebPage(platform::Shell& shell, const QString& address) {
  // The click handler calls this inside RunHandler, which stands between the exception and Qt's
  // signal delivery.
  if (!shell.open(QUrl(address))) throw dbe::Exception(kBrowserLaunchError);
}

// The text file beside the program, named like it, when there is one.
void openCompanionText(const AboutBoxServices& services) {
  const std::string path = platform::ChangeFileExt(services.programPath, ".txt");
  if (!services.files.fileExists(path)) return;
  // decodeName turns the file system's bytes into text, and fromLocalFile keeps characters such as
  // # in a file name from being read as parts of a URL.
  services.shell.open(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
}

void centreOnScreen(QDialog& box, QWidget* parent) {
  QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
  // Without a screen the box is not moved, and its placing is left to the window system.
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  // On an available area of 1920 by 1040 at the origin, the centre is (959, 519) and half the box
  // is (172, 146), so the box goes to (787, 373). The window's frame is not counted.
  box.move(available.center() - QPoint(kBoxWidth / 2, kBoxHeight / 2));
}

// The click handlers keep a reference to services, so it must live as long as the box;
// ShowAboutBox ensures that by blocking in exec.
void buildBox(QDialog& box, const AboutContent& content, const AboutBoxServices& services) {
  box.setObjectName("AboutBox");
  box.setWindowTitle("About " + content.title);
  platform::UseDialogFrame(box);
  box.setWindowModality(Qt::ApplicationModal);
  box.setFixedSize(kBoxWidth, kBoxHeight);

  auto* lines = new QVBoxLayout;
  lines->setSpacing(2);
  QLabel* title = addLine(lines, "lblTitle", content.title);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  addLine(lines, "lblVersion", content.version);
  addLine(lines, "lblCopyright", content.notice);
  lines->addSpacing(6);
  addLine(lines, "lblAuthor", kAboutAuthor);
  auto* email = addLine<about::LinkLabel>(lines, "lblEmail", kAboutEmail);
  addLine(lines, "lblText", kAboutText);
  auto* url = addLine<about::LinkLabel>(lines, "lblUrl", kAboutUrl);
  lines->addSpacing(6);
  makeMemoryRow(lines, content.memory);
  addLine(lines, "lblOs", content.os);

  about::ClickableLabel* icon = makeIcon(&box);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  // The text lines take all the width the icon leaves.
  top->addLayout(lines, 1);

  auto* ok = new QPushButton("OK", &box);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(makePicture(&box), 0, Qt::AlignBottom);
  // Takes up the space between the picture and OK, pushing the button to the right edge.
  bottom->addStretch(1);
  bottom->addWidget(ok, 0, Qt::AlignBottom);

  auto* layout = new QVBoxLayout(&box);
  layout->setContentsMargins(8, 8, 8, 8);
  // The box's layout takes over the nested ones here, and the labels in them become children of
  // the box. That must happen before setTabOrder, which needs both of its widgets in the same
  // window.
  layout->addLayout(top);
  layout->addStretch(1);
  layout->addLayout(bottom);

  // Tab goes from the e-mail line to the web line and on to OK; the box opens on OK, so
  // Enter closes it until the user tabs to a link.
  QWidget::setTabOrder(email, url);
  QWidget::setTabOrder(url, ok);
  ok->setFocus();

  // The address is the link's own text, read at the click, so what is shown is what is opened.
  // Naming the box as context ends the connection with it.
  QObject::connect(email, &about::ClickableLabel::clicked, &box, [&services, email] {
    RunHandler([&] { openMail(services.shell, email->text()); });
  });
  QObject::connect(url, &about::ClickableLabel::clicked, &box, [&services, url] {
    RunHandler([&] { openWebPage(services.shell, url->text()); });
  });
  // Only the double click is connected, so a single click on the icon does nothing.
  QObject::connect(icon, &about::ClickableLabel::doubleClicked, &box,
                   [&services] { RunHandler([&] { openCompanionText(services); }); });
}

}  // namespace

void ShowAboutBox(QWidget* parent, const AboutBoxServices& services) {
  const AboutContent content = gatherContent(services);
  // The box lives on the stack although it has a parent: it is destroyed on return and removes
  // itself from the parent's children, so nothing carries over to the next showing.
  QDialog box(parent);
  buildBox(box, content, services);
  centreOnScreen(box, parent);
  box.exec();  // Escape and the close box reject, OK accepts: either way the box is done
}

}  // namespace editor
