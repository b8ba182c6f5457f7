#pragma once
// The settings the program keeps: every key of the settings file, the places that read and
// write them (in the order they do it), and the bounds a value must keep to be applied.
// Each reading place passes its own defaults: a missing or unusable key takes the default.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/bytes.h"

namespace quelbrin {

namespace settings_key {
inline constexpr ByteView kForm = "Form";
inline constexpr ByteView kTop = "Top";
inline constexpr ByteView kLeft = "Left";
inline constexpr ByteView kHeight = "Height";
inline constexpr ByteView kWidth = "Width";
inline constexpr ByteView kSplitter = "Splitter";
inline constexpr ByteView kFont = "Font";
inline constexpr ByteView kName = "Name";
inline constexpr ByteView kSize = "Size";
inline constexpr ByteView kOptions = "Options";
inline constexpr ByteView kLinefeed = "Linefeed";
inline constexpr ByteView kURLhighlight = "URLhighlight";
inline constexpr ByteView kCodePriority = "CodePriority";
inline constexpr ByteView kLinkChecker = "LinkChecker";
inline constexpr ByteView kSaveUTF8 = "SaveUTF8";
}  // namespace settings_key

// [Form]: the main window's outer bounds and the upper pane's height, in pixels.
struct FormSettings {
  // Missing: the window stays where the window system placed it.
  std::optional<std::int32_t> top;
  std::optional<std::int32_t> left;
  std::int32_t height = 0;
  std::int32_t width = 0;
  std::int32_t splitter = 0;
};

// [Font]: the panes' face name (code page 932 bytes; empty names no face) and points.
struct FontSettings {
  Bytes name;
  std::int32_t size = 0;
};

// [Options], each with the default both reading places use.
struct OptionSettings {
  bool linefeed = true;      // word wrap in both panes
  bool urlHighlight = true;  // links highlighted and opened by Ctrl and a click
  bool codePriority = true;  // a line that may be EUC-JP or Shift_JIS is taken as EUC-JP
  bool linkChecker = false;  // "\x" counts as "%"
  bool saveUtf8 = false;     // Save As writes UTF-8 instead of code page 932
};

// What the main window reads when it is created.
struct WindowSettings {
  FormSettings form;
  FontSettings inputFont;   // read for the input pane,
  FontSettings outputFont;  // then again for the output pane
  OptionSettings options;
};

// What the options dialog reads when shown and writes on OK.
struct FontAndOptions {
  FontSettings font;
  OptionSettings options;
};

// Bounds that keep every value within what the window system can hold, so that no
// arithmetic on them overflows: positions within -32768..32767, the pane's height within
// 0..32767. Applied by the readers.
inline constexpr std::int32_t kMinCoordinate = -32768;
inline constexpr std::int32_t kMaxCoordinate = 32767;

// Width and height at most those of the desktop (all screens together); never negative.
FormSettings FitToDesktop(FormSettings form, std::int32_t desktopWidth, std::int32_t desktopHeight);

// A screen's area in desktop coordinates.
struct ScreenArea {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// How much of the window a stored position must leave on the screen in each direction
// (all of it, when the window is smaller), so that it can be seen and taken by its frame.
inline constexpr std::int32_t kMinShownPixels = 48;

// The position moved just as far as it takes to show the window on `screen`: at least
// kMinShownPixels of its width, and its top edge, which the window system hangs the title
// bar from, within the screen. A position not given stays not given; a width or height
// is taken as given (FitToDesktop bounds them).
FormSettings PlaceOnScreen(FormSettings form, const ScreenArea& screen);

// The largest font size applied to the panes, in points: larger ones draw a character
// bigger than any window, so that no text shows. The stored value is kept as it is.
inline constexpr std::int32_t kMaxFontPoints = 500;

// The main window at start: [Form] Top, Left, Height, Width, Splitter; [Font] Name, Size for
// the input pane, then for the output pane; [Options] Linefeed, URLhighlight,
// CodePriority, LinkChecker. Raises EFOpenError for a file that exists but cannot be read.
WindowSettings ReadWindowSettings(const std::string& path, const WindowSettings& defaults);

// The main window closing: [Form] Top, Left, Height, Width, Splitter (Top and Left must be
// set), all in one replace of the file. Raises EIniFileException when they cannot be
// written; none of them is then written.
void WriteFormSettings(const std::string& path, const FormSettings& form);

// The options dialog shown: [Font] Name, Size; [Options] Linefeed, URLhighlight,
// CodePriority, LinkChecker.
FontAndOptions ReadFontAndOptions(const std::string& path, const FontAndOptions& defaults);

// The options dialog's OK: the same keys in the same order, all or none, as for the Form.
void WriteFontAndOptions(const std::string& path, const FontAndOptions& settings);

// [Options] SaveUTF8, kept by Save As.
bool ReadSaveUtf8(const std::string& path);
void WriteSaveUtf8(const std::string& path, bool utf8);

}  // namespace quelbrin
