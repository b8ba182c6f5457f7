/*
 * Converts between the keys of the settings file and the settings structs, and fits stored window
 * bounds to the present screens. Each reader loads the file into one MemIniFile and looks up its
 * keys there, with the caller's defaults behind them. The Form and the font-and-options writers
 * gather their keys in an array and hand it over in a single WriteKeys call. The readers bound
 * positions and the splitter but leave width, height and font size as stored. The caller therefore
 * applies FitToDesktop first and PlaceOnScreen after it, since the latter takes the size as given.
 */
#include "platform/settings.h"

#include <algorithm>

#include "platform/ini_file.h"

namespace quelbrin {

namespace k = settings_key;

namespace {

std::int32_t Coordinate(std::int32_t value) {
  return std::clamp(value, kMinCoordinate, kMaxCoordinate);
}

// An empty result means no usable number was stored, which keeps a missing position distinct from
// a stored 0. A number out of range is still used, at the nearest bound: 40000 gives 32767.
std::optional<std::int32_t> OptionalCoordinate(const MemIniFile& ini, ByteView key) {
  if (const auto value = ParseIniInteger(ini.ReadString(k::kForm, key, {})))
    return Coordinate(*value);
  return std::nullopt;
}

FontSettings ReadFont(const MemIniFile& ini, const FontSettings& defaults) {
  FontSettings font;
  font.name = ini.ReadString(k::kFont, k::kName, defaults.name);
  font.size = ini.ReadInteger(k::kFont, k::kSize, defaults.size);
  return font;
}

OptionSettings ReadOptions(const MemIniFile& ini, const OptionSettings& defaults) {
  // Starting from a copy carries saveUtf8 over from the defaults, as its key is not read here.
  OptionSettings options = defaults;
  options.linefeed = ini.ReadBool(k::kOptions, k::kLinefeed, defaults.linefeed);
  options.urlHighlight = ini.ReadBool(k::kOptions, k::kURLhighlight, defaults.urlHighlight);
  options.codePriority = ini.ReadBool(k::kOptions, k::kCodePriority, defaults.codePriority);
  options.linkChecker = ini.ReadBool(k::kOptions, k::kLinkChecker, defaults.linkChecker);
  return options;
}

}  // namespace

FormSettings FitToDesktop(FormSettings form, std::int32_t desktopWidth,
                          std::int32_t desktopHeight) {
  // The inner max keeps the upper bound from falling below 0, because std::clamp needs its bounds
  // in order.
  form.width = std::clamp(form.width, 0, std::max(0, desktopWidth));
  form.height = std::clamp(form.height, 0, std::max(0, desktopHeight));
  return form;
}

FormSettings PlaceOnScreen(FormSettings form, const ScreenArea& screen) {
  // 64-bit: a screen's edge plus a stored size may pass the 32-bit range.
  const auto shown = [](std::int64_t size, std::int64_t length) {
    return std::min<std::int64_t>(
        {kMinShownPixels, std::max<std::int64_t>(size, 1), std::max<std::int64_t>(length, 1)});
  };
  if (form.left) {
    const std::int64_t part = shown(form.width, screen.width);
    // With a screen at 0 that is 1920 wide and a window 800 wide, part is 48, low is -752 and high
    // is 1872, so a stored left of 5000 becomes 1872.
    const std::int64_t low = std::int64_t{screen.left} + part - std::max(form.width, 1);
    const std::int64_t high = std::int64_t{screen.left} + screen.width - part;
    form.left = static_cast<std::int32_t>(std::clamp<std::int64_t>(*form.left, low, high));
  }
  if (form.top) {
    // The top edge itself stays on the screen: the title bar hangs from it.
    const std::int64_t part = shown(form.height, screen.height);
    // The max keeps high from dropping above the screen's top edge when the screen's height is 0.
    const std::int64_t high =
        std::max<std::int64_t>(screen.top, std::int64_t{screen.top} + screen.height - part);
    form.top = static_cast<std::int32_t>(std::clamp<std::int64_t>(*form.top, screen.top, high));
  }
  return form;
}

WindowSettings ReadWindowSettings(const std::string& path, const WindowSettings& defaults) {
  const MemIniFile ini(path);
  WindowSettings settings;
  settings.form.top = OptionalCoordinate(ini, k::kTop);
  settings.form.left = OptionalCoordinate(ini, k::kLeft);
  // A default position is taken unclamped, and if it is absent too, the position stays absent.
  if (!settings.form.top) settings.form.top = defaults.form.top;
  if (!settings.form.left) settings.form.left = defaults.form.left;
  settings.form.height = ini.ReadInteger(k::kForm, k::kHeight, defaults.form.height);
  settings.form.width = ini.ReadInteger(k::kForm, k::kWidth, defaults.form.width);
  settings.form.splitter = std::clamp(
      ini.ReadInteger(k::kForm, k::kSplitter, defaults.form.splitter), 0, kMaxCoordinate);
  settings.inputFont = ReadFont(ini, defaults.inputFont);
  // Both panes share the stored font; they differ only where a key is missing and each default
  // steps in.
  settings.outputFont = ReadFont(ini, defaults.outputFont);
  settings.options = ReadOptions(ini, defaults.options);
  return settings;
}

void WriteFormSettings(const std::string& path, const FormSettings& form) {
  // value() throws when top or left is absent, before the file is touched.
  const IniKey keys[] = {
      IniInteger(k::kForm, k::kTop, form.top.value()),
      IniInteger(k::kForm, k::kLeft, form.left.value()),
      IniInteger(k::kForm, k::kHeight, form.height),
      IniInteger(k::kForm, k::kWidth, form.width),
      IniInteger(k::kForm, k::kSplitter, form.splitter),
  };
  IniFile(path).WriteKeys(keys);
}

FontAndOptions ReadFontAndOptions(const std::string& path, const FontAndOptions& defaults) {
  const MemIniFile ini(path);
  return {ReadFont(ini, defaults.font), ReadOptions(ini, defaults.options)};
}

void WriteFontAndOptions(const std::string& path, const FontAndOptions& settings) {
  // SaveUTF8 is left out, so settings.options.saveUtf8 has no effect here; WriteSaveUtf8 stores
  // that key.
  const IniKey keys[] = {
      {k::kFont, k::kName, settings.font.name},
      IniInteger(k::kFont, k::kSize, settings.font.size),
      IniBool(k::kOptions, k::kLinefeed, settings.options.linefeed),
      IniBool(k::kOptions, k::kURLhighlight, settings.options.urlHighlight),
      IniBool(k::kOptions, k::kCodePriority, settings.options.codePriority),
      IniBool(k::kOptions, k::kLinkChecker, settings.options.linkChecker),
  };
  IniFile(path).WriteKeys(keys);
}

bool ReadSaveUtf8(const std::string& path) {
  return MemIniFile(path).ReadBool(k::kOptions, k::kSaveUTF8, OptionSettings{}.saveUtf8);
}

void WriteSaveUtf8(const std::string& path, bool utf8) {
  IniFile(path).WriteBool(k::kOptions, k::kSaveUTF8, utf8);
}

}  // namespace quelbrin
