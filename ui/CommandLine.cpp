/*
 * Sorts the window's arguments into an action, a FILE and the arguments meant for Qt, and words
 * the texts that go with them. ParseWindowCommandLine only records what it finds; the text
 * functions translate it later. MissingDisplay and StartFailure both work from the parsed platform
 * and display, falling back to the environment, and share NeedsDisplay so that they agree on which
 * platforms need a display server.
 */
#include "ui/CommandLine.h"

#include <QCoreApplication>
#include <cstdlib>
#include <string_view>

namespace quelbrin {

namespace {

// Qt's options that QGuiApplication, QApplication and the X11 platform take (the X11 names
// only on X11), each also written with two dashes. With `value`, the next argument is the
// option's, whatever it looks like.
struct QtOption {
  // Stored with one dash; the parser strips the second dash before it looks a name up.
  std::string_view name;
  bool value;
};

constexpr QtOption kQtOptions[] = {
    {"-platform", true},      {"-platformpluginpath", true},
    {"-platformtheme", true}, {"-plugin", true},
    {"-display", true},       {"-style", true},
    {"-stylesheet", true},    {"-qwindowgeometry", true},
    {"-geometry", true},      {"-qwindowtitle", true},
    {"-title", true},         {"-qwindowicon", true},
    {"-icon", true},          {"-name", true},
    {"-session", true},       {"-reverse", false},
    {"-widgetcount", false},
};

// Only these two also take their value after "=".
constexpr std::string_view kQtOptionsWithEquals[] = {"-style=", "-stylesheet="};

// Matches whole names only, so "-style=NAME" is not found here and needs the prefix list. The
// result points into the static table.
const QtOption* FindQtOption(std::string_view name) {
  for (const QtOption& option : kQtOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Starts from a fresh result, so the FILE and Qt arguments gathered so far are dropped, and
// qtArguments has no closing null.
WindowCommandLine UsageError(const char* error, std::string_view subject) {
  WindowCommandLine command;
  command.action = WindowCommandLine::Action::UsageError;
  command.error = error;
  command.errorSubject = subject;
  return command;
}

// An unset variable and an empty one give the same result.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string Platform(const WindowCommandLine& command) {
  return command.platform.empty() ? Environment("QT_QPA_PLATFORM") : command.platform;
}

// xcb and wayland (wayland-egl and the like) draw on a display server; offscreen, minimal,
// eglfs, linuxfb and vnc do not. A list ("wayland;xcb") is tried in order; an entry may carry
// ":options". No name at all is Qt's default here, which is one of the two.
bool NeedsDisplay(std::string_view platforms) {
  // "wayland;xcb" gives true, while "xcb;offscreen" gives false: one entry that can start without
  // a display server is enough. An empty list skips the loop and gives true.
  while (!platforms.empty()) {
    const std::size_t semicolon = platforms.find(';');
    const std::string_view entry = platforms.substr(0, semicolon);
    // Cuts the options off: "vnc:size=800x600" is compared as "vnc". Without a colon, find gives
    // npos and substr keeps the whole entry.
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (!name.empty() && name != "xcb" && !name.starts_with("wayland")) return false;
    platforms =
        semicolon == std::string_view::npos ? std::string_view() : platforms.substr(semicolon + 1);
  }
  return true;
}

}  // namespace

WindowCommandLine ParseWindowCommandLine(int argc, char* argv[]) {
  WindowCommandLine command;
  // Read without a check, so argc must be at least 1. The vector holds pointers into argv, which
  // must outlive it.
  command.qtArguments.push_back(argv[0]);
  std::vector<std::string_view> files;
  bool help = false;
  bool helpAll = false;
  bool version = false;
  bool settingsPath = false;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" counts as a FILE, and so does an empty argument. After "--" everything does, a
    // second "--" included.
    if (!options || arg == "-" || !arg.starts_with('-')) {
      files.push_back(arg);
    } else if (arg == "--") {
      options = false;
    } else if (arg == "-h" || arg == "--help") {
      help = true;
    } else if (arg == "--help-all") {
      helpAll = true;
    } else if (arg == "-V" || arg == "-v" || arg == "--version") {
      version = true;
    } else if (arg == "--settings-path") {
      settingsPath = true;
    } else {
      // As Qt reads them: "--style" is "-style".
      const std::string_view name = arg.starts_with("--") ? arg.substr(1) : arg;
      // For "--style=fusion" the name is "-style=fusion": the table has no such entry, the prefix
      // matches, and the argument goes to Qt whole, without taking the next one.
      const QtOption* option = FindQtOption(name);
      bool withEquals = false;
      for (const std::string_view prefix : kQtOptionsWithEquals)
        withEquals |= name.starts_with(prefix);
      if (option == nullptr && !withEquals) {
        return UsageError(QT_TRANSLATE_NOOP("main", "不明なオプションです: %1"), arg);
      }
      // Passed on as typed, with one dash or two.
      command.qtArguments.push_back(argv[i]);
      if (option == nullptr || !option->value) continue;
      if (i + 1 == argc) {
        return UsageError(QT_TRANSLATE_NOOP("main", "オプション %1 には値が必要です"), arg);
      }
      // Stepping i over the value keeps it from being read as an option or a FILE: in "-title
      // --help", "--help" is a title.
      command.qtArguments.push_back(argv[++i]);
      // A repeated option overwrites the earlier value, so the last one counts.
      if (option->name == "-platform") command.platform = argv[i];
      if (option->name == "-display") command.display = argv[i];
    }
  }
  // An argv ends in a null pointer, so the argument count for QApplication is this vector's size
  // less one.
  command.qtArguments.push_back(nullptr);

  using Action = WindowCommandLine::Action;
  // Help wins over version, and version over the settings path, in whatever order they were typed.
  // With either of the first two, the number of FILEs is not checked; an unknown option has
  // already ended the parse.
  if (helpAll || help) {
    command.action = helpAll ? Action::HelpAll : Action::Help;
  } else if (version) {
    command.action = Action::Version;
  } else if (settingsPath) {
    if (!files.empty()) {
      return UsageError(QT_TRANSLATE_NOOP("main", "--settings-path の後に引数は取れません"), {});
    }
    command.action = Action::SettingsPath;
  } else if (files.size() > 1) {
    return UsageError(QT_TRANSLATE_NOOP("main", "開けるファイルは一つだけです"), {});
  } else if (!files.empty()) {
    command.file = std::string(files.front());
  }
  return command;
}

QString UsageErrorText(const WindowCommandLine& command) {
  // The parser only marks the text for translation; it is looked up here, so a translator must be
  // installed before this call.
  QString reason = QCoreApplication::translate("main", command.error);
  // Reasons without a subject have no %1, and arg() would print a warning for them.
  if (!command.errorSubject.empty())
    reason = reason.arg(QString::fromLocal8Bit(command.errorSubject));
  // Both texts go into one arg() call, which replaces in a single pass: a "%2" typed by the user
  // inside the reason stays as it is.
  return QStringLiteral("quelbrin: %1\n%2\n")
      .arg(reason,
           QCoreApplication::translate("main", "詳しくは \"quelbrin --help\" を見てください。"));
}

QString HelpText(bool withQtOptions) {
  QString text = QCoreApplication::translate(
      "main",
      "使い方: quelbrin [オプション]... [--] [FILE]\n"
      "パーセントエンコードされたテキストを行ごとにデコードし、日本語の文字コードを\n"
      "判定して Shift_JIS で表示するウィンドウを開きます。FILE を指定すると、その\n"
      "ファイルを入力欄に開きます。\n"
      "\n"
      "  -h, --help           この説明を表示して終了します\n"
      "      --help-all       Qt のオプションも含めて説明を表示して終了します\n"
      "  -V, --version        バージョンを表示して終了します\n"
      "      --settings-path  設定ファイルのパスを表示して終了します\n"
      "  --                   オプションの終わり: この後の引数は FILE です\n"
      "\n"
      "-platform NAME、-style NAME、-display DISPLAY など Qt のオプションも使えます\n"
      "(一覧は --help-all で表示します)。\n"
      "終了ステータス: 0 正常終了、1 ディスプレイを開けない、64 使い方の誤り。\n");
  if (withQtOptions) {
    text += QLatin1Char('\n');
    text += QCoreApplication::translate(
        "main",
        "Qt のオプション (どれもハイフン 2 つでも書けます):\n"
        "  -platform NAME[:OPTIONS]  プラットフォーム: xcb、wayland、offscreen など\n"
        "  -platformpluginpath DIR   プラットフォームのプラグインを探すフォルダー\n"
        "  -platformtheme NAME       プラットフォームのテーマ\n"
        "  -plugin NAME              ほかに読み込むプラグイン (何度でも指定できます)\n"
        "  -display DISPLAY          DISPLAY の代わりに使う X のディスプレイ\n"
        "  -style NAME               ウィジェットのスタイル (-style=NAME とも書けます)\n"
        "  -stylesheet FILE          スタイルシートのファイル (-stylesheet=FILE とも)\n"
        "  -qwindowgeometry WxH+X+Y  ウィンドウの大きさと位置 (X11 では -geometry とも)\n"
        "  -qwindowtitle TITLE       ウィンドウのタイトル (X11 では -title とも)\n"
        "  -qwindowicon ICON         ウィンドウのアイコン (X11 では -icon とも)\n"
        "  -name NAME                X11 でのウィンドウのインスタンス名 (WM_CLASS)\n"
        "  -reverse                  ウィンドウを右から左へ並べます\n"
        "  -session ID               セッション ID の状態を復元します\n"
        "  -widgetcount              終了時に残ったウィジェットの数を表示します\n");
  }
  return text;
}

QString VersionText() {
  return QStringLiteral("quelbrin (Quelbrin) %1\nCopyright (C) 2026 The Quelbrin developers\n")
             .arg(QCoreApplication::applicationVersion()) +
         QCoreApplication::translate(
             "main",
             "ライセンス MIT: Expat ライセンス (/usr/share/doc/quelbrin/copyright を参照)。\n"
             "これはフリーソフトウェアです。自由に変更し、再配布できます。\n"
             "法律で認められる範囲で、一切の保証はありません。\n");
}

std::optional<QString> MissingDisplay(const WindowCommandLine& command) {
  // Only looks for a name and does not try to connect. With -platform offscreen the result is
  // empty even if no variable is set.
  if (!NeedsDisplay(Platform(command)) || !command.display.empty() ||
      !Environment("DISPLAY").empty() || !Environment("WAYLAND_DISPLAY").empty()) {
    return std::nullopt;
  }
  return QCoreApplication::translate(
      "main", "ディスプレイがありません (DISPLAY も WAYLAND_DISPLAY も設定されていません)");
}

QString StartFailure(const WindowCommandLine& command) {
  const std::string platform = Platform(command);
  // Names the whole platform text as given, a list and its options included. It cannot be empty
  // here, since an empty one counts as needing a display.
  if (!NeedsDisplay(platform)) {
    return QCoreApplication::translate("main", "Qt のプラットフォーム \"%1\" を開始できません")
        .arg(QString::fromLocal8Bit(platform));
  }
  std::string display = command.display;
  // The first name that is not empty stays: -display, then DISPLAY, then WAYLAND_DISPLAY. If all
  // are empty, the message quotes an empty name.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (display.empty()) display = Environment(name);
  }
  return QCoreApplication::translate("main", "ディスプレイ \"%1\" を開けません")
      .arg(QString::fromLocal8Bit(display));
}

}  // namespace quelbrin
