/*
 * Sets up Qt's widget-based file dialog so that icons and type names come from an entry's kind and
 * extension. The base dialog installs its icon provider before entering the starting folder, and
 * the save dialog then adds an encoding row to the layout that base has built. The encoding is
 * held only as the combo box's index, which the getter and the setter share.
 */
#include "ui/FileDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QStyle>

NameOnlyIconProvider::NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

QIcon NameOnlyIconProvider::icon(IconType type) const {
  QStyle* style = QApplication::style();
  switch (type) {
    case Computer:
      return style->standardIcon(QStyle::SP_ComputerIcon);
    case Desktop:
      return style->standardIcon(QStyle::SP_DesktopIcon);
    case Trashcan:
      return style->standardIcon(QStyle::SP_TrashIcon);
    case Network:
      return style->standardIcon(QStyle::SP_DriveNetIcon);
    case Drive:
      return style->standardIcon(QStyle::SP_DriveHDIcon);
    case Folder:
      return style->standardIcon(QStyle::SP_DirIcon);
    case File:
      break;
  }
  return style->standardIcon(QStyle::SP_FileIcon);
}

// A root is a directory too, so it is tested first: / gets the drive icon, /tmp the folder icon.
QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
  if (info.isRoot()) return icon(Drive);
  if (info.isDir()) return icon(Folder);
  return icon(File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
  // The default looks inside files whose names say nothing; a type from the name is enough.
  if (info.isDir()) return QAbstractFileIconProvider::type(info);
  // Devices, pipes and sockets get a fixed name here, before the MIME database is asked.
  if (!info.isFile()) return QStringLiteral("File");
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
  return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

FileDialog::FileDialog(QWidget* parent, const QString& folder) : QFileDialog(parent) {
  // The non-native dialog is chosen first, as SaveAsDialog needs the widget layout that Qt's own
  // dialog has.
  setOptions(DontUseNativeDialog | DontUseCustomDirectoryIcons);
  setIconProvider(&icons_);
  if (!folder.isEmpty()) setDirectory(folder);
}

SaveAsDialog::SaveAsDialog(QWidget* parent, const QString& folder) : FileDialog(parent, folder) {
  setAcceptMode(AcceptSave);
  setNameFilters({tr("すべてのファイル (*)"), tr("テキストファイル (*.txt)")});
  encoding_ = new QComboBox(this);
  encoding_->setObjectName(QStringLiteral("EncodingCombo"));
  encoding_->addItems({QStringLiteral("Shift_JIS (CP932)"), QStringLiteral("UTF-8")});
  auto* label = new QLabel(tr("文字コード："), this);
  label->setBuddy(encoding_);
  // Qt's own dialog lays out its name and type rows in a grid: one more row under them.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    // Read once: adding the label grows the grid, so a second rowCount() would put the combo box a
    // row lower.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(encoding_, row, 1);
  }
}

// Index 1 is the second entry given to addItems; reordering the entries would swap the encodings
// here and in SetUtf8.
bool SaveAsDialog::Utf8() const { return encoding_->currentIndex() == 1; }

void SaveAsDialog::SetUtf8(bool utf8) { encoding_->setCurrentIndex(utf8 ? 1 : 0); }
