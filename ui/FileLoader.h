#pragma once
// Open's reading of a file: the first block at once, the rest a block at a time in later
// turns of the event loop, split into lines as it comes. The owner gets the lines only once
// the file is whole and every line fits the window; until then it keeps what it had.
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/bytes.h"
#include "text/line_store.h"

namespace quelbrin {
class TextFileReader;
}

class FileLoader : public QObject {
  Q_OBJECT
 public:
  static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;

  explicit FileLoader(QObject* parent = nullptr);
  ~FileLoader() override;

  // Called once a file has been read whole, with the loader idle again: the name it was
  // opened by, its lines, and whether its size changed while it was read.
  std::function<void(const QString& fileName, quelbrin::text::LineStore lines, bool sizeChanged)>
      OnLoaded;

  // Opens the file and reads its first block at once (a file of up to kBlockBytes is loaded
  // when this returns). A file that does not open, or that there is no memory to hold, raises
  // and leaves a load under way as it was; one that opens replaces it.
  void Start(const QString& fileName);
  // The same for a file named by its bytes as the system has them, `shownName` in messages.
  void Start(const std::string& path, const QString& shownName);
  // True while a file is being read.
  bool Pending() const { return reader_ != nullptr; }
  // Reads on for about `turnMs` (at least one block), or to the end when it is negative. Every
  // failure ends the load and raises, memory that would not hold the rest of the file too.
  void Continue(qint64 turnMs);
  // Ends a load under way, if any.
  void Cancel();

 private:
  bool Read(qint64 turnMs);
  void Finish();

  std::unique_ptr<quelbrin::TextFileReader> reader_;
  QString name_;
  quelbrin::text::LineStore lines_;
  quelbrin::Bytes block_;
  std::uint64_t readBytes_ = 0;
  QTimer timer_;
  bool busy_ = false;  // the busy pointer is up for it
};
