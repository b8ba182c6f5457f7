#pragma once
// The Open and Save As dialogs: Qt's own file dialog, which shows a folder from the names
// and kinds the file system reports and never opens a file to look inside it (a device or
// /proc/kmsg can block a read for good). Save As adds the choice of the file's encoding.
#include <QAbstractFileIconProvider>
#include <QFileDialog>

class QComboBox;

// Icons and type names from the kind of entry and its name alone.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
 public:
  NameOnlyIconProvider();
  QIcon icon(IconType type) const override;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

// A file dialog set up as above, starting in `folder` (the working folder when empty).
class FileDialog : public QFileDialog {
  Q_OBJECT
 public:
  FileDialog(QWidget* parent, const QString& folder);

 private:
  NameOnlyIconProvider icons_;
};

// Save As: the file types "すべてのファイル" and "テキストファイル", no extension added, a question
// before an existing file is replaced, and the combo box "文字コード：" under the file types.
class SaveAsDialog : public FileDialog {
  Q_OBJECT
 public:
  SaveAsDialog(QWidget* parent, const QString& folder);

  // Shift_JIS (CP932), the default, or UTF-8.
  bool Utf8() const;
  void SetUtf8(bool utf8);

  QComboBox* EncodingCombo() const { return encoding_; }

 private:
  QComboBox* encoding_;
};
