#include "ui/CEVersionInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <array>
#include <cstdio>
#include <filesystem>

#include "platform/version_info.h"

namespace quelbrin {

VersionParts SplitFileVersion(ByteView fileVersion) {
  const char separator = fileVersion.find('.') != ByteView::npos   ? '.'
                         : fileVersion.find(',') != ByteView::npos ? ','
                                                                   : '\0';
  if (separator == '\0')
    return {kInfoNotAvailable, kInfoNotAvailable, kInfoNotAvailable, kInfoNotAvailable};

  ByteView rest = fileVersion;
  // The text before the next separator, which `rest` then loses; without one, an empty part
  // and `rest` stays whole.
  const auto take = [&rest, separator]() {
    const std::size_t at = rest.find(separator);
    if (at == ByteView::npos) return Bytes();
    Bytes part(rest.substr(0, at));
    rest.remove_prefix(at + 1);
    return part;
  };
  VersionParts parts;
  parts.major = take();
  parts.minor = take();
  parts.release = take();
  parts.build = rest;
  return parts;
}

}  // namespace quelbrin

TCEVersionInfo::TCEVersionInfo(QObject* owner) : QObject(owner) {
  GetInfo(QCoreApplication::applicationFilePath());
}

void TCEVersionInfo::SetAllNotAvailable() {
  for (quelbrin::Bytes* property :
       {&CompanyName, &FileDescription, &FileVersion, &Internalname, &LegalCopyright,
        &LegalTradeMarks, &OriginalFilename, &ProductName, &ProductVersion, &Comments,
        &MajorVersion, &MinorVersion, &Release, &Build}) {
    *property = quelbrin::kInfoNotAvailable;
  }
}

void TCEVersionInfo::GetInfo(const QString& fileName) {
  const std::filesystem::path file(QFile::encodeName(fileName).toStdString());
  // The record's size and bytes in one read of the file: an executable is searched whole.
  const quelbrin::Bytes block = quelbrin::ReadFileVersionInfo(file);
  if (block.empty()) {
    SetAllNotAvailable();
    return;
  }

  // Only the first translation names the string table. A record without one counts as no
  // record.
  quelbrin::Bytes translation;
  if (!quelbrin::VerQueryValue(block, "\\\\VarFileInfo\\\\Translation", translation) ||
      translation.size() < 4) {
    SetAllNotAvailable();
    return;
  }
  const auto word = [&translation](std::size_t at) {
    return static_cast<unsigned>(quelbrin::Byte(translation[at]) |
                                 quelbrin::Byte(translation[at + 1]) << 8);
  };
  char table[9];
  std::snprintf(table, sizeof table, "%04X%04X", word(0), word(2));

  // Keys as the record writes them are matched without regard to case, so "LegalTradeMarks"
  // finds "LegalTrademarks". A key the table lacks leaves its text empty.
  const std::array<std::pair<const char*, quelbrin::Bytes*>, 10> keys{{
      {"CompanyName", &CompanyName},
      {"FileDescription", &FileDescription},
      {"FileVersion", &FileVersion},
      {"InternalName", &Internalname},
      {"LegalCopyright", &LegalCopyright},
      {"LegalTradeMarks", &LegalTradeMarks},
      {"OriginalFilename", &OriginalFilename},
      {"ProductName", &ProductName},
      {"ProductVersion", &ProductVersion},
      {"Comments", &Comments},
  }};
  for (const auto& [key, property] : keys) {
    quelbrin::VerQueryValue(block, quelbrin::Bytes("\\\\StringFileInfo\\\\") + table + "\\\\" + key,
                            *property);
  }

  const quelbrin::VersionParts parts = quelbrin::SplitFileVersion(FileVersion);
  MajorVersion = parts.major;
  MinorVersion = parts.minor;
  Release = parts.release;
  Build = parts.build;
}
