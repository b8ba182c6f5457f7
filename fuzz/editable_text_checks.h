#pragma once
// The editable text against a plain reference: the text as one string of bytes, edited where
// the model is edited and split into lines by the one rule after every change, and its history
// as a stack of whole snapshots.
#include <optional>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "text/editable_text.h"

namespace quelbrin::fuzz {

using TextPosition = text::EditableText::Position;

class PlainText {
 public:
  // Lines as a store holds them: their breaks count as CR LF, as the model takes them.
  void Load(const std::vector<Bytes>& lines);
  void Clear() { Load({}); }

  // The lines as an editor shows them: at least one.
  std::vector<Bytes> Lines() const;
  // The whole text as EditableText::Text gives it: CR LF between lines.
  Bytes Joined() const;
  TextPosition Held(TextPosition at) const;
  // The bytes between two positions, as EditableText::Text gives them.
  Bytes Text(TextPosition from, TextPosition to) const;
  // The caret after the bytes put in, as a position: one between the CR and the LF of a break
  // is the start of the next line.
  TextPosition Replace(TextPosition from, TextPosition to, ByteView bytes);

  void BeginGroup();
  void EndGroup();
  bool CanUndo() const { return current_ > 0; }
  bool CanRedo() const { return current_ + 1 < states_.size(); }
  // The caret, or nothing when there is nothing to undo or redo.
  std::optional<TextPosition> Undo();
  std::optional<TextPosition> Redo();

 private:
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;  // where the line's break begins
  };
  std::vector<Span> Spans() const;
  std::size_t Offset(TextPosition at) const;
  TextPosition At(std::size_t offset) const;

  Bytes raw_;
  // What the text was after each step of the history, with where the caret goes when the step
  // is undone and when it is done again.
  struct State {
    Bytes raw;
    TextPosition undoCaret;
    TextPosition redoCaret;
  };
  std::vector<State> states_{State{}};
  std::size_t current_ = 0;
  int depth_ = 0;
  bool open_ = false;
};

// The model's lines, text, byte count, longest line and history state against the reference:
// empty when they agree.
std::string CompareText(const text::EditableText& model, const PlainText& plain);

// Whether `change` tells what changed from the text `before` (as Text gives it) to the model's
// text now: its ends lie in the text, and everything before `from` and after `to` is as it
// was. Empty when it does.
std::string CheckChange(const Bytes& before, const text::EditableText& model,
                        const text::EditableText::Change& change);

// Edits, Undo, Redo, groups, Load and Clear decoded from `data`, on the model and the reference
// alike, each followed by the checks above. Empty when everything agrees.
std::string CheckEditableText(ByteView data);

}  // namespace quelbrin::fuzz
