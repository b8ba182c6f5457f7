#pragma once
// The version record of an executable, as fourteen texts. Created with an owner, it reads the
// record of the running program.
#include <QObject>
#include <QString>

#include "engine/bytes.h"

namespace quelbrin {

// The text of every property that a file without a (readable) record leaves unknown.
inline constexpr char kInfoNotAvailable[] = "<info not available>";

struct VersionParts {
  Bytes major, minor, release, build;
  bool operator==(const VersionParts&) const = default;
};

// "2.0.4.0" -> 2, 0, 4, 0. The separator is "." if there is one, else ","; the parts keep
// their spaces, a missing middle part is empty and the last part takes whatever is left. A text
// with neither separator, the empty one included, gives kInfoNotAvailable four times.
VersionParts SplitFileVersion(ByteView fileVersion);

}  // namespace quelbrin

class TCEVersionInfo : public QObject {
  Q_OBJECT
 public:
  explicit TCEVersionInfo(QObject* owner);

  // Fills all fourteen texts from the record of `fileName`.
  void GetInfo(const QString& fileName);

  quelbrin::Bytes CompanyName;
  quelbrin::Bytes FileDescription;
  quelbrin::Bytes FileVersion;
  quelbrin::Bytes Internalname;
  quelbrin::Bytes LegalCopyright;
  quelbrin::Bytes LegalTradeMarks;
  quelbrin::Bytes OriginalFilename;
  quelbrin::Bytes ProductName;
  quelbrin::Bytes ProductVersion;
  quelbrin::Bytes Comments;
  quelbrin::Bytes MajorVersion;
  quelbrin::Bytes MinorVersion;
  quelbrin::Bytes Release;
  quelbrin::Bytes Build;

 private:
  void SetAllNotAvailable();
};
